#pragma once
// Who is at the other end of a D-Bus connection. The session bus is the user's own by
// construction, but its address comes from the environment: a bus run by another user, or a
// caller of another user on a bus that lets them in, must not drive this user's keyboard.

#include <QDBusConnection>
#include <QString>

namespace kestrava {

// True when the environment names a session bus (DBUS_SESSION_BUS_ADDRESS, or the bus socket in
// XDG_RUNTIME_DIR). Without one, asking for the session bus may make libdbus start a bus of its
// own that nobody else talks to and that outlives the program.
bool SessionBusAnnounced();

// True when the peer that owns name (a unique ":1.5" or well-known name) runs as this process's
// user; false for other users and for peers whose user the bus cannot tell.
bool BusPeerIsThisUser(const QDBusConnection& bus, const QString& name);

// True when the bus daemon itself runs as this process's user.
bool BusBelongsToThisUser(const QDBusConnection& bus);

}  // namespace kestrava
