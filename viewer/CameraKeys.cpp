// Kept apart from Camera.cpp: the key codes are Qt's, and the camera's framing is shared with
// programs that have no Qt at all.
#include "CameraKeys.h"

#include "Camera.h"

#include "KeyState.h"

#include <Qt>

namespace {

// The signed step of a pair: +1 for the first key, -1 for the second, 0 for neither.
float PairSteps(TKeyState& keys, int first, int second, int heldSteps) {
    if (keys.Query(first))
        return float(keys.Down(first) ? heldSteps : 1);
    if (keys.Query(second))
        return -float(keys.Down(second) ? heldSteps : 1);
    return 0;
}

} // namespace

void PollCameraKeys(TCamera& camera, TKeyState& keys, int heldSteps) {
    // The second key of a pair is not queried when the first counts, so a tap of it waits
    // for a later paint.
    camera.CamZ -= 100 * PairSteps(keys, Qt::Key_Up, Qt::Key_Down, heldSteps);
    camera.CamY += 100 * PairSteps(keys, Qt::Key_PageUp, Qt::Key_PageDown, heldSteps);
    camera.CamX += 100 * PairSteps(keys, Qt::Key_Right, Qt::Key_Left, heldSteps);
}
