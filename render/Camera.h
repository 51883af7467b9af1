// The camera: a position moved by keys, two angles turned by dragging.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct TBounds;

// How far back a camera with a given turn and view shape must stand for a set of points, fed
// one by one: for each side of the view, the highest z + k * offset over the points, in the
// camera's turned frame, where k is the side's margin over the tangent of its half angle.
class TFrameReach {
  public:
    TFrameReach(float rotX, float rotZ, double aspect);
    void Add(const std::array<double, 3>& p);

  private:
    friend struct TCamera;
    double CosX, SinX, CosZ, SinZ;
    double KX, KY; // FrameMargin / tan of the half angle, across and up
    double Right = 0, Left = 0, Top = 0, Bottom = 0;
    double MinZ = 0, MaxZ = 0, Largest = 0;
    double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0; // of the turned points, for a parallel view
    bool Empty = true;
};

// The six views along the model's axes (Z up): Top looks down -Z, Front looks along +Y.
enum class TStandardView { Top, Bottom, Front, Back, Left, Right };

struct TCamera {
    float CamX = 0, CamY = 0, CamZ = 0, CamRotX = 0, CamRotZ = 0;
    int32_t LastMouseX = 0, LastMouseY = 0;
    // The depth range the view shows. The view starts with the default range; once a selection
    // is framed the range follows the camera (FitDepth) until Home or a new model.
    static constexpr double DefaultNear = 100, DefaultFar = 10000;
    double Near = DefaultNear, Far = DefaultFar;
    bool DepthFollows = false;
    // How far ahead the camera looks at what it frames: the depth a pan keeps under the mouse.
    double FocusDepth = 2000;
    // The point looked at, on the view's axis (its z in the camera's frame), and the distance
    // from which it was framed: the wheel dollies towards it and never past it.
    double FocusZ = 0;
    double FrameDistance = 2000;

    static constexpr float KeyStep = 100;
    // A wheel notch covers this share of the distance left to the point looked at.
    static constexpr double DollyShare = 0.1;
    // The wheel keeps the camera between FrameDistance / DollyRange and FrameDistance *
    // DollyRange from that point: close enough to see a detail, never inside the near plane.
    static constexpr double DollyRange = 1000;
    static constexpr double FieldOfView = 60; // vertical, in degrees
    // The framed bounds' larger projected side spans 1 / FrameMargin of the view's side.
    static constexpr double FrameMargin = 1.05;
    // Far / Near at most: the depth buffer's precision across the range.
    static constexpr double DepthRatio = 5000;

    // The home position; the last mouse position is left alone so a drag in progress goes on.
    void Home();
    // Back to the default depth range, which no longer follows the camera.
    void DefaultDepth();
    // Turns to look at the model from that side; the position stays (frame it after).
    void LookFrom(TStandardView view);
    // "%f,%f" of CamX and CamZ with two decimals and '.' whatever the user's locale; a value
    // that rounds to zero shows as "0.00", never "-0.00".
    std::string Label() const;
    // Five pixels make one degree while the left button is held; the last position is always
    // updated.
    void MouseMove(bool leftHeld, int x, int y);

    // Along the view direction, a share of the distance to the point looked at per notch
    // (positive notches go forwards), so the camera slows as it nears the point and never passes
    // it. Where the keys took the camera beyond that point, a notch is one key step.
    void Wheel(double notches);
    // Moves the camera in the view plane so that what lies at FocusDepth follows the mouse:
    // dx, dy in pixels of a view viewHeight pixels high.
    void Pan(double dx, double dy, int viewHeight);
    // Keeps the turn and moves the camera so that the bounds (in the selection's coordinates)
    // fill a view of the given width / height, centred, with a small margin; from then on the
    // depth range follows the camera.
    void Frame(const TBounds& bounds, double aspect);
    // The same for the points fed to reach (made with this camera's turn): every point inside,
    // the outermost ones at the margin, so a model fills the view even where its bounds do not.
    TFrameReach FrameReach(double aspect) const { return TFrameReach(CamRotX, CamRotZ, aspect); }
    void Frame(const TFrameReach& reach);
    // The same for a parallel projection (one as large at FocusDepth as the perspective one):
    // the points' extent across and up fills the view, and the camera stands in front of all.
    void FrameParallel(const TFrameReach& reach);
    // While the depth range follows the camera: Near and Far hold the part of the bounds in
    // front of the camera as it stands now, so moving in never cuts what is ahead. The default
    // range when nothing of the bounds is in front.
    void FitDepth(const TBounds& bounds);
    // Near and Far for the distances (along the view) of the nearest and farthest point.
    void FitDepthTo(double nearest, double farthest);
    // p turned as the view turns the model (before the camera's position applies).
    std::array<double, 3> Turned(const std::array<double, 3>& p) const;
};
