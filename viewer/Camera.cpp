#include "Camera.h"

#include "KeyState.h"

#include <Qt>

#include <charconv>

void TCamera::Home() {
    CamX = 0;
    CamY = 1000;
    CamZ = 2000;
    CamRotX = 0;
    CamRotZ = 0;
}

void TCamera::PollKeys(TKeyState& keys) {
    // The second key of a pair is not queried when the first counts, so a tap of it waits
    // for a later paint.
    if (keys.Query(Qt::Key_Up))
        CamZ -= 100;
    else if (keys.Query(Qt::Key_Down))
        CamZ += 100;
    if (keys.Query(Qt::Key_PageUp))
        CamY += 100;
    else if (keys.Query(Qt::Key_PageDown))
        CamY -= 100;
    if (keys.Query(Qt::Key_Right))
        CamX += 100;
    else if (keys.Query(Qt::Key_Left))
        CamX -= 100;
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
