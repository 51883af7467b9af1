#include "Camera.h"

#include "Placement.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

void TCamera::Home() {
    CamX = 0;
    CamY = 1000;
    CamZ = 2000;
    CamRotX = 0;
    CamRotZ = 0;
    DefaultDepth();
    FocusDepth = 2000;
    FocusZ = CamZ - FocusDepth;
    FrameDistance = FocusDepth;
}

void TCamera::LookFrom(TStandardView view) {
    struct TTurn {
        float X, Z;
    };
    // The model turns by -Z about Z, then by -X about X: a quarter turn about X stands it up.
    constexpr TTurn Turns[] = {{0, 0}, {180, 0}, {90, 0}, {90, 180}, {90, -90}, {90, 90}};
    const TTurn turn = Turns[static_cast<int>(view)];
    CamRotX = turn.X;
    CamRotZ = turn.Z;
}

void TCamera::DefaultDepth() {
    Near = DefaultNear;
    Far = DefaultFar;
    DepthFollows = false;
}

namespace {

// Fixed notation with two decimals. to_chars ignores the C locale, which QApplication sets
// from the environment and which could make the separator a comma.
std::string FixedTwo(float value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                std::chars_format::fixed, 2);
    std::string text(buffer, result.ptr);
    // A small negative value (or a negative zero) rounds to zero, which has no sign.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

using TCorners = std::array<std::array<double, 3>, 8>;

TCorners TurnedCorners(const TCamera& camera, const TBounds& bounds) {
    TCorners corners;
    for (int corner = 0; corner < 8; ++corner)
        corners[corner] = camera.Turned({corner & 1 ? bounds.Max[0] : bounds.Min[0],
                                         corner & 2 ? bounds.Max[1] : bounds.Min[1],
                                         corner & 4 ? bounds.Max[2] : bounds.Min[2]});
    return corners;
}

} // namespace

std::string TCamera::Label() const {
    return FixedTwo(CamX) + "," + FixedTwo(CamZ);
}

void TCamera::MouseMove(bool leftHeld, int x, int y) {
    if (leftHeld) {
        // In double: the pixel differences of two 32-bit positions may not fit in 32 bits.
        CamRotX = static_cast<float>(CamRotX - (static_cast<double>(y) - LastMouseY) / 5.0);
        CamRotZ = static_cast<float>(CamRotZ - (static_cast<double>(x) - LastMouseX) / 5.0);
    }
    LastMouseX = x;
    LastMouseY = y;
}

void TCamera::Wheel(double notches) {
    // The view looks along -Z of its own frame, and the camera's position is given in that frame.
    const double closest = FrameDistance / DollyRange, farthest = FrameDistance * DollyRange;
    const double distance = CamZ - FocusZ;
    // Half the closest distance: the 32-bit position rounds the closest stop a little either way.
    if (!(distance >= closest / 2)) {
        CamZ = static_cast<float>(CamZ - notches * KeyStep);
        return;
    }
    const double moved = std::clamp(distance * std::pow(1 - DollyShare, notches), closest,
                                    std::max(farthest, distance));
    CamZ = static_cast<float>(FocusZ + moved);
    FocusDepth = moved;
}

void TCamera::Pan(double dx, double dy, int viewHeight) {
    if (viewHeight <= 0)
        return;
    const double unitsPerPixel =
        2 * FocusDepth * std::tan(FieldOfView / 2 * M_PI / 180) / viewHeight;
    CamX = static_cast<float>(CamX - dx * unitsPerPixel);
    CamY = static_cast<float>(CamY + dy * unitsPerPixel);
}

std::array<double, 3> TCamera::Turned(const std::array<double, 3>& p) const {
    // The model turns by -CamRotZ about Z, then by -CamRotX about X.
    const double z = -CamRotZ * M_PI / 180, x = -CamRotX * M_PI / 180;
    const double x1 = std::cos(z) * p[0] - std::sin(z) * p[1];
    const double y1 = std::sin(z) * p[0] + std::cos(z) * p[1];
    return {x1, std::cos(x) * y1 - std::sin(x) * p[2], std::sin(x) * y1 + std::cos(x) * p[2]};
}

TFrameReach::TFrameReach(float rotX, float rotZ, double aspect)
    : CosX(std::cos(-rotX * M_PI / 180)), SinX(std::sin(-rotX * M_PI / 180)),
      CosZ(std::cos(-rotZ * M_PI / 180)), SinZ(std::sin(-rotZ * M_PI / 180)) {
    const double tanHalfHeight = std::tan(TCamera::FieldOfView / 2 * M_PI / 180);
    KY = TCamera::FrameMargin / tanHalfHeight;
    KX = TCamera::FrameMargin / (tanHalfHeight * std::max(aspect, 1e-3));
}

void TFrameReach::Add(const std::array<double, 3>& p) {
    // Turned as TCamera::Turned turns it.
    const double x = CosZ * p[0] - SinZ * p[1];
    const double y1 = SinZ * p[0] + CosZ * p[1];
    const double y = CosX * y1 - SinX * p[2], z = SinX * y1 + CosX * p[2];
    if (Empty) {
        Right = Left = Top = Bottom = MaxZ = -std::numeric_limits<double>::infinity();
        MinZ = std::numeric_limits<double>::infinity();
        MinX = MinY = std::numeric_limits<double>::infinity();
        MaxX = MaxY = -std::numeric_limits<double>::infinity();
        Empty = false;
    }
    MinX = std::min(MinX, x);
    MaxX = std::max(MaxX, x);
    MinY = std::min(MinY, y);
    MaxY = std::max(MaxY, y);
    Right = std::max(Right, z + KX * x);
    Left = std::max(Left, z - KX * x);
    Top = std::max(Top, z + KY * y);
    Bottom = std::max(Bottom, z - KY * y);
    MinZ = std::min(MinZ, z);
    MaxZ = std::max(MaxZ, z);
    Largest = std::max({Largest, std::abs(x), std::abs(y), std::abs(z)});
}

void TCamera::Frame(const TBounds& bounds, double aspect) {
    if (bounds.Empty)
        return;
    TFrameReach reach = FrameReach(aspect);
    for (int corner = 0; corner < 8; ++corner)
        reach.Add({corner & 1 ? bounds.Max[0] : bounds.Min[0],
                   corner & 2 ? bounds.Max[1] : bounds.Min[1],
                   corner & 4 ? bounds.Max[2] : bounds.Min[2]});
    Frame(reach);
}

void TCamera::Frame(const TFrameReach& reach) {
    if (reach.Empty)
        return;
    // A point p lies inside the view when CamZ >= p.z + k * |p.x - CamX| on each side. The
    // camera stands where the outermost points on both sides of the larger side touch the
    // margin: the least distance, and the picture centred. A single point still gets a view of
    // some size, one the camera's 32-bit position can tell apart from the point.
    const double x = (reach.Right - reach.Left) / (2 * reach.KX);
    const double y = (reach.Top - reach.Bottom) / (2 * reach.KY);
    const double least = 1e-6 * std::max(reach.Largest, 1.0);
    const double camZ = std::max(
        {(reach.Right + reach.Left) / 2, (reach.Top + reach.Bottom) / 2, reach.MaxZ + least});
    CamX = static_cast<float>(x);
    CamY = static_cast<float>(y);
    CamZ = static_cast<float>(camZ);
    FocusDepth = camZ - (reach.MinZ + reach.MaxZ) / 2;
    FocusZ = camZ - FocusDepth;
    FrameDistance = FocusDepth;
    DepthFollows = true;
    FitDepthTo(camZ - reach.MaxZ, camZ - reach.MinZ);
}

void TCamera::FrameParallel(const TFrameReach& reach) {
    if (reach.Empty)
        return;
    const double aspect = reach.KY / reach.KX;
    const double least = 1e-6 * std::max(reach.Largest, 1.0);
    const double halfHeight =
        std::max({(reach.MaxY - reach.MinY) / 2, (reach.MaxX - reach.MinX) / 2 / aspect, least}) *
        FrameMargin;
    FocusDepth = halfHeight / std::tan(FieldOfView / 2 * M_PI / 180);
    const double middle = (reach.MinZ + reach.MaxZ) / 2;
    const double camZ = std::max(middle + FocusDepth, reach.MaxZ + (reach.MaxZ - middle) + least);
    CamX = static_cast<float>((reach.MinX + reach.MaxX) / 2);
    CamY = static_cast<float>((reach.MinY + reach.MaxY) / 2);
    CamZ = static_cast<float>(camZ);
    DepthFollows = true;
    FitDepthTo(camZ - reach.MaxZ, camZ - reach.MinZ);
}

void TCamera::FitDepth(const TBounds& bounds) {
    if (!DepthFollows || bounds.Empty)
        return;
    double nearest = std::numeric_limits<double>::infinity(), farthest = -nearest;
    for (const auto& c : TurnedCorners(*this, bounds)) {
        nearest = std::min(nearest, CamZ - c[2]);
        farthest = std::max(farthest, CamZ - c[2]);
    }
    FitDepthTo(nearest, farthest);
}

void TCamera::FitDepthTo(double nearest, double farthest) {
    if (!(farthest > 0)) {
        Near = DefaultNear;
        Far = DefaultFar;
        return;
    }
    // Room beyond the far side; in front, half the way to the nearest point, or as close as
    // the depth buffer's precision allows when the camera is among them.
    Far = farthest * 1.25;
    Near = std::max(nearest / 2, Far / DepthRatio);
}
