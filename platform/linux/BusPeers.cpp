/*
 * Tells whether a session bus can be expected for this process and whether the owner of a bus name
 * runs under the same user id.
 */
#include "platform/BusPeers.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFileInfo>

#include <unistd.h>

namespace kestrava {

bool SessionBusAnnounced() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
}

bool BusPeerIsThisUser(const QDBusConnection& bus, const QString& name) {
    QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon) return false;
    const QDBusReply<uint> uid = daemon->serviceUid(name);
    // An invalid reply, such as for a name nobody owns, counts as a different user.
    return uid.isValid() && uid.value() == static_cast<uint>(getuid());
}

bool BusBelongsToThisUser(const QDBusConnection& bus) {
    // The daemon answers for its own name with the user it runs as.
    return BusPeerIsThisUser(bus, QStringLiteral("org.freedesktop.DBus"));
}

}  // namespace kestrava
