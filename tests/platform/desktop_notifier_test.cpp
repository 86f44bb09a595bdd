// Desktop notifications reach the notification service of the session bus.
#include "platform/DesktopNotifier.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <vector>

#include "tests/platform/PlatformTestSupport.h"

namespace kestrava {
namespace {

// The notification service's side, as a desktop's notification daemon offers it.
class StandInNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    // Keeps the three texts the test compares; the other arguments of the call are dropped.
    struct Shown {
        QString app, summary, body;
    };
    std::vector<Shown> shown;

  public slots:
    // QtDBus finds the slot by its name and argument types, so this list has to match the
    // signature of the notification call. With another one the caller would get an error and
    // nothing would be recorded.
    uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int) {
        shown.push_back({app, summary, body});
        // Counted after the push, so the first id is 1; the notification protocol does not use 0
        // as an id.
        return static_cast<uint>(shown.size());
    }
};

TEST(DesktopNotifier, SendsTheNotificationToTheSessionsService) {
    test::App();
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
    QProcess bus;
    // A bus of the test's own keeps the notification away from the real desktop. With --nofork the
    // daemon stays the process that QProcess can kill, and --print-address writes the address that
    // is read below.
    bus.start(daemon, {"--session", "--nofork", "--print-address"});
    ASSERT_TRUE(bus.waitForStarted());
    ASSERT_TRUE(test::WaitFor([&] { return bus.canReadLine(); }));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    StandInNotifications service;
    {
        QDBusConnection server = QDBusConnection::connectToBus(address, "standin-notifications");
        // The object is there before the name is taken, so whoever finds the service can already
        // call it.
        ASSERT_TRUE(server.registerObject("/org/freedesktop/Notifications", &service,
                                          QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(server.registerService("org.freedesktop.Notifications"));
        DesktopNotifier notifier(QDBusConnection::connectToBus(address, "notifier-client"));
        ASSERT_TRUE(notifier.Notify("Kestrava", "Kestrava Monitor", "Die Tastatur konnte nicht aktualisiert werden"));
        // The slot runs in this thread's event loop, so the record may come after Notify has
        // returned and is waited for.
        EXPECT_TRUE(test::WaitFor([&] { return !service.shown.empty(); }));
    }
    // The block has ended and with it the connection copies in server and notifier; a connection
    // closes by name only once no copy is left.
    QDBusConnection::disconnectFromBus("notifier-client");
    QDBusConnection::disconnectFromBus("standin-notifications");
    bus.kill();
    bus.waitForFinished();
    ASSERT_EQ(service.shown.size(), 1u);
    EXPECT_EQ(service.shown[0].app, "Kestrava");
    EXPECT_EQ(service.shown[0].summary, "Kestrava Monitor");
    EXPECT_EQ(service.shown[0].body, "Die Tastatur konnte nicht aktualisiert werden");

    // Nothing listens at this path, so the connection never opens and Notify has to report the
    // failure by its result.
    DesktopNotifier nowhere(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"), "nowhere"));
    EXPECT_FALSE(nowhere.Notify("Kestrava", "a", "b")) << "no bus: nothing was shown";
    QDBusConnection::disconnectFromBus("nowhere");
}

}  // namespace
}  // namespace kestrava

#include "desktop_notifier_test.moc"
