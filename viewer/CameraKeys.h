// The camera's key steps, polled from the window's key state.
#pragma once

struct TCamera;
class TKeyState;

// One step per pair and call: Up/Down move CamZ -/+100, PageUp/PageDown CamY +/-100,
// Right/Left CamX +/-100. When both keys of a pair count, the first one wins. A key held down
// moves heldSteps steps (the ticks that passed since the previous poll); a tap moves one.
void PollCameraKeys(TCamera& camera, TKeyState& keys, int heldSteps = 1);
