/*
 * Turns logind's D-Bus signals into resumed, consoleConnected and consoleDisconnected. The
 * constructor subscribes to the sleep signal, then looks for a session through a chain of
 * asynchronous calls, where a reply either starts the next lookup, subscribes to the session it
 * names, or ends the search. The watchers are children of this object, so destroying it in the
 * middle of a lookup also drops the pending callbacks. sessionPath_ is filled once the session
 * subscription stands, and the later query for Active is addressed to it.
 */
#include "platform/SessionEvents.h"

#include "platform/base/DebugOut.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <unistd.h>

namespace kestrava {
namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kUser = QStringLiteral("org.freedesktop.login1.User");

// The object path of a user's Display property, (session id, session path); empty when the
// user has no display session ("/") or the value is not of that shape.
QString DisplaySessionPath(const QVariant& display) {
    // A D-Bus struct stays a QDBusArgument inside the variant until someone extracts it; a variant
    // of another type holds a plain value and cannot be the pair.
    if (display.metaType() != QMetaType::fromType<QDBusArgument>()) return {};
    const QDBusArgument argument = display.value<QDBusArgument>();
    // Checked before extracting, because the reads below fit only this shape. ("2",
    // "/org/freedesktop/login1/session/_32") yields the path, ("", "/") yields an empty string.
    if (argument.currentSignature() != QLatin1String("(so)")) return {};
    QString id;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> id >> path;
    argument.endStructure();
    return path.path() == QLatin1String("/") ? QString() : path.path();
}

}  // namespace

SessionEvents::SessionEvents(QObject* parent) : SessionEvents(QDBusConnection::systemBus(), parent) {}

SessionEvents::SessionEvents(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {
    Start();
}

void SessionEvents::Start() {
    if (!bus_.isConnected()) {
        DebugOut("SessionEvents: no system bus, session and resume events not watched");
        return;
    }
    // The slot is matched by its text at run time: if its name or bool argument no longer agrees,
    // connect returns false and the compiler says nothing.
    watching_ = bus_.connect(kService, kManagerPath, kManager, QStringLiteral("PrepareForSleep"), this,
                             SLOT(OnPrepareForSleep(bool)));
    if (!watching_) DebugOut("SessionEvents: cannot watch PrepareForSleep");
    FindSession();
}

// Our own session by process id, else by XDG_SESSION_ID, else the user's display session.
void SessionEvents::FindSession() {
    // The method takes an unsigned 32-bit argument, and D-Bus matches by exact type, so the signed
    // pid_t is cast first.
    AskForSession(QStringLiteral("GetSessionByPID"), QVariant::fromValue(static_cast<uint>(getpid())), true);
}

// byPid travels with the call to its reply handler, which uses it to allow one further attempt by
// id.
void SessionEvents::AskForSession(const QString& method, const QVariant& argument, bool byPid) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManager, method);
    call << argument;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, byPid](QDBusPendingCallWatcher* w) { OnSessionFound(w, byPid); });
}

void SessionEvents::OnSessionFound(QDBusPendingCallWatcher* call, bool byPid) {
    // We are inside the watcher's own signal, so it may only be deleted later.
    call->deleteLater();
    // The typed reply also counts an answer of another signature as an error, so the one test
    // below covers both.
    QDBusPendingReply<QDBusObjectPath> reply = *call;
    if (!reply.isError()) {
        WatchSession(reply.value().path());
        return;
    }
    QString id = qEnvironmentVariable("XDG_SESSION_ID");
    // A failed attempt by id arrives with byPid false and goes on to the display session; without
    // that flag the same id would be asked for again and again.
    if (byPid && !id.isEmpty()) {
        AskForSession(QStringLiteral("GetSession"), id, false);
        return;
    }
    FindDisplaySession();
}

// Started by the user's service manager, we belong to no session: follow the user's display
// session, the one on the console. (The "auto" alias would name no real object here, and
// logind never signals on it.)
void SessionEvents::FindDisplaySession() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kManagerPath, kManager, QStringLiteral("GetUser"));
    call << static_cast<uint>(getuid());
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QDBusObjectPath> user = *w;
        if (user.isError())
            NoSessionFound();
        else
            AskForDisplay(user.value().path());
    });
}

// Get wraps the property in a variant, hence the QDBusVariant reply. A failed call and an unusable
// value both become an empty path, so one test ends the search.
void SessionEvents::AskForDisplay(const QString& userPath) {
    QDBusMessage get = QDBusMessage::createMethodCall(kService, userPath, kProperties, QStringLiteral("Get"));
    get << kUser << QStringLiteral("Display");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *w;
        const QString path = reply.isError() ? QString() : DisplaySessionPath(reply.value().variant());
        if (path.isEmpty())
            NoSessionFound();
        else
            WatchSession(path);
    });
}

// The search ends here without a retry; a sleep subscription made earlier keeps working.
void SessionEvents::NoSessionFound() {
    DebugOut("SessionEvents: no session of ours found, console changes not watched");
}

// Subscribes to this one object path, so other sessions' changes do not arrive. The path is stored
// only after the subscription succeeded.
void SessionEvents::WatchSession(const QString& path) {
    if (!bus_.connect(kService, path, kProperties, QStringLiteral("PropertiesChanged"), this,
                      SLOT(OnSessionPropertiesChanged(QString, QVariantMap, QStringList)))) {
        DebugOut("SessionEvents: cannot watch the session");
        return;
    }
    sessionPath_ = path;
}

void SessionEvents::OnPrepareForSleep(bool sleeping) {
    // logind sends true before going to sleep and false after waking; only the second is passed
    // on.
    if (!sleeping) emit resumed();
}

void SessionEvents::OnSessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                               const QStringList& invalidated) {
    // The signal comes for whichever interface of the object changed, and another one could have
    // an Active of its own.
    if (interface != kSession) return;
    auto active = changed.constFind(QStringLiteral("Active"));
    if (active != changed.constEnd()) {
        // toBool would turn many other types into some answer, so a value that is not a bool is
        // ignored.
        if (active->metaType() == QMetaType::fromType<bool>()) ReportActive(active->toBool());
    } else if (invalidated.contains(QStringLiteral("Active"))) {
        ReadActive();
    }
}

// A login manager may only say that Active changed; then ask for the value.
void SessionEvents::ReadActive() {
    QDBusMessage get =
        QDBusMessage::createMethodCall(kService, sessionPath_, kProperties, QStringLiteral("Get"));
    get << kSession << QStringLiteral("Active");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *w;
        // After an error or an odd type nothing is emitted, and listeners keep what they last
        // heard.
        if (!reply.isError() && reply.value().variant().metaType() == QMetaType::fromType<bool>())
            ReportActive(reply.value().variant().toBool());
    });
}

// No previous state is kept, so the same value reported twice emits the same signal twice.
void SessionEvents::ReportActive(bool active) {
    if (active)
        emit consoleConnected();
    else
        emit consoleDisconnected();
}

}  // namespace kestrava
