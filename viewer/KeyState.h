// The keyboard as the camera reads it: a polled key state built from key events.
#pragma once

#include <QObject>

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
// the tree's selection).
class TKeyStateFilter : public QObject {
    Q_OBJECT
  public:
    explicit TKeyStateFilter(TKeyState& keys);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TKeyState& FKeys;
};
