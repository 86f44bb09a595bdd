#pragma once
// The doctor's checks: each looks at one thing the programs need and returns a plain sentence
// and, when something is wrong, the fix. Everything the checks read comes in as arguments
// (sysfs and /dev roots, rule folders, the settings folder), so they run in a sandbox.

#include "platform/ForegroundBackend.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kestrava::doctor {

enum class Verdict {
    Ok,       // works
    Note,     // not needed now, or worth knowing
    Problem,  // something the user has to fix
};

struct Finding {
    std::string topic;
    Verdict verdict = Verdict::Ok;
    std::string text;
    std::string fix;  // empty when nothing needs doing
};

// Whether this user may open a device node for reading and writing.
using NodeProbe = std::function<bool(const std::string& node)>;
bool CanOpenForReadWrite(const std::string& node);

// Kestrava keyboards among sysfsRoot/class/hidraw/*/device/uevent (HID_ID 0003:00001D57:00005E13),
// and whether devRoot/hidrawN of each may be opened.
Finding CheckKeyboard(const std::string& sysfsRoot, const std::string& devRoot,
                      const NodeProbe& canOpen = CanOpenForReadWrite);

// The folders udevd reads rules from, in its order of precedence.
std::vector<std::string> DefaultRulesFolders();
// A rule for the keyboard in one of the folders; a same-named file that is empty or a link to
// /dev/null in an earlier folder masks the later ones.
Finding CheckUdevRule(const std::vector<std::string>& folders);

// hasDisplay: a graphical session is reachable; currentDesktop: $XDG_CURRENT_DESKTOP.
Finding CheckTray(bool hasDisplay, bool trayAvailable, const std::string& currentDesktop);

// What the watcher sees in front now: the program's file name, else how far the look-up got.
struct FrontProgram {
    std::string name;          // empty when unknown
    bool windowKnown = false;  // X11: there is an active window
    long long pid = 0;         // its process, 0 when nothing names one
};

// backend: the one the session calls for (named in the text); desktopReady: its desktop side answers
// (the compositor's socket, KWin, the GNOME Shell extension being on; always true for X11);
// display, waylandDisplay: $DISPLAY and $WAYLAND_DISPLAY.
Finding CheckForegroundWatcher(ForegroundBackend backend, bool desktopReady, const std::string& display,
                               const std::string& waylandDisplay, const FrontProgram& front);

// A profile's game as the monitor matches it.
struct BoundGame {
    int profile = 0;  // 0..3
    std::string gameFile;
    bool inSteamLibrary = false;
    uint32_t steamAppId = 0;  // what its library's manifest says, 0 for none
};
// The games the profile files in settingsFolder name, with their app ids from the Steam libraries
// of home (Flatpak Steam's included). Reads only; missing files name no game.
std::vector<BoundGame> BoundGames(const std::string& settingsFolder, const std::string& home);

// Which sources tell the game in front (gamescope, Steam's app ids, the window system), and each
// profile's game with its app id.
Finding CheckSteamGames(ForegroundBackend backend, const std::vector<BoundGame>& games);

// qtPlatform: the window system the programs run on ("xcb", "wayland", ...); waylandDisplay:
// $WAYLAND_DISPLAY. Whether choosing a key takes the whole keyboard or only the focused dialog's.
Finding CheckKeyCapture(const std::string& qtPlatform, const std::string& waylandDisplay);

// Whether the programs can keep their settings in folder (created at first start when missing).
Finding CheckSettingsFolder(const std::string& folder);

// The private folder of the monitor's lock and the programs' mailboxes: the one chosen (empty when
// none) and why places were refused.
Finding CheckRuntimeFolder(const std::string& folder, const std::string& refusal);

Finding CheckMonitor(bool monitorRunning);

enum class VirtualKeyboard { NotRunning, Unplugged, Plugged };
Finding CheckVirtualKeyboard(VirtualKeyboard state, bool realKeyboardAttached);

// "[ok]      Topic: text" with "          Fix: fix" below when there is one.
std::string FormatFinding(const Finding& finding);

}  // namespace kestrava::doctor
