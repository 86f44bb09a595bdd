#include "platform/ModalFocus.h"

#include "platform/linux/X11Windows.h"
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace kestrava {
namespace {

// The part of an XInput2 device event the filter reads (Qt takes pointer events through XInput2).
struct XiDeviceEventHead {
    uint8_t responseType;
    uint8_t extension;
    uint16_t sequence;
    uint32_t length;
    uint16_t eventType;
    uint16_t deviceId;
    uint32_t time;
    uint32_t detail;
    xcb_window_t root;
    xcb_window_t event;
};
constexpr uint16_t kXiButtonPress = 4;

uint8_t XInputOpcode(xcb_connection_t* connection) {
    const char name[] = "XInputExtension";
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
        connection, xcb_query_extension(connection, sizeof name - 1, name), nullptr);
    const uint8_t opcode = reply && reply->present ? reply->major_opcode : 0;
    std::free(reply);
    return opcode;
}

// The window a modal dialog blocks: any but the dialog and the windows it opened itself. Popups
// (menus, completion lists) are never blocked: they open over the dialog, and the keyboard goes
// where the window system's focus changes of a popup say.
bool Blocked(const QWindow* window, const QWindow* modal) {
    if (window->type() == Qt::Popup || window->type() == Qt::ToolTip) return false;
    for (const QWindow* w = window; w; w = w->transientParent())
        if (w == modal) return false;
    return true;
}

class ModalFocusFilter : public QAbstractNativeEventFilter {
  public:
    explicit ModalFocusFilter(xcb_connection_t* connection)
        : protocols_(InternAtom(connection, "WM_PROTOCOLS")),
          takeFocus_(InternAtom(connection, "WM_TAKE_FOCUS")),
          xinput_(XInputOpcode(connection)) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        QWindow* modal = QGuiApplication::modalWindow();
        if (!modal) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & ~0x80) {
            case XCB_FOCUS_IN:
            case XCB_FOCUS_OUT:
                return BlockedWindow(reinterpret_cast<const xcb_focus_in_event_t*>(event)->event, modal);
            case XCB_CLIENT_MESSAGE: {
                const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
                return client->type == protocols_ && client->data.data32[0] == takeFocus_ &&
                       BlockedWindow(client->window, modal);
            }
            case XCB_BUTTON_PRESS:
                BringForwardFromClickOn(reinterpret_cast<const xcb_button_press_event_t*>(event)->event, modal);
                return false;
            case XCB_GE_GENERIC: {
                const auto* device = static_cast<const XiDeviceEventHead*>(message);
                if (xinput_ && device->extension == xinput_ && device->eventType == kXiButtonPress)
                    BringForwardFromClickOn(device->event, modal);
                return false;
            }
            default:
                return false;
        }
    }

  private:
    static QWindow* WindowOf(xcb_window_t id) {
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->handle() && window->winId() == id) return window;
        return nullptr;
    }

    static bool BlockedWindow(xcb_window_t id, const QWindow* modal) {
        const QWindow* window = WindowOf(id);
        return window && Blocked(window, modal);
    }

    // A person clicked a blocked window: the dialog they cannot see or type into comes forward.
    static void BringForwardFromClickOn(xcb_window_t id, QWindow* modal) {
        if (!BlockedWindow(id, modal)) return;
        modal->raise();
        if (!(modal->flags() & Qt::WindowDoesNotAcceptFocus)) modal->requestActivate();
    }

    xcb_atom_t protocols_, takeFocus_;
    uint8_t xinput_;
};

}  // namespace

void KeepFocusWithModalDialogs() {
    static bool installed = false;
    if (installed || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    installed = true;
    // Lives as long as the program, and is not left behind as a leak when it ends.
    static ModalFocusFilter filter(x11->connection());
    qApp->installNativeEventFilter(&filter);
}

}  // namespace kestrava
