#pragma once
// A modal dialog and the window manager, without a fight over the focus. Qt answers every focus
// change of a window a modal dialog blocks with a request to activate the dialog; a window
// manager that activates a dialog by focusing its main window first (matchbox) answers that with
// a focus change of the main window again, and the two pass the focus back and forth for as long
// as the dialog is open. Here the window system's focus changes of a blocked window never reach
// Qt; only a click on it asks, once, for the dialog to come to the front.

namespace kestrava {

// Installs the filter for the application's window system once; harmless to call again and on
// window systems that need nothing.
void KeepFocusWithModalDialogs();

}  // namespace kestrava
