#pragma once
// Whether a window manager has come far enough to manage the windows a test shows.

namespace kestrava::test {

// Maps a small window on the display and waits until the window manager has shown it; a manager
// still starting can lose a map request, so the request is made again every second. The window is
// gone again afterwards. False when it was not shown within limitMs.
bool WindowManagerShowsWindows(const char* display, int limitMs);

}  // namespace kestrava::test
