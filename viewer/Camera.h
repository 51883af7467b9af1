// The camera: a position moved by keys, two angles turned by dragging.
#pragma once

#include <cstdint>
#include <string>

class TKeyState;

struct TCamera {
    float CamX = 0, CamY = 0, CamZ = 0, CamRotX = 0, CamRotZ = 0;
    int32_t LastMouseX = 0, LastMouseY = 0;

    // The home position; the last mouse position is left alone so a drag in progress goes on.
    void Home();
    // One step per pair and call: Up/Down move CamZ -/+100, PageUp/PageDown CamY +/-100,
    // Right/Left CamX +/-100. When both keys of a pair count, the first one wins.
    void PollKeys(TKeyState& keys);
    // "%f,%f" of CamX and CamZ with two decimals and '.' whatever the user's locale.
    std::string Label() const;
    // Five pixels make one degree while the left button is held; the last position is always
    // updated.
    void MouseMove(bool leftHeld, int x, int y);
};
