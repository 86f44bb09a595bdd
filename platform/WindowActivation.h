#pragma once
// Bringing a window to the front with the keyboard focus. On Wayland a program gets the focus
// for its window only with an activation token from where the user acted (xdg-activation): a
// launcher hands one to the program it starts in XDG_ACTIVATION_TOKEN, and a second start of the
// configurator passes its token on to the running one, whose window is the one to come forward.

class QWindow;

namespace kestrava {

// In a second start, before the running program is asked to show its window: leaves this
// process's activation token, if it has one, for the running program to take.
void HandOverActivationToken();

// Raises window and asks for the keyboard focus, with the handed-over token where the window
// system wants one.
void ActivateWindow(QWindow* window);

}  // namespace kestrava
