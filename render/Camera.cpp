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

// The least camera height above the corners (along the view) at which every corner lies inside
// the view's pyramid with the margin, the camera looking down from (x, y).
double StandBack(const TCorners& corners, double x, double y, double tanHalfWidth,
                 double tanHalfHeight, double least) {
    double camZ = -std::numeric_limits<double>::infinity();
    for (const auto& c : corners)
        camZ = std::max({camZ, c[2] + least,
                         c[2] + TCamera::FrameMargin * std::abs(c[0] - x) / tanHalfWidth,
                         c[2] + TCamera::FrameMargin * std::abs(c[1] - y) / tanHalfHeight});
    return camZ;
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
    CamZ = static_cast<float>(CamZ - notches * KeyStep);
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

void TCamera::Frame(const TBounds& bounds, double aspect) {
    if (bounds.Empty)
        return;
    const TCorners corners = TurnedCorners(*this, bounds);
    TBounds turned;
    for (const auto& c : corners)
        turned.Add(c);
    const double centreZ = (turned.Min[2] + turned.Max[2]) / 2;
    double x = (turned.Min[0] + turned.Max[0]) / 2;
    double y = (turned.Min[1] + turned.Max[1]) / 2;
    // A single point still gets a view of some size, one the camera's 32-bit position can tell
    // apart from the point.
    const double least = 1e-6 * std::max({std::abs(x), std::abs(y), std::abs(turned.Max[2]), 1.0});
    const double tanHalfHeight = std::tan(FieldOfView / 2 * M_PI / 180);
    const double tanHalfWidth = tanHalfHeight * std::max(aspect, 1e-3);
    // Nearer corners look larger, so the middle of the bounds is not the middle of their
    // picture: the camera moves across until the picture is centred, then stands back just far
    // enough for every corner.
    double camZ = StandBack(corners, x, y, tanHalfWidth, tanHalfHeight, least);
    for (int round = 0; round < 8; ++round) {
        TBounds picture;
        for (const auto& c : corners) {
            const double depth = camZ - c[2];
            picture.Add(
                {(c[0] - x) / (depth * tanHalfWidth), (c[1] - y) / (depth * tanHalfHeight), 0});
        }
        const double depth = camZ - centreZ;
        x += (picture.Min[0] + picture.Max[0]) / 2 * tanHalfWidth * depth;
        y += (picture.Min[1] + picture.Max[1]) / 2 * tanHalfHeight * depth;
        camZ = StandBack(corners, x, y, tanHalfWidth, tanHalfHeight, least);
    }
    CamX = static_cast<float>(x);
    CamY = static_cast<float>(y);
    CamZ = static_cast<float>(camZ);
    FocusDepth = camZ - centreZ;
    DepthFollows = true;
    FitDepth(bounds);
}

void TCamera::FitDepth(const TBounds& bounds) {
    if (!DepthFollows || bounds.Empty)
        return;
    double nearest = std::numeric_limits<double>::infinity(), farthest = -nearest;
    for (const auto& c : TurnedCorners(*this, bounds)) {
        nearest = std::min(nearest, CamZ - c[2]);
        farthest = std::max(farthest, CamZ - c[2]);
    }
    if (!(farthest > 0)) {
        Near = DefaultNear;
        Far = DefaultFar;
        return;
    }
    // Room beyond the far side; in front, half the way to the nearest corner, or as close as
    // the depth buffer's precision allows when the camera is among the bounds.
    Far = farthest * 1.25;
    Near = std::max(nearest / 2, Far / DepthRatio);
}
