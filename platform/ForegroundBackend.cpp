#include "platform/ForegroundBackend.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace kestrava {
namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool DesktopListHas(const std::string& list, const std::string& name) {
    std::istringstream entries(Lower(list));
    for (std::string entry; std::getline(entries, entry, ':');)
        if (entry == name) return true;
    return false;
}

}  // namespace

SessionSignals SessionSignalsFromEnvironment() {
    return {Env("XDG_SESSION_TYPE"), Env("WAYLAND_DISPLAY"), Env("XDG_CURRENT_DESKTOP"), Env("SWAYSOCK"),
            Env("HYPRLAND_INSTANCE_SIGNATURE")};
}

ForegroundBackend ChooseForegroundBackend(const SessionSignals& session) {
    // gamescope runs its games on its own X display, whatever session type it reports.
    if (DesktopListHas(session.currentDesktop, "gamescope")) return ForegroundBackend::Gamescope;
    // A session started from a TTY often lacks XDG_SESSION_TYPE; a Wayland display says enough.
    const bool wayland = Lower(session.sessionType) == "wayland" ||
                         (session.sessionType.empty() && !session.waylandDisplay.empty());
    if (!wayland) return ForegroundBackend::X11;
    // The compositors' own sockets name them more surely than the desktop name, which users set freely.
    if (!session.hyprlandSignature.empty()) return ForegroundBackend::Hyprland;
    if (!session.swaySocket.empty()) return ForegroundBackend::Sway;
    if (DesktopListHas(session.currentDesktop, "kde")) return ForegroundBackend::KWin;
    if (DesktopListHas(session.currentDesktop, "gnome")) return ForegroundBackend::GnomeShell;
    return ForegroundBackend::X11;
}

const char* ForegroundBackendName(ForegroundBackend backend) {
    switch (backend) {
        case ForegroundBackend::Sway:
            return "sway IPC";
        case ForegroundBackend::Hyprland:
            return "Hyprland IPC";
        case ForegroundBackend::KWin:
            return "KWin script";
        case ForegroundBackend::GnomeShell:
            return "GNOME Shell extension";
        case ForegroundBackend::Gamescope:
            return "gamescope focus property";
        case ForegroundBackend::X11:
            break;
    }
    return "X11 EWMH";
}

}  // namespace kestrava
