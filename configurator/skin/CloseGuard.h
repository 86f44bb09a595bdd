#pragma once
// A close request to a window that a modal dialog blocks is refused, on every window system: the
// dialog's edit would be lost and the dialog left without its window. X11 refuses such requests
// already; Wayland's compositor close request reaches QWindow::close() directly.

class QWidget;

namespace kestrava {

// Installs the guard for the application once; harmless to call again.
void RefuseCloseOfBlockedWindows();

// Whether a modal dialog other than window's own (or one window opened) blocks window.
bool BlockedByModalDialog(const QWidget* window);

}  // namespace kestrava
