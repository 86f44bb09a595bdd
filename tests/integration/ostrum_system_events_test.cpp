// The monitor following the desktop: the foreground game under Xvfb and resume from sleep sent
// by a stand-in login manager on a private bus.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include "OstrumHarness.h"
#include "settings/SettingsFiles.h"

namespace kestrava::ostrum::integration {
namespace {

// Drives the monitor with two desktop events: a bound game's window appearing on a private X
// server, and the login manager's signal that sleep is over. Each fixture starts its server after
// the harness's SetUp, reads the address the server prints and puts it into env_ before the test
// starts the monitor. The tests then read the result from the configurator's messages, the
// keyboard's state, the debug output and the saved settings.
class OstrumUnderXvfb : public OstrumHarness {
  protected:
    void SetUp() override {
        OstrumHarness::SetUp();
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        const QString wm = QStandardPaths::findExecutable("matchbox-window-manager");
        if (xvfb.isEmpty() || wm.isEmpty())
            GTEST_SKIP() << "Xvfb or matchbox-window-manager is not installed";
        QProcess& server = Start(xvfb, {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
        ASSERT_TRUE(WaitFor([&] { return server.canReadLine(); }));
        // With -displayfd 1 the server picks a free display itself and prints its number once it
        // is ready: a line "7" becomes ":7".
        const QString display = ":" + QString::fromUtf8(server.readLine()).trimmed();
        env_.insert("DISPLAY", display);
        setenv("DISPLAY", display.toLocal8Bit().constData(), 1);
        Start(wm, {"-use_titlebar", "no"});
        connection_ = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        // xcb_connect returns an object even when it fails, so the error has to be asked for
        // separately.
        ASSERT_FALSE(xcb_connection_has_error(connection_));
    }
    void TearDown() override {
        // TearDown also runs after a skip in SetUp, when connection_ is still null.
        if (connection_) xcb_disconnect(connection_);
        OstrumHarness::TearDown();
    }

    // Reads the keyboard's own counter. A key that is not there counts as 0, the default of Qt's
    // JSON conversions.
    int SelectProfileCommands() {
        return KeyboardState().value("commands").toObject().value("SelectProfile").toInt();
    }

    xcb_connection_t* connection_ = nullptr;
};

TEST_F(OstrumUnderXvfb, GameComingToTheFrontSwitchesTheProfileOnce) {
    // The game makes its own window, as games do: xmessage, which puts no _NET_WM_PID on it.
    const QString xmessage = QStandardPaths::findExecutable("xmessage");
    if (xmessage.isEmpty()) GTEST_SKIP() << "xmessage (x11-utils) is not installed";
    const std::u16string gamePath = QFileInfo(xmessage).canonicalFilePath().toStdU16String();

    alignas(8) SettingsRecord record{};
    SetAllProfileDefaults(record);
    record.CurrentProfile = 0;
    std::copy(gamePath.begin(), gamePath.end(), record.Profiles[1].GameFile);
    const std::string folder = config_.toStdString() + "/Kestrava/";
    ASSERT_TRUE(CreateSettingsFolders(folder));
    ASSERT_TRUE(SaveAllSettings(record, folder));

    StartKeyboard();
    StartConfiguratorStandIn();
    StartMonitor();
    SettleAfterStart();
    // Taken after the start has settled, so selections made while starting are not counted against
    // the game.
    const int selectsBefore = SelectProfileCommands();

    Start(xmessage, {"Game"});
    ASSERT_TRUE(ConfiguratorHears("1224 1 20"));
    EXPECT_TRUE(ConfigHolds("CurrentProfile", "1"));
    EXPECT_EQ(KeyboardState().value("active_profile").toInt(), 1);

    // Three more ticks of timer 2 with the game still in front change nothing.
    WaitFor([] { return false; }, 3500);
    EXPECT_EQ(ConfiguratorReceived().count("1224 1 20"), 1);
    EXPECT_EQ(SelectProfileCommands() - selectsBefore, 1);
}

// A private bus on which this test plays systemd-logind.
class OstrumWithLoginManager : public OstrumHarness {
  protected:
    void SetUp() override {
        OstrumHarness::SetUp();
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
        // The session configuration lets an ordinary user own the login1 name.
        // DBUS_SYSTEM_BUS_ADDRESS below then makes this bus the system bus for programs started
        // with env_.
        QProcess& bus = Start(daemon, {"--session", "--nofork", "--print-address"});
        ASSERT_TRUE(WaitFor([&] { return bus.canReadLine(); }));
        const QString address = QString::fromUtf8(bus.readLine()).trimmed();
        env_.insert("DBUS_SYSTEM_BUS_ADDRESS", address);
        logind_ =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "stand-in-logind"));
        ASSERT_TRUE(logind_->isConnected());
        // The object is registered before the name is claimed, so a client that sees the name
        // finds the path in place.
        ASSERT_TRUE(logind_->registerObject("/org/freedesktop/login1", &manager_));
        ASSERT_TRUE(logind_->registerService("org.freedesktop.login1"));
    }
    void TearDown() override {
        // Qt keeps the connection open while a handle refers to it, so the handle goes first and
        // the disconnect by name can close it.
        logind_.reset();
        QDBusConnection::disconnectFromBus("stand-in-logind");
        OstrumHarness::TearDown();
    }

    void SendWakeUp() {
        QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/login1",
                                                         "org.freedesktop.login1.Manager", "PrepareForSleep");
        // PrepareForSleep carries true before the sleep and false after it.
        signal << false;
        logind_->send(signal);
    }

    QObject manager_;
    std::unique_ptr<QDBusConnection> logind_;
};

TEST_F(OstrumWithLoginManager, ResumeRunsDiscoveryAndAttachesAgain) {
    StartKeyboard();
    StartMonitor();
    SettleAfterStart();
    const int linkStarts = LinkStarts();
    // The line must be absent now, or finding it later would not prove that the resume ran the
    // discovery.
    ASSERT_FALSE(MonitorDebug().contains("CreateFile hHidHandle successful"));

    // The monitor's match rule reaches the bus in its own time: repeat until it is heard.
    for (int attempt = 0; attempt < 50 && !MonitorDebug().contains("System resumed automatically");
         ++attempt) {
        // At most 50 signals, 200 ms apart, so about ten seconds in all.
        SendWakeUp();
        WaitFor([&] { return MonitorDebug().contains("System resumed automatically"); }, 200);
    }
    ASSERT_TRUE(MonitorWrites("System resumed automatically PBT_APMRESUMEAUTOMATIC.\n"));
    EXPECT_TRUE(MonitorWrites("CreateFile hHidHandle successful"));  // DiscoverKeyboard found it
    // More than one signal may have been heard, so the test asks for more link starts and not for
    // exactly one more.
    EXPECT_TRUE(WaitFor([&] { return LinkStarts() > linkStarts; }));
    EXPECT_EQ(ConfigValue("KeyboardPlugIn"), "1");
}

}  // namespace
}  // namespace kestrava::ostrum::integration
