#include "KeyState.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

void TKeyState::KeyDown(int qtKey) {
    TKey& key = FKeys[qtKey];
    key.Down = true;
    key.PressedSinceQuery = true;
}

void TKeyState::KeyUp(int qtKey) {
    FKeys[qtKey].Down = false;
}

bool TKeyState::Query(int qtKey) {
    auto found = FKeys.find(qtKey);
    if (found == FKeys.end())
        return false;
    TKey& key = found->second;
    const bool counts = key.Down || key.PressedSinceQuery;
    key.PressedSinceQuery = false;
    return counts;
}

void TKeyState::ReleaseAll() {
    for (auto& entry : FKeys)
        entry.second.Down = false;
}

TKeyStateFilter::TKeyStateFilter(TKeyState& keys) : QObject(nullptr), FKeys(keys) {}

bool TKeyStateFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // An application filter sees one key event several times on its way from the window
        // to the focused widget; only the first delivery, to a window, is counted.
        if (!watched->isWindowType())
            break;
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (keyEvent->isAutoRepeat())
            break;
        if (event->type() == QEvent::KeyPress)
            FKeys.KeyDown(keyEvent->key());
        else
            FKeys.KeyUp(keyEvent->key());
        break;
    }
    case QEvent::ApplicationDeactivate:
        FKeys.ReleaseAll();
        break;
    default:
        break;
    }
    return false;
}
