// Kept apart from Camera.cpp: the key codes are Qt's, and the camera's framing is shared with
// programs that have no Qt at all.
#include "Camera.h"

#include "KeyState.h"

#include <Qt>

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
