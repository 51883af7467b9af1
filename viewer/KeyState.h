// The keyboard as the camera reads it: a polled key state built from key events.
#pragma once

#include <QObject>

class QWidget;

#include <functional>

#include <unordered_map>

// A key counts while it is down, or once when it was pressed (and perhaps already released)
// since the previous query of that key, so a tap between two paints still moves the camera.
// Plain C++: the tests drive it without a window.
class TKeyState {
  public:
    void KeyDown(int qtKey);
    void KeyUp(int qtKey);
    // Down now, or pressed since the previous query of this key; clears the "pressed since".
    bool Query(int qtKey);
    // Down now (a tap already released is not).
    bool Down(int qtKey) const;
    // Every key counts as up (focus lost: the release events go to another program).
    // A press not yet queried still counts once.
    void ReleaseAll();

  private:
    struct TKey {
        bool Down = false;
        bool PressedSinceQuery = false;
    };
    std::unordered_map<int, TKey> FKeys;
};

// Installed on qApp, it sees the key events of every window of the program. It never consumes
// an event, so keys keep their ordinary effect in the focused control (the arrows still move
// the tree's selection). A press counts only where accepts says so (the main window active, no
// text being edited); releases always do, so a key held while the focus moved is let go.
class TKeyStateFilter : public QObject {
    Q_OBJECT
  public:
    explicit TKeyStateFilter(TKeyState& keys, std::function<bool()> accepts = {});

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TKeyState& FKeys;
    std::function<bool()> FAccepts;
};

// Whether the widget edits text, where the arrows, Home and End move the text cursor.
bool EditsText(const QWidget* widget);
