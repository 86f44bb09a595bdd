/*
 * Finds the program in front by asking the X server for the active window and reading that
 * window's process from /proc. DisplayLink keeps one X connection across look-ups, and
 * ForegroundProgram holds a mutex for as long as it uses it. ForegroundProgramOf does the /proc
 * half alone, so a caller that already knows the pid needs no X display.
 */
#include "platform/ForegroundProgram.h"

#include "platform/ProgramImage.h"
#include "platform/base/DebugOut.h"
#include "platform/base/SteamLibrary.h"
#include "platform/linux/X11Windows.h"

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace kestrava {
namespace {

// One X connection, kept between look-ups and remade when the display changes or breaks.
class DisplayLink {
  public:
    ~DisplayLink() { Drop(); }

    bool HasClientIds() const { return hasClientIds_; }
    xcb_atom_t SteamGame() const { return steamGame_; }

    // Returns a connection that matches the current DISPLAY, or null. If DISPLAY went from :0 to
    // :1, the old link is dropped and a new one made in the same call; after a failure the next
    // call tries again.
    xcb_ewmh_connection_t* Get(int* screen) {
        const char* env = std::getenv("DISPLAY");
        std::string display = env ? env : "";
        if (connection_ && (display != display_ || xcb_connection_has_error(connection_))) Drop();
        if (!connection_ && !Connect(display)) return nullptr;
        *screen = screen_;
        return &ewmh_;
    }

  private:
    bool Connect(const std::string& display) {
        if (display.empty()) {
            Complain("ForegroundProgram: no X display, foreground program unknown");
            return false;
        }
        connection_ = xcb_connect(display.c_str(), &screen_);
        // xcb_connect does not return null on failure, so the error has to be asked for, and even
        // a failed connection must be disconnected.
        if (xcb_connection_has_error(connection_) ||
            !xcb_ewmh_init_atoms_replies(&ewmh_, xcb_ewmh_init_atoms(connection_, &ewmh_), nullptr)) {
            xcb_disconnect(connection_);
            connection_ = nullptr;
            Complain("ForegroundProgram: cannot reach the X display " + display);
            return false;
        }
        display_ = display;
        // Lets the next loss of the display be logged again.
        complained_ = false;
        hasClientIds_ = ServerNamesClientProcesses(connection_);
        // Atoms belong to one server, so they are fetched anew with each connection.
        steamGame_ = InternAtom(connection_, "STEAM_GAME");
        return true;
    }
    void Drop() {
        if (!connection_) return;
        xcb_ewmh_connection_wipe(&ewmh_);
        xcb_disconnect(connection_);
        connection_ = nullptr;
    }
    // Once per loss of the display, not once a second.
    void Complain(const std::string& line) {
        if (!complained_) DebugOut(line);
        complained_ = true;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_ewmh_connection_t ewmh_{};
    int screen_ = 0;
    std::string display_;
    bool complained_ = false;
    bool hasClientIds_ = false;
    xcb_atom_t steamGame_ = XCB_ATOM_NONE;
};

}  // namespace

ForegroundProgramInfo ForegroundProgram() {
    static std::mutex lock;
    static DisplayLink link;
    std::lock_guard<std::mutex> guard(lock);

    int screen = 0;
    xcb_ewmh_connection_t* ewmh = link.Get(&screen);
    if (!ewmh) return {};
    xcb_window_t window = XCB_NONE;
    if (!xcb_ewmh_get_active_window_reply(ewmh, xcb_ewmh_get_active_window(ewmh, screen), &window, nullptr) ||
        window == XCB_NONE)
        return {};
    // Asked first, so its answer travels with the process questions' round trip.
    const xcb_get_property_cookie_t steamGame = AskCardinal(ewmh->connection, window, link.SteamGame());
    ForegroundProgramInfo info = ForegroundProgramOf(ProcessOfWindow(ewmh, link.HasClientIds(), window));
    // Collects the reply to the question sent above. A missing property counts as 0 and leaves the
    // app id found through the process in place, as does the id of Steam's own interface.
    const uint32_t windowApp = CardinalValue(ewmh->connection, steamGame).value_or(0);
    if (windowApp != 0 && windowApp != kSteamOwnInterfaceAppId) info.steamAppId = windowApp;
    info.window = window;
    return info;
}

ForegroundProgramInfo ForegroundProgramOf(qint64 pid) {
    if (pid <= 0) return {};
    const ProgramImage image = ReadProgramImage("/proc", pid);
    ForegroundProgramInfo info;
    info.pid = pid;
    info.path = QString::fromLocal8Bit(image.executable);
    // Without a slash lastIndexOf gives -1, so the whole path is kept; in /usr/bin/foo the last
    // slash is at 8 and the name starts at 9.
    info.baseName = info.path.mid(info.path.lastIndexOf('/') + 1);
    info.windowsPath = QString::fromLocal8Bit(image.windowsPath);
    info.hostPath = QString::fromLocal8Bit(image.hostPath);
    info.steamAppId = image.steamAppId;
    return info;
}

}  // namespace kestrava
