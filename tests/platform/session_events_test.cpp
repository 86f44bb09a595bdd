#include "platform/SessionEvents.h"

#include "platform/base/DebugOut.h"
#include "tests/platform/PlatformTestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <memory>

namespace kestrava {
namespace {

const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/_7");
const QString kUserPath = QStringLiteral("/org/freedesktop/login1/user/_1000");

// A user's Display property: the id and object path of the session on the console.
struct SessionRef {
    QString id;
    QDBusObjectPath path;
};

}  // namespace
}  // namespace kestrava

// The macro specialises a Qt template and has to stand outside the project's namespace, which is
// why the namespace is closed and opened again around it. It must also come before the first use
// of SessionRef as a property type.
Q_DECLARE_METATYPE(kestrava::SessionRef)

namespace kestrava {
namespace {

// Writes a D-Bus structure of a string and an object path. The order of the fields is the wire
// format, so it must stay the same here and in the reading operator.
QDBusArgument& operator<<(QDBusArgument& argument, const SessionRef& ref) {
    argument.beginStructure();
    argument << ref.id << ref.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SessionRef& ref) {
    argument.beginStructure();
    argument >> ref.id >> ref.path;
    argument.endStructure();
    return argument;
}

// The login manager's side that SessionEvents talks to.
class StandInManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
  public:
    // These are read at the time of each call, so a test sets them before it creates its
    // SessionEvents.
    bool knowsPid = true;
    bool knowsUser = true;
    QString knownSessionId = QStringLiteral("c3");

  public slots:
    QDBusObjectPath GetSessionByPID(uint) {
        // sendErrorReply also turns off the automatic reply, so the path returned below is not
        // sent after an error. The same holds for the other two slots.
        if (!knowsPid) sendErrorReply("org.freedesktop.login1.NoSessionForPID", "no session");
        return QDBusObjectPath(kSessionPath);
    }
    QDBusObjectPath GetSession(const QString& id) {
        if (id != knownSessionId) sendErrorReply("org.freedesktop.login1.NoSuchSession", "no such session");
        return QDBusObjectPath(kSessionPath);
    }
    QDBusObjectPath GetUser(uint uid) {
        // Besides the switch, the uid must be the test's own, so asking for a wrong user fails as
        // well.
        if (uid != getuid() || !knowsUser)
            sendErrorReply("org.freedesktop.login1.NoSuchUser", "no such user");
        return QDBusObjectPath(kUserPath);
    }
};

class StandInUser : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.User")
    Q_PROPERTY(kestrava::SessionRef Display READ Display)
  public:
    SessionRef display{QStringLiteral("7"), QDBusObjectPath(kSessionPath)};
    SessionRef Display() const { return display; }
};

class StandInSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool Active READ Active)
  public:
    // Served when the property is read. Changing it sends no signal, so the test must send
    // PropertiesChanged itself.
    bool active = true;
    bool Active() const { return active; }
};

// A private bus with a stand-in login manager on it.
class SessionEventsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::App();
        // Teaches QtDBus to marshal SessionRef with the operators above; the Display property
        // cannot be sent without it.
        qDBusRegisterMetaType<SessionRef>();
        QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        // TearDown still runs after a skip, with the pointers null and the daemon not started, so
        // it must cope with both.
        if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
        busDaemon_.start(daemon, {"--session", "--nofork", "--print-address"});
        ASSERT_TRUE(busDaemon_.waitForStarted());
        // The daemon prints its address once it listens. Waiting for a whole line avoids reading
        // half an address.
        ASSERT_TRUE(test::WaitFor([&] { return busDaemon_.canReadLine(); }));
        address_ = QString::fromUtf8(busDaemon_.readLine()).trimmed();
        // The two connections need different names, because connectToBus with a name already in
        // use returns the existing connection.
        logind_ =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, "standin-logind"));
        ASSERT_TRUE(logind_->isConnected());
        ASSERT_TRUE(
            logind_->registerObject("/org/freedesktop/login1", &manager_, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(logind_->registerObject(kSessionPath, &session_, QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(logind_->registerObject(kUserPath, &user_, QDBusConnection::ExportAllProperties));
        // The name is claimed after the objects are registered, so whoever finds the service finds
        // its objects too.
        ASSERT_TRUE(logind_->registerService("org.freedesktop.login1"));
        client_ =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, "session-client"));
        ASSERT_TRUE(client_->isConnected());
    }
    void TearDown() override {
        // The order matters: the watcher goes before the connection it uses, and a connection
        // closes only when its last QDBusConnection is gone, so both are released before the names
        // are disconnected. The daemon ends last.
        events_.reset();
        client_.reset();
        logind_.reset();
        QDBusConnection::disconnectFromBus("session-client");
        QDBusConnection::disconnectFromBus("standin-logind");
        busDaemon_.kill();
        busDaemon_.waitForFinished();
    }

    // Replaces any earlier watcher, whose connections to the counters end with it. Waits until the
    // session path is known, since signals for that session cannot be matched before. An ASSERT
    // here leaves only this function, not the test that called it.
    void StartWatching() {
        events_ = std::make_unique<SessionEvents>(*client_);
        ASSERT_TRUE(events_->IsWatching());
        QObject::connect(events_.get(), &SessionEvents::resumed, [this] { ++resumed_; });
        QObject::connect(events_.get(), &SessionEvents::consoleConnected, [this] { ++connected_; });
        QObject::connect(events_.get(), &SessionEvents::consoleDisconnected, [this] { ++disconnected_; });
        ASSERT_TRUE(test::WaitFor([&] { return !events_->SessionPath().isEmpty(); }));
    }

    void SendPrepareForSleep(bool sleeping) {
        QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/login1",
                                                         "org.freedesktop.login1.Manager", "PrepareForSleep");
        signal << sleeping;
        logind_->send(signal);
    }
    // The arguments follow the standard PropertiesChanged signal: interface, changed values by
    // name, then names of properties that changed without their value being sent.
    void SendPropertiesChanged(const QString& path, const QString& interface, const QVariantMap& changed,
                               const QStringList& invalidated = {}) {
        QDBusMessage signal =
            QDBusMessage::createSignal(path, "org.freedesktop.DBus.Properties", "PropertiesChanged");
        signal << interface << changed << invalidated;
        logind_->send(signal);
    }
    void SendActive(bool active) {
        SendPropertiesChanged(kSessionPath, "org.freedesktop.login1.Session", {{"Active", active}});
    }

    // The bus adds our match rules on its own time; repeat a signal until the first one arrives.
    template <typename Send, typename Arrived>
    bool SendUntilHeard(Send send, Arrived arrived) {
        // Gives up after 50 sends. Several copies may be heard, so callers reset the counters
        // before they count exactly.
        for (int attempt = 0; attempt < 50 && !arrived(); ++attempt) {
            send();
            test::WaitFor(arrived, 200);
        }
        return arrived();
    }
    void ResetCounts() { resumed_ = connected_ = disconnected_ = 0; }

    QProcess busDaemon_;
    QString address_;
    std::unique_ptr<QDBusConnection> logind_;
    std::unique_ptr<QDBusConnection> client_;
    StandInManager manager_;
    StandInSession session_;
    StandInUser user_;
    std::unique_ptr<SessionEvents> events_;
    int resumed_ = 0;
    int connected_ = 0;
    int disconnected_ = 0;
};

TEST_F(SessionEventsTest, OnlyTheEndOfSleepIsAResume) {
    StartWatching();
    // Proves that the match rule is in place; from here on each signal is sent just once.
    ASSERT_TRUE(SendUntilHeard([&] { SendPrepareForSleep(false); }, [&] { return resumed_ > 0; }));
    ResetCounts();
    SendPrepareForSleep(true);
    SendPrepareForSleep(false);  // arrives after the first, so the first has been handled
    ASSERT_TRUE(test::WaitFor([&] { return resumed_ > 0; }));
    // Two signals were sent and one resume is counted, so going to sleep did not count.
    EXPECT_EQ(resumed_, 1);
    EXPECT_EQ(connected_ + disconnected_, 0);
}

TEST_F(SessionEventsTest, ActiveTurningFalseAndTrueIsConsoleDisconnectAndConnect) {
    StartWatching();
    EXPECT_EQ(events_->SessionPath(), kSessionPath);
    ASSERT_TRUE(SendUntilHeard([&] { SendActive(true); }, [&] { return connected_ > 0; }));
    ResetCounts();
    // Each of these three differs from a real change in one respect: the property, the interface
    // or the session path. If any were taken for a disconnect, disconnected_ would exceed 1 below.
    SendPropertiesChanged(kSessionPath, "org.freedesktop.login1.Session", {{"IdleHint", true}});
    SendPropertiesChanged(kSessionPath, "org.freedesktop.login1.Other", {{"Active", false}});
    SendPropertiesChanged("/org/freedesktop/login1/session/_8", "org.freedesktop.login1.Session",
                          {{"Active", false}});
    SendActive(false);
    ASSERT_TRUE(test::WaitFor([&] { return disconnected_ > 0; }));
    SendActive(true);
    ASSERT_TRUE(test::WaitFor([&] { return connected_ > 0; }));
    EXPECT_EQ(disconnected_, 1);
    EXPECT_EQ(connected_, 1);
    EXPECT_EQ(resumed_, 0);
}

TEST_F(SessionEventsTest, InvalidatedActiveIsReadFromTheSession) {
    StartWatching();
    ASSERT_TRUE(SendUntilHeard([&] { SendActive(true); }, [&] { return connected_ > 0; }));
    ResetCounts();
    // The signal below carries only the name Active and no value, so a disconnect can come only
    // from reading this property over the bus.
    session_.active = false;
    SendPropertiesChanged(kSessionPath, "org.freedesktop.login1.Session", {}, {"Active"});
    ASSERT_TRUE(test::WaitFor([&] { return disconnected_ > 0; }));
    EXPECT_EQ(connected_, 0);
}

TEST_F(SessionEventsTest, SessionFoundByIdWhenNotByProcess) {
    manager_.knowsPid = false;
    qputenv("XDG_SESSION_ID", "c3");
    StartWatching();
    // StartWatching has already waited for the path, so the variable can go before it affects
    // other tests.
    qunsetenv("XDG_SESSION_ID");
    EXPECT_EQ(events_->SessionPath(), kSessionPath);
}

// Started by the user's service manager: no session by process, none or a stale XDG_SESSION_ID.
TEST_F(SessionEventsTest, OutsideASessionTheUsersDisplaySessionIsWatched) {
    manager_.knowsPid = false;
    for (const char* sessionId : {"", "c99"}) {
        SCOPED_TRACE(sessionId);
        qputenv("XDG_SESSION_ID", sessionId);
        StartWatching();
        qunsetenv("XDG_SESSION_ID");
        EXPECT_EQ(events_->SessionPath(), kSessionPath);
        // The new watcher's match rules may not be in place yet, so the first signal of each round
        // is repeated.
        ASSERT_TRUE(SendUntilHeard([&] { SendActive(false); }, [&] { return disconnected_ > 0; }));
        ResetCounts();
        SendActive(true);
        ASSERT_TRUE(test::WaitFor([&] { return connected_ > 0; }));
        // Without this the next round would start with connected_ above zero, and its wait for a
        // connect would end at once.
        ResetCounts();
    }
}

TEST_F(SessionEventsTest, WithoutADisplaySessionNothingIsWatchedAndTheDebugOutputSaysSo) {
    manager_.knowsPid = false;
    // The first case gives a user whose Display path is "/", which must be taken as no session.
    // The second fails one step earlier, at GetUser, although the display path is a good one.
    struct Case {
        const char* name;
        bool knowsUser;
        QString displayPath;
    } cases[] = {{"no display session", true, "/"}, {"user unknown", false, kSessionPath}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager_.knowsUser = c.knowsUser;
        user_.display.path = QDBusObjectPath(c.displayPath);
        std::vector<std::string> lines;
        SetDebugSink([&](std::string_view line) { lines.emplace_back(line); });
        // Built directly because StartWatching waits for a session path, which must stay empty
        // here. The sink is set first so that no line is missed.
        events_ = std::make_unique<SessionEvents>(*client_);
        const bool said = test::WaitFor([&] {
            return std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
                return l.find("console changes not watched") != l.npos;
            });
        });
        // The sink holds a reference to lines, which ends with this round, so it must be removed
        // first.
        SetDebugSink({});
        EXPECT_TRUE(said);
        EXPECT_TRUE(events_->SessionPath().isEmpty());
    }
}

// What a test of a whole program does: point its system bus at the private one.
TEST_F(SessionEventsTest, SystemBusAddressFromTheEnvironmentIsUsed) {
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address_.toUtf8());
    SessionEvents events;
    // The address is needed only while the constructor connects.
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    EXPECT_TRUE(events.IsWatching());
    ASSERT_TRUE(test::WaitFor([&] { return !events.SessionPath().isEmpty(); }));
    EXPECT_EQ(events.SessionPath(), kSessionPath);
}

TEST(SessionEventsNoBusTest, WithoutABusItOnlyWritesADebugLine) {
    test::App();
    std::vector<std::string> lines;
    SetDebugSink([&](std::string_view line) { lines.emplace_back(line); });
    // Nothing listens at this path, so the connection handed over is not connected.
    SessionEvents events(QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "no-bus"));
    SetDebugSink({});
    QDBusConnection::disconnectFromBus("no-bus");
    EXPECT_FALSE(events.IsWatching());
    EXPECT_TRUE(events.SessionPath().isEmpty());
    // The sink was removed right after construction, so the one line must have been written by the
    // constructor itself.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no system bus"), std::string::npos);
}

}  // namespace
}  // namespace kestrava

#include "session_events_test.moc"
