#pragma once
// The program that owns the window in the foreground.

#include <QString>

namespace kestrava {

struct ForegroundProgramInfo {
    quint32 window = 0;  // the active X11 window, 0 when none is known (or not on X11)
    qint64 pid = 0;
    QString path;      // full path of its executable, empty when unknown
    QString baseName;  // file name part of path
    // A Windows program under Wine or Proton (path is then Wine's loader): its Windows path, and
    // the file that path names here, each empty when it cannot be told.
    QString windowsPath;
    QString hostPath;
    // The Steam game in front, 0 when none is known: from the window's STEAM_GAME, gamescope's
    // focused app, or the app id Steam put in the process's environment.
    quint32 steamAppId = 0;
};

// One look-up of the active X11 (EWMH) window's process: the X server names the local program
// that made the window (X-Resource), else the window's _NET_WM_PID does. Empty when there is no
// display or no active window; only the window when nothing names its process; no path when the
// process's executable cannot be read (another user's). The window's STEAM_GAME, which Steam puts
// on its games' windows, names the game before the process's environment does.
ForegroundProgramInfo ForegroundProgram();

// What the window's process, as a compositor reported it, runs; empty for pid 0 and for a
// process that has ended or cannot be read.
ForegroundProgramInfo ForegroundProgramOf(qint64 pid);

}  // namespace kestrava
