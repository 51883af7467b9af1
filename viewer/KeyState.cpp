#include "KeyState.h"

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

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

TKeyStateFilter::TKeyStateFilter(TKeyState& keys, std::function<bool()> accepts)
    : QObject(nullptr), FKeys(keys), FAccepts(std::move(accepts)) {}

bool EditsText(const QWidget* widget) {
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    return false;
}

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
        if (event->type() == QEvent::KeyPress && FAccepts && !FAccepts())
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
