// Kept apart from Camera.cpp: the key codes are Qt's, and the camera's framing is shared with
// programs that have no Qt at all.
#include "CameraKeys.h"

#include "Camera.h"

#include "KeyState.h"

#include <Qt>

void PollCameraKeys(TCamera& camera, TKeyState& keys) {
    // The second key of a pair is not queried when the first counts, so a tap of it waits
    // for a later paint.
    if (keys.Query(Qt::Key_Up))
        camera.CamZ -= 100;
    else if (keys.Query(Qt::Key_Down))
        camera.CamZ += 100;
    if (keys.Query(Qt::Key_PageUp))
        camera.CamY += 100;
    else if (keys.Query(Qt::Key_PageDown))
        camera.CamY -= 100;
    if (keys.Query(Qt::Key_Right))
        camera.CamX += 100;
    else if (keys.Query(Qt::Key_Left))
        camera.CamX -= 100;
}
