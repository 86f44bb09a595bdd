#pragma once
// Moving a window by its background, decided from the pointer alone. A tap (press and release
// at once, as touchpad tap-to-click does) never moves the window: the move starts only once the
// pointer has gone past the drag distance with the button held. Then either the window system
// moves the window (where only it may, as on Wayland) or the window follows the pointer itself,
// keeping the grip under the pointer.

#include <QPoint>

namespace kestrava {

class WindowDrag {
  public:
    enum class Step { None, StartSystemMove, MoveWindow };

    explicit WindowDrag(int startDistance) : startDistance_(startDistance) {}

    // The left button went down at global; grip is that point in the window's own coordinates.
    void Press(QPoint global, QPoint grip);
    // The pointer moved to global with the button held; systemMove: the window system moves it.
    Step Move(QPoint global, bool systemMove);
    // The window system did not take the move: the window follows the pointer itself.
    void SystemMoveRefused() { state_ = State::Following; }
    void Release() { state_ = State::Idle; }

    // Where the window goes for the pointer at global (Step::MoveWindow).
    QPoint WindowPosition(QPoint global) const { return global - grip_; }

  private:
    enum class State { Idle, Pressed, SystemMoving, Following };

    int startDistance_;
    State state_ = State::Idle;
    QPoint press_, grip_;
};

}  // namespace kestrava
