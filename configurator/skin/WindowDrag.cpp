/*
 * A small state machine turns pointer positions into drag steps; moves do nothing until a press
 * has armed it.
 */
#include "configurator/skin/WindowDrag.h"

namespace kestrava {

void WindowDrag::Press(QPoint global, QPoint grip) {
    state_ = State::Pressed;
    press_ = global;
    grip_ = grip;
}

WindowDrag::Step WindowDrag::Move(QPoint global, bool systemMove) {
    switch (state_) {
        case State::Following:
            return Step::MoveWindow;
        case State::Pressed:
            // With a start distance of 10, a move of 6 by 4 already starts the drag.
            if ((global - press_).manhattanLength() < startDistance_) return Step::None;
            state_ = systemMove ? State::SystemMoving : State::Following;
            return systemMove ? Step::StartSystemMove : Step::MoveWindow;
        default:
            return Step::None;
    }
}

}  // namespace kestrava
