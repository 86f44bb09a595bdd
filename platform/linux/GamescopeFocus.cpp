#include "platform/linux/GamescopeFocus.h"

#include "platform/base/DebugOut.h"
#include "platform/base/SteamLibrary.h"
#include "platform/linux/X11Windows.h"

#include <cstdlib>
#include <optional>

namespace kestrava {

GamescopeFocus::GamescopeFocus(const QString& display, QObject* parent) : FocusSource(parent) {
    if (!Connect(display)) {
        DebugOut("gamescope: cannot reach the X display " + display.toStdString() + "\n");
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &GamescopeFocus::ReadEvents);
    Refresh();
}

GamescopeFocus::~GamescopeFocus() {
    notifier_.reset();
    if (ewmhReady_) xcb_ewmh_connection_wipe(&ewmh_);
    if (connection_) xcb_disconnect(connection_);
}

bool GamescopeFocus::Connect(const QString& display) {
    if (display.isEmpty()) return false;
    int screen = 0;
    connection_ = xcb_connect(display.toLocal8Bit().constData(), &screen);
    if (xcb_connection_has_error(connection_)) return false;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screen && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) return false;
    root_ = screens.data->root;
    ewmhReady_ = xcb_ewmh_init_atoms_replies(&ewmh_, xcb_ewmh_init_atoms(connection_, &ewmh_), nullptr);
    if (!ewmhReady_) return false;
    focusedApp_ = InternAtom(connection_, "GAMESCOPE_FOCUSED_APP");
    focusedWindow_ = InternAtom(connection_, "GAMESCOPE_FOCUSED_WINDOW");
    serverNamesProcesses_ = ServerNamesClientProcesses(connection_);
    // Every change of a root property comes as an event from now on: nothing is asked on a timer.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    return focusedApp_ != XCB_ATOM_NONE && focusedWindow_ != XCB_ATOM_NONE;
}

void GamescopeFocus::ReadEvents() {
    // Answers read while refreshing may bring more events along, already off the socket: the loop
    // takes those too before it waits again.
    for (;;) {
        bool focusMoved = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
                focusMoved = focusMoved || (change->window == root_ && (change->atom == focusedApp_ ||
                                                                        change->atom == focusedWindow_));
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection_)) {
            notifier_->setEnabled(false);
            DebugOut("gamescope: its X display is gone\n");
            Lost();
            return;
        }
        if (!focusMoved) return;
        Refresh();
    }
}

void GamescopeFocus::Refresh() {
    const xcb_get_property_cookie_t appAsked = AskCardinal(connection_, root_, focusedApp_);
    const xcb_get_property_cookie_t windowAsked = AskCardinal(connection_, root_, focusedWindow_);
    const std::optional<uint32_t> app = CardinalValue(connection_, appAsked);
    const std::optional<uint32_t> window = CardinalValue(connection_, windowAsked);
    if (!app) {
        Lost();  // not gamescope's display (yet): X11 answers meanwhile
        return;
    }
    // Steam's own interface is no game, whichever window it shows.
    if (*app == kSteamOwnInterfaceAppId) {
        Report(0, 0);
    } else {
        const xcb_window_t focused = window.value_or(XCB_NONE);
        if (focused != lastWindow_) {
            lastPid_ = focused != XCB_NONE ? ProcessOfWindow(&ewmh_, serverNamesProcesses_, focused) : 0;
            lastWindow_ = focused;
        }
        Report(lastPid_, *app);
    }
    // After the report, so whoever reads it knows the watcher has acted on it.
    DebugOut("gamescope: focused app " + std::to_string(*app) + "\n");
}

}  // namespace kestrava
