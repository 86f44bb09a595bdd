/*
 * Hands an activation token from a second start of the program to the running one, which uses it
 * to bring a window to the front. The token travels through a file in the runtime folder, so
 * HandOverActivationToken has to write it before ActivateWindow looks. On Wayland it goes to the
 * compositor with the window's surface; otherwise, or when that fails, Qt's own request is made.
 */
#include "platform/WindowActivation.h"

#include <QFile>
#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <cstring>

#include "platform/base/RuntimeFolder.h"
#include "xdg-activation-v1-client-protocol.h"

namespace kestrava {
namespace {

// Tokens are short printable names (sway's are 32 hex digits); anything else is not one.
constexpr qsizetype kTokenLimit = 256;

bool LooksLikeToken(const QByteArray& token) {
    if (token.isEmpty() || token.size() > kTokenLimit) return false;
    for (char c : token)
        if (c <= ' ' || c > '~') return false;
    return true;
}

QString TokenFile() {
    const std::string folder = RuntimeFolder();
    return folder.empty() ? QString() : QString::fromStdString(folder) + QStringLiteral("/activation-token");
}

// The token a second start left, taken so it is used once.
QByteArray TakeHandedOverToken() {
    const QString path = TokenFile();
    if (path.isEmpty()) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // One byte over the limit, so an overlong file fails the length test instead of being cut to a
    // valid-looking 256. Trimming drops a final newline.
    const QByteArray token = file.read(kTokenLimit + 1).trimmed();
    // Removed before the check, so a malformed token goes too.
    file.remove();
    return LooksLikeToken(token) ? token : QByteArray();
}

// Runs for each global the compositor announces; data is the address of the caller's activation
// pointer.
void Announce(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0)
        *static_cast<xdg_activation_v1**>(data) =
            static_cast<xdg_activation_v1*>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
}

// libwayland aborts on an event whose handler is null, so removals need this empty one.
void Vanish(void*, wl_registry*, uint32_t) {}

// Qt 6.4 sends its own activation request without a token; ours carries the user's.
bool ActivateOnWayland(QWindow* window, const QByteArray& token) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display = native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
    auto* surface = native ? static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window)) : nullptr;
    if (!display || !surface) return false;
    // A queue of our own, so Qt's event dispatch never sees this registry.
    wl_event_queue* queue = wl_display_create_queue(display);
    // The registry inherits the wrapper's queue at creation; setting the queue on the display
    // itself would redirect Qt's events.
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
    wl_registry* registry = wl_display_get_registry(wrapped);
    xdg_activation_v1* activation = nullptr;
    static const wl_registry_listener listener{Announce, Vanish};
    wl_registry_add_listener(registry, &listener, &activation);
    // Waits until the compositor has answered, so afterwards a null activation means it does not
    // offer the protocol.
    wl_display_roundtrip_queue(display, queue);
    if (activation) {
        xdg_activation_v1_activate(activation, token.constData(), surface);
        xdg_activation_v1_destroy(activation);
        // The request only sits in the send buffer until flushed.
        wl_display_flush(display);
    }
    // Proxies go before the queue they belong to.
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapped);
    wl_event_queue_destroy(queue);
    // True means the request was sent, not that focus was granted.
    return activation != nullptr;
}

}  // namespace

void HandOverActivationToken() {
    const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    const QString path = TokenFile();
    if (!LooksLikeToken(token) || path.isEmpty()) return;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(token);
}

void ActivateWindow(QWindow* window) {
    if (!window) return;
    window->raise();
    // Taken before the platform is checked, so a token is used up even where it cannot serve.
    const QByteArray token = TakeHandedOverToken();
    if (QGuiApplication::platformName() == QLatin1String("wayland") && !token.isEmpty() &&
        ActivateOnWayland(window, token))
        return;
    window->requestActivate();
}

}  // namespace kestrava
