#include "platform/ForegroundWatch.h"

#include "platform/linux/HyprlandFocus.h"
#include "platform/linux/SwayFocus.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tests/support/SwaySession.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace kestrava {
namespace {

TEST(ForegroundBackendChoice, FollowsTheSession) {
    struct Case {
        SessionSignals session;
        ForegroundBackend expected;
    } cases[] = {
        {{"x11", "", "KDE", "", ""}, ForegroundBackend::X11},
        {{"", "", "", "", ""}, ForegroundBackend::X11},
        {{"tty", "", "sway", "/run/user/1000/sway-ipc.sock", ""}, ForegroundBackend::X11},
        {{"wayland", "wayland-1", "sway", "/run/user/1000/sway-ipc.sock", ""}, ForegroundBackend::Sway},
        {{"", "wayland-1", "", "/run/user/1000/sway-ipc.sock", ""}, ForegroundBackend::Sway},
        {{"wayland", "wayland-1", "Hyprland", "", "abc_123"}, ForegroundBackend::Hyprland},
        {{"wayland", "wayland-1", "KDE", "", ""}, ForegroundBackend::KWin},
        {{"Wayland", "wayland-0", "kde", "", ""}, ForegroundBackend::KWin},
        {{"wayland", "wayland-0", "ubuntu:GNOME", "", ""}, ForegroundBackend::GnomeShell},
        {{"wayland", "wayland-0", "GNOME-Classic:GNOME", "", ""}, ForegroundBackend::GnomeShell},
        {{"wayland", "wayland-0", "GNOMEish", "", ""}, ForegroundBackend::X11},
        {{"wayland", "wayland-0", "river", "", ""}, ForegroundBackend::X11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseForegroundBackend(c.session), c.expected)
            << c.session.sessionType << " / " << c.session.currentDesktop;
}

TEST(SwayTree, FocusedNodeAnywhereInTheTree) {
    struct Case {
        const char* tree;
        qint64 pid;
    } cases[] = {
        {R"({"focused":false,"nodes":[{"focused":false,"nodes":[{"focused":true,"pid":42}]}]})", 42},
        {R"({"nodes":[{"nodes":[{"focused":false,"pid":7}],"floating_nodes":[{"focused":true,"pid":9}]}]})",
         9},
        {R"({"nodes":[{"focused":true,"type":"workspace","nodes":[{"focused":false,"pid":7}]}]})", 0},
        {R"({"nodes":[{"focused":false,"pid":7}]})", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FocusedPidInTree(QJsonDocument::fromJson(c.tree).object()), c.pid) << c.tree;
}

QString ImageOf(qint64 pid) {
    return QFileInfo(QString("/proc/%1/exe").arg(pid)).canonicalFilePath();
}

// Hyprland's two sockets: events written by the test, each request answered with the window set now.
class HyprlandStandIn : public ::testing::Test {
  protected:
    void SetUp() override {
        test::App();
        ASSERT_TRUE(folder_.isValid());
        ASSERT_TRUE(events_.listen(folder_.path() + "/.socket2.sock"));
        ASSERT_TRUE(requests_.listen(folder_.path() + "/.socket.sock"));
        QObject::connect(&requests_, &QLocalServer::newConnection, [this] {
            QLocalSocket* client = requests_.nextPendingConnection();
            QObject::connect(client, &QLocalSocket::readyRead, client, [this, client] {
                lastRequest_ = client->readAll();
                client->write(activeWindow_);
                client->disconnectFromServer();
            });
        });
    }
    void StartWatching() {
        watch_ = std::make_unique<ForegroundWatch>(ForegroundBackend::Hyprland,
                                                   std::make_unique<HyprlandFocus>(folder_.path()));
        QObject::connect(watch_.get(), &ForegroundWatch::changed, [this] { ++changes_; });
        ASSERT_TRUE(events_.waitForNewConnection(5000));
        eventClient_ = events_.nextPendingConnection();
    }
    void Activate(const QByteArray& answer) {
        activeWindow_ = answer;
        eventClient_->write("openwindow>>80a1,1,foot,foot\nactivewindow>>foot,~\nactivewindowv2>>80a1\n");
        eventClient_->flush();
    }

    QTemporaryDir folder_;
    QLocalServer events_;
    QLocalServer requests_;
    QLocalSocket* eventClient_ = nullptr;
    QByteArray activeWindow_ = "{}";
    QByteArray lastRequest_;
    std::unique_ptr<ForegroundWatch> watch_;
    int changes_ = 0;
};

TEST_F(HyprlandStandIn, FollowsActiveWindowEventsToTheProcessImage) {
    QProcess game;
    game.start(QStandardPaths::findExecutable("sleep"), {"60"});
    ASSERT_TRUE(game.waitForStarted());
    activeWindow_ = QString(R"({"address":"0x1","pid":%1,"class":"test"})").arg(getpid()).toUtf8();
    StartWatching();

    ASSERT_TRUE(test::WaitFor([&] { return watch_->Current().pid == getpid(); }));
    EXPECT_EQ(lastRequest_, "j/activewindow");
    EXPECT_EQ(watch_->Current().path, ImageOf(getpid()));

    Activate(QString(R"({"address":"0x80a1","pid":%1,"class":"game"})").arg(game.processId()).toUtf8());
    ASSERT_TRUE(test::WaitFor([&] { return watch_->Current().pid == game.processId(); }));
    EXPECT_EQ(watch_->Current().path, ImageOf(game.processId()));

    Activate("{}");  // the last window closed
    ASSERT_TRUE(test::WaitFor([&] { return watch_->Current().pid == 0; }));
    EXPECT_TRUE(watch_->Answering());
    EXPECT_TRUE(watch_->Current().path.isEmpty());
    game.kill();
    game.waitForFinished();
}

TEST_F(HyprlandStandIn, CompositorGoneMeansNoProgramAndNoBusyLoop) {
    activeWindow_ = QString(R"({"pid":%1})").arg(getpid()).toUtf8();
    StartWatching();
    ASSERT_TRUE(test::WaitFor([&] { return watch_->Answering(); }));
    const int before = changes_;

    qunsetenv("DISPLAY");  // nothing to fall back to
    eventClient_->abort();
    events_.close();
    requests_.close();
    ASSERT_TRUE(test::WaitFor([&] { return !watch_->Answering(); }));
    EXPECT_EQ(watch_->Current().pid, 0);
    test::WaitFor([] { return false; }, 1500);
    EXPECT_EQ(changes_, before + 1);
}

// sway itself, headless, with foot as the Wayland client, run as nobody when the tests run as root.
TEST(SwayHeadless, FollowsTheFocusBetweenNativeWaylandWindows) {
    test::App();
    if (const QString missing = testing::SwaySession::Missing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    bool ranAsNobody = false;
    const bool passed = testing::SwaySession::RunAsNobody(
        "SwayHeadless.FollowsTheFocusBetweenNativeWaylandWindows", &ranAsNobody);
    if (ranAsNobody) {
        EXPECT_TRUE(passed) << "the run as nobody failed";
        return;
    }
    qunsetenv("DISPLAY");
    QTemporaryDir runtime;
    testing::SwaySession sway;
    ASSERT_TRUE(sway.Start(runtime.path()));
    ForegroundWatch watch(ForegroundBackend::Sway, std::make_unique<SwayFocus>(sway.Socket()));
    int changes = 0;
    QObject::connect(&watch, &ForegroundWatch::changed, [&] { ++changes; });
    ASSERT_TRUE(test::WaitFor([&] { return watch.Answering(); }));
    EXPECT_EQ(watch.Current().pid, 0) << "an empty workspace has no program in front";

    QProcess& first = sway.StartFoot();
    ASSERT_TRUE(test::WaitFor([&] { return watch.Current().pid == first.processId(); }));
    EXPECT_EQ(watch.Current().path, QFileInfo(QStandardPaths::findExecutable("foot")).canonicalFilePath());
    QProcess& second = sway.StartFoot();
    ASSERT_TRUE(test::WaitFor([&] { return watch.Current().pid == second.processId(); }));
    ASSERT_TRUE(sway.Focus(first.processId()));
    ASSERT_TRUE(test::WaitFor([&] { return watch.Current().pid == first.processId(); }));
    // What kestrava-doctor sees in this session.
    const ForegroundProbe probe =
        ProbeForeground({"wayland", "wayland-1", "sway", sway.Socket().toStdString(), ""}, 5000);
    EXPECT_EQ(probe.backend, ForegroundBackend::Sway);
    EXPECT_TRUE(probe.desktopReady);
    EXPECT_EQ(probe.front.pid, first.processId());

    first.kill();  // its window closes and the focus goes to the other one
    ASSERT_TRUE(test::WaitFor([&] { return watch.Current().pid == second.processId(); }));

    sway.Stop();
    ASSERT_TRUE(test::WaitFor([&] { return !watch.Answering(); }));
    EXPECT_EQ(watch.Current().pid, 0);
    const int afterLoss = changes;
    test::WaitFor([] { return false; }, 1500);
    EXPECT_EQ(changes, afterLoss);
}

}  // namespace
}  // namespace kestrava
