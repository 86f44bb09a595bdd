#pragma once
// The game in front under gamescope (Steam Deck game mode, gamescope -e): gamescope names the
// focused Steam app and window on the root window of its own X display, and the X server tells
// every change of those properties as an event.

#include <QSocketNotifier>
#include <QString>

#include <memory>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include "platform/linux/FocusSource.h"

namespace kestrava {

class GamescopeFocus final : public FocusSource {
    Q_OBJECT
  public:
    // display: the X display gamescope runs (the session's DISPLAY).
    explicit GamescopeFocus(const QString& display, QObject* parent = nullptr);
    ~GamescopeFocus() override;

  private:
    bool Connect(const QString& display);
    void ReadEvents();
    // Reads both properties and reports what they name.
    void Refresh();

    xcb_connection_t* connection_ = nullptr;
    xcb_ewmh_connection_t ewmh_{};
    bool ewmhReady_ = false;
    xcb_window_t root_ = XCB_NONE;
    xcb_atom_t focusedApp_ = XCB_ATOM_NONE;
    xcb_atom_t focusedWindow_ = XCB_ATOM_NONE;
    bool serverNamesProcesses_ = false;
    // gamescope changes the window property whenever another window takes the focus, so while it
    // names the same window that window's process is known: a change of app alone asks the server
    // nothing more.
    xcb_window_t lastWindow_ = XCB_NONE;
    qint64 lastPid_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace kestrava
