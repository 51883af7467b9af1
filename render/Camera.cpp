#include "Camera.h"

#include "Placement.h"

#include <algorithm>
#include <charconv>
#include <cmath>

void TCamera::Home() {
    CamX = 0;
    CamY = 1000;
    CamZ = 2000;
    CamRotX = 0;
    CamRotZ = 0;
    Near = DefaultNear;
    Far = DefaultFar;
    FocusDepth = 2000;
}

namespace {

// Fixed notation with two decimals. to_chars ignores the C locale, which QApplication sets
// from the environment and which could make the separator a comma.
std::string FixedTwo(float value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                std::chars_format::fixed, 2);
    return std::string(buffer, result.ptr);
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
    std::array<std::array<double, 3>, 8> corners;
    TBounds turned;
    for (int corner = 0; corner < 8; ++corner) {
        corners[corner] = Turned({corner & 1 ? bounds.Max[0] : bounds.Min[0],
                                  corner & 2 ? bounds.Max[1] : bounds.Min[1],
                                  corner & 4 ? bounds.Max[2] : bounds.Min[2]});
        turned.Add(corners[corner]);
    }
    const double centreX = (turned.Min[0] + turned.Max[0]) / 2;
    const double centreY = (turned.Min[1] + turned.Max[1]) / 2;
    // A little room around the bounds; a single point still gets a view of some size, one the
    // camera's 32-bit position can tell apart from the point.
    const double extent = std::max({turned.Max[0] - turned.Min[0], turned.Max[1] - turned.Min[1],
                                    turned.Max[2] - turned.Min[2]});
    const double least =
        1e-6 * std::max({std::abs(centreX), std::abs(centreY), std::abs(turned.Max[2]), 1.0});
    const double margin = 1.05;
    const double tanHalfHeight = std::tan(FieldOfView / 2 * M_PI / 180);
    const double tanHalfWidth = tanHalfHeight * std::max(aspect, 1e-3);
    // Each corner must lie inside the view's pyramid: the camera stands far enough back for all.
    double camZ = turned.Max[2] + std::max(extent, least);
    for (const auto& c : corners)
        camZ = std::max({camZ, c[2] + margin * std::abs(c[0] - centreX) / tanHalfWidth,
                         c[2] + margin * std::abs(c[1] - centreY) / tanHalfHeight});
    CamX = static_cast<float>(centreX);
    CamY = static_cast<float>(centreY);
    CamZ = static_cast<float>(camZ);
    FocusDepth = camZ - (turned.Min[2] + turned.Max[2]) / 2;
    // Room to move in and out; the ratio of the two keeps the depth buffer's precision.
    const double nearest = camZ - turned.Max[2], farthest = camZ - turned.Min[2];
    Near = std::max(nearest / 4, farthest / 1000);
    Far = farthest * 4;
}
