/*
 * Sends a notification to the desktop's org.freedesktop.Notifications service, or reports failure
 * when the bus is not connected.
 */
#include "platform/DesktopNotifier.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "platform/base/DebugOut.h"

namespace kestrava {
namespace {

constexpr int kServerDecidesTimeout = -1;

}  // namespace

DesktopNotifier::DesktopNotifier() : DesktopNotifier(QDBusConnection::sessionBus()) {}

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus) : bus_(bus) {}

bool DesktopNotifier::Notify(const QString& appName, const QString& summary, const QString& body) {
    if (!bus_.isConnected()) {
        DebugOut("No session bus: the notification is not shown\n");
        return false;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                       QStringLiteral("/org/freedesktop/Notifications"),
                                       QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The argument order and types are fixed by the service: 0u replaces no earlier notification,
    // and the empty list offers no buttons.
    call << appName << 0u << QStringLiteral("kestrava") << summary << body << QStringList() << QVariantMap()
         << kServerDecidesTimeout;
    // Does not wait for the service, so true means only that the message was queued.
    return bus_.send(call);
}

}  // namespace kestrava
