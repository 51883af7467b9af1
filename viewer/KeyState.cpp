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

bool TKeyState::Down(int qtKey) const {
    auto found = FKeys.find(qtKey);
    return found != FKeys.end() && found->second.Down;
}

void TKeyState::ReleaseAll() {
    for (auto& entry : FKeys)
        entry.second.Down = false;
}

TKeyStateFilter::TKeyStateFilter(TKeyState& keys) : QObject(nullptr), FKeys(keys) {}

bool TKeyStateFilter::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // One key event passes here again on its way from the window to the focused widget;
        // recording it twice changes nothing.
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (keyEvent->isAutoRepeat())
            break;
        // With Ctrl a key is a command (Ctrl+Page Down steps to the next model), not a move.
        if (event->type() == QEvent::KeyPress &&
            keyEvent->modifiers().testFlag(Qt::ControlModifier))
            break;
        if (event->type() == QEvent::KeyPress)
            FKeys.KeyDown(keyEvent->key());
        else
            FKeys.KeyUp(keyEvent->key());
        break;
    }
    case QEvent::ApplicationDeactivate:
        // The release of a key held now would go to another program.
        FKeys.ReleaseAll();
        break;
    case QEvent::ApplicationStateChange:
        if (static_cast<QApplicationStateChangeEvent*>(event)->applicationState() !=
            Qt::ApplicationActive)
            FKeys.ReleaseAll();
        break;
    default:
        break;
    }
    return false;
}
