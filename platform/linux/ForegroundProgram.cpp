#include "platform/ForegroundProgram.h"

#include "platform/ProgramImage.h"
#include "platform/base/DebugOut.h"

#include <xcb/res.h>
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
        if (xcb_connection_has_error(connection_) ||
            !xcb_ewmh_init_atoms_replies(&ewmh_, xcb_ewmh_init_atoms(connection_, &ewmh_), nullptr)) {
            xcb_disconnect(connection_);
            connection_ = nullptr;
            Complain("ForegroundProgram: cannot reach the X display " + display);
            return false;
        }
        display_ = display;
        complained_ = false;
        hasClientIds_ = AsksForClientIds();
        return true;
    }
    // X-Resource 1.2 names the process behind any local client's window.
    bool AsksForClientIds() {
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_res_id);
        if (!extension || !extension->present) return false;
        xcb_res_query_version_reply_t* version =
            xcb_res_query_version_reply(connection_, xcb_res_query_version(connection_, 1, 2), nullptr);
        const bool enough = version && (version->server_major > 1 ||
                                        (version->server_major == 1 && version->server_minor >= 2));
        std::free(version);
        return enough;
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
};

// Both questions go out together, so a window without X-Resource's answer costs no extra round trip.
uint32_t ProcessOfWindow(xcb_ewmh_connection_t* ewmh, bool askServer, xcb_window_t window) {
    xcb_connection_t* connection = ewmh->connection;
    const xcb_get_property_cookie_t wmPid = xcb_ewmh_get_wm_pid(ewmh, window);
    if (askServer) {
        const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        xcb_res_query_client_ids_reply_t* reply =
            xcb_res_query_client_ids_reply(connection, xcb_res_query_client_ids(connection, 1, &spec), nullptr);
        uint32_t pid = 0;
        if (reply) {
            for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem > 0 && pid == 0;
                 xcb_res_client_id_value_next(&it)) {
                if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                    xcb_res_client_id_value_value_length(it.data) >= 1)
                    pid = *xcb_res_client_id_value_value(it.data);
            }
            std::free(reply);
        }
        if (pid != 0) {
            xcb_discard_reply(connection, wmPid.sequence);
            return pid;
        }
    }
    uint32_t pid = 0;
    if (!xcb_ewmh_get_wm_pid_reply(ewmh, wmPid, &pid, nullptr)) return 0;
    return pid;
}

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
    ForegroundProgramInfo info = ForegroundProgramOf(ProcessOfWindow(ewmh, link.HasClientIds(), window));
    info.window = window;
    return info;
}

ForegroundProgramInfo ForegroundProgramOf(qint64 pid) {
    if (pid <= 0) return {};
    const ProgramImage image = ReadProgramImage("/proc", pid);
    ForegroundProgramInfo info;
    info.pid = pid;
    info.path = QString::fromLocal8Bit(image.executable);
    info.baseName = info.path.mid(info.path.lastIndexOf('/') + 1);
    info.windowsPath = QString::fromLocal8Bit(image.windowsPath);
    info.hostPath = QString::fromLocal8Bit(image.hostPath);
    return info;
}

}  // namespace kestrava
