#pragma once
// Which desktop interface tells us the window in front, chosen from the session's environment.

#include <string>

namespace kestrava {

enum class ForegroundBackend { X11, Sway, Hyprland, KWin, GnomeShell, Gamescope };

// What the session says about itself; each field is the variable's value, empty when unset.
struct SessionSignals {
    std::string sessionType;        // XDG_SESSION_TYPE
    std::string waylandDisplay;     // WAYLAND_DISPLAY
    std::string currentDesktop;     // XDG_CURRENT_DESKTOP, a colon-separated list
    std::string swaySocket;         // SWAYSOCK
    std::string hyprlandSignature;  // HYPRLAND_INSTANCE_SIGNATURE
};

SessionSignals SessionSignalsFromEnvironment();

// gamescope where the session says so; X11 (EWMH) outside Wayland, and on Wayland desktops without
// an interface we know.
ForegroundBackend ChooseForegroundBackend(const SessionSignals& session);

const char* ForegroundBackendName(ForegroundBackend backend);

}  // namespace kestrava
