/*
 * Checks which program ForegroundWatch reports as being in front under each kind of Linux session.
 * The tables at the start need no compositor. The Hyprland fixture plays the compositor over two
 * local sockets, the gamescope fixture sets root window properties on an Xvfb server, and the sway
 * test runs sway itself. In these tests a focus change is made on the compositor's side, then
 * test::WaitFor waits until Current(), Answering() or the count of changed signals shows it. The
 * fixtures share that count and the watch between their helpers, and usually bring the server side
 * up before the watch.
 */
#include "platform/ForegroundWatch.h"

#include "platform/base/SteamLibrary.h"
#include "platform/linux/GamescopeFocus.h"
#include "platform/linux/HyprlandFocus.h"
#include "platform/linux/SwayFocus.h"
#include "platform/linux/UnixStream.h"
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

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstring>
#include <memory>

namespace kestrava {
namespace {

// Gamescope wins over the session type and over another desktop in the list, as in
// "KDE:gamescope". Otherwise a session typed x11 or tty gives X11 even with a sway socket set,
// while an empty type with a Wayland display counts as Wayland. Desktop names match without regard
// to case but only as a whole entry between colons: "ubuntu:GNOME" is GNOME, "GNOMEish" is not and
// falls to X11.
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
        {{"x11", "", "gamescope", "", ""}, ForegroundBackend::Gamescope},
        {{"wayland", "gamescope-0", "gamescope", "", ""}, ForegroundBackend::Gamescope},
        {{"wayland", "wayland-1", "KDE:gamescope", "", ""}, ForegroundBackend::Gamescope},
        {{"x11", "", "gamescopey", "", ""}, ForegroundBackend::X11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseForegroundBackend(c.session), c.expected)
            << c.session.sessionType << " / " << c.session.currentDesktop;
}

// The search has to go through both nodes and floating_nodes at any depth. A focused workspace has
// no pid of its own, so it gives 0 and not the 7 of its unfocused child.
TEST(SwayTree, FocusedNodeAnywhereInTheTree) {
    struct Case {
        const char* tree;
        // 0 means that no program has the focus.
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

// Resolves the link the kernel keeps to the program file. canonicalFilePath gives an empty string
// for a missing file, so the process must still be alive when this is called.
QString ImageOf(qint64 pid) {
    return QFileInfo(QString("/proc/%1/exe").arg(pid)).canonicalFilePath();
}

// Hyprland's two sockets: events written by the test, each request answered with the window set now.
class HyprlandStandIn : public ::testing::Test {
  protected:
    void SetUp() override {
        test::App();
        ASSERT_TRUE(folder_.isValid());
        // Connected before Listen opens the socket, so even the first request finds its handler.
        QObject::connect(&requests_, &QLocalServer::newConnection, [this] {
            QLocalSocket* client = requests_.nextPendingConnection();
            QObject::connect(client, &QLocalSocket::readyRead, client, [this, client] {
                lastRequest_ = client->readAll();
                // The flag is read for each request, so a test can switch between endless and
                // normal answers while the watch is running.
                if (endless_) {
                    AnswerWithoutEnd(client);
                    return;
                }
                client->write(activeWindow_);
                // Closes only after the pending bytes are written, and the close marks the end of
                // the answer. Each request therefore has a connection of its own.
                client->disconnectFromServer();
            });
        });
    }
    void Listen(const QString& folder) {
        ASSERT_TRUE(events_.listen(folder + "/.socket2.sock"));
        ASSERT_TRUE(requests_.listen(folder + "/.socket.sock"));
    }
    // Listens first, so the sockets are already there when the watch is built.
    // SocketsMadeAfterTheMonitorStartedAreFollowed does these steps in the other order on purpose.
    void StartWatching() {
        Listen(folder_.path());
        Watch(folder_.path());
        AcceptEventClient(5000);
    }
    void Watch(const QString& socketFolder) {
        watch_ = std::make_unique<ForegroundWatch>(ForegroundBackend::Hyprland,
                                                   std::make_unique<HyprlandFocus>(socketFolder));
        // Connected after the constructor has run, so a change signalled during construction is
        // not in changes_.
        QObject::connect(watch_.get(), &ForegroundWatch::changed, [this] { ++changes_; });
    }
    // With the event loop running: the monitor's side connects from it.
    void AcceptEventClient(int limitMs) {
        ASSERT_TRUE(test::WaitFor([&] { return events_.hasPendingConnections(); }, limitMs));
        eventClient_ = events_.nextPendingConnection();
    }
    // Writes on and on, up to a bound only so that a monitor without its own cannot take the
    // test machine's memory; never closes.
    void AnswerWithoutEnd(QLocalSocket* client) {
        // One MiB of opening brackets: JSON that stays incomplete however much of it is read.
        const QByteArray piece(1 << 20, '[');
        // Shared because the lambda is copied into the connection and runs long after this
        // function has returned.
        auto sent = std::make_shared<qint64>(0);
        auto more = [client, piece, sent] {
            // A new piece is queued only while less than one piece is waiting, so the queue stays
            // below 2 MiB. After 96 pieces, 96 MiB, the writing stops but the connection stays
            // open.
            if (*sent < (qint64(96) << 20) && client->bytesToWrite() < piece.size())
                *sent += client->write(piece);
        };
        QObject::connect(client, &QLocalSocket::bytesWritten, client, more);
        // This side does not close an endless answer, so a disconnect means that the monitor hung
        // up.
        QObject::connect(client, &QLocalSocket::disconnected, client, [this] { endlessCutOff_ = true; });
        // The first write starts the chain; after that each bytesWritten signal asks for more.
        more();
    }
    void Activate(const QByteArray& answer) {
        // Set before the event goes out, because the event makes the monitor ask and the answer is
        // taken from here at that moment.
        activeWindow_ = answer;
        // One focus change arrives as several lines in a single write, so the monitor has to split
        // them and pick out those that matter.
        eventClient_->write("openwindow>>80a1,1,foot,foot\nactivewindow>>foot,~\nactivewindowv2>>80a1\n");
        eventClient_->flush();
    }

    QTemporaryDir folder_;
    QLocalServer events_;
    QLocalServer requests_;
    // Owned by events_, as its pending connections are its children; not deleted here.
    QLocalSocket* eventClient_ = nullptr;
    // An empty object is the answer when no window is active.
    QByteArray activeWindow_ = "{}";
    QByteArray lastRequest_;
    bool endless_ = false;
    bool endlessCutOff_ = false;
    // Declared after the folder and the servers, so it is destroyed before them and its sockets
    // still have their other end.
    std::unique_ptr<ForegroundWatch> watch_;
    int changes_ = 0;
};

TEST_F(HyprlandStandIn, FollowsActiveWindowEventsToTheProcessImage) {
    // A second live process with a different program file, so that a change of front program shows
    // in both pid and path.
    QProcess game;
    game.start(QStandardPaths::findExecutable("sleep"), {"60"});
    ASSERT_TRUE(game.waitForStarted());
    activeWindow_ = QString(R"({"address":"0x1","pid":%1,"class":"test"})").arg(getpid()).toUtf8();
    StartWatching();

    // No event has been written yet, so the monitor must have asked once by itself after starting.
    ASSERT_TRUE(test::WaitFor([&] { return watch_->Current().pid == getpid(); }));
    EXPECT_EQ(lastRequest_, "j/activewindow");
    EXPECT_EQ(watch_->Current().path, ImageOf(getpid()));

    Activate(QString(R"({"address":"0x80a1","pid":%1,"class":"game"})").arg(game.processId()).toUtf8());
    ASSERT_TRUE(test::WaitFor([&] { return watch_->Current().pid == game.processId(); }));
    EXPECT_EQ(watch_->Current().path, ImageOf(game.processId()));

    Activate("{}");  // the last window closed
    ASSERT_TRUE(test::WaitFor([&] { return watch_->Current().pid == 0; }));
    // An empty desktop is still an answer: pid 0 with Answering() true, unlike a lost compositor.
    EXPECT_TRUE(watch_->Answering());
    EXPECT_TRUE(watch_->Current().path.isEmpty());
    game.kill();
    game.waitForFinished();
}

TEST_F(HyprlandStandIn, CompositorGoneMeansNoProgramAndNoBusyLoop) {
    activeWindow_ = QString(R"({"pid":%1})").arg(getpid()).toUtf8();
    StartWatching();
    ASSERT_TRUE(test::WaitFor([&] { return watch_->Answering(); }));
    // Taken once the watch answers, so that only changes caused by the loss are counted below.
    const int before = changes_;

    qunsetenv("DISPLAY");  // nothing to fall back to
    // The event connection and both listening sockets go, so attempts to connect again fail as
    // well.
    eventClient_->abort();
    events_.close();
    requests_.close();
    ASSERT_TRUE(test::WaitFor([&] { return !watch_->Answering(); }));
    EXPECT_EQ(watch_->Current().pid, 0);
    // The condition never holds, so this just runs the event loop for 1.5 seconds and gives
    // repeated attempts time to signal a change.
    test::WaitFor([] { return false; }, 1500);
    // Losing the compositor is one change; failed attempts to reach it again must not add more.
    EXPECT_EQ(changes_, before + 1);
}

// The folder is the runtime folder, "/hypr/" and the signature. The signature must be a single
// folder name: an empty one, "..", or one with a slash gives an empty result, so it cannot lead
// out of the hypr folder.
TEST(HyprlandSockets, OnlyInTheUsersOwnRuntimeFolder) {
    const struct {
        const char *runtime, *signature, *expected;
    } cases[] = {
        {"/run/user/5", "abc_123", "/run/user/5/hypr/abc_123"},  // also before Hyprland made it
        {"", "abc_123", ""},                                     // never /tmp/hypr, open to all users
        {"/run/user/5", "", ""},
        {"/run/user/5", "../../tmp/x", ""},
        {"/run/user/5", "a/b", ""},
        {"/run/user/5", "..", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HyprlandSocketFolder(c.runtime, c.signature), QString(c.expected)) << c.signature;
}

TEST_F(HyprlandStandIn, SocketsMadeAfterTheMonitorStartedAreFollowed) {
    activeWindow_ = QString(R"({"pid":%1})").arg(getpid()).toUtf8();
    // The folder does not exist yet; the path is handed over all the same, and the watch has to
    // keep trying it.
    Watch(HyprlandSocketFolder(folder_.path(), "late_1"));
    EXPECT_FALSE(watch_->Answering());
    ASSERT_TRUE(QDir().mkpath(folder_.path() + "/hypr/late_1"));
    Listen(folder_.path() + "/hypr/late_1");
    // Allows 20 seconds instead of 5, because the connection depends on a later attempt and not on
    // the one made at the start.
    AcceptEventClient(20000);
    ASSERT_TRUE(test::WaitFor([&] { return watch_->Current().pid == getpid(); }));
}

TEST_F(HyprlandStandIn, AnAnswerWithoutEndIsCutOffAndLaterAnswersCount) {
    // Set before the watch starts, so that its very first request meets the endless answer.
    endless_ = true;
    StartWatching();
    ASSERT_TRUE(test::WaitFor([&] { return endlessCutOff_; })) << "the monitor reads on without a bound";
    // An answer that was cut off does not count as one.
    EXPECT_FALSE(watch_->Answering());

    // Cleared before the event, so the request it causes gets a complete answer. The event
    // connection must have outlived the cut-off for this to work.
    endless_ = false;
    Activate(QString(R"({"pid":%1})").arg(getpid()).toUtf8());
    ASSERT_TRUE(test::WaitFor([&] { return watch_->Current().pid == getpid(); }));
}

// A compositor's socket is trusted only when this user's own process serves it.
TEST(UnixStreamPeer, ASocketServedByAnotherUserIsNotUsed) {
    test::App();
    if (getuid() != 0) GTEST_SKIP() << "serving a socket as another user needs root (uid 65534)";
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    // The temporary folder belongs to root alone; the child needs write permission to create its
    // socket there after it has changed user.
    ASSERT_EQ(chmod(shared.path().toLocal8Bit().constData(), 0777), 0);
    const std::string path = (shared.path() + "/.socket2.sock").toStdString();
    // The child reports through this pipe whether it is serving, so the parent does not connect
    // too early.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size());
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        // The group ids change first, because after setresuid the process may no longer change
        // them. bind and listen come last, so both the socket file and the peer credentials the
        // kernel records belong to the other user.
        const bool serving = setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 65534) == 0 &&
                             bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                             listen(fd, 4) == 0;
        const char answer = serving ? '1' : '0';
        // _exit leaves at once, without running the exit handlers copied from the test process.
        if (write(ready[1], &answer, 1) != 1 || !serving) _exit(1);
        // Keeps the socket served until the parent kills this process.
        for (;;) pause();
    }
    // With the parent's write end closed, a child that dies early makes the read below return 0
    // instead of waiting forever.
    close(ready[1]);
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    close(ready[0]);
    UnixStream stream;
    const bool connected = answer == '1' && stream.Connect(QString::fromStdString(path));
    // The child is killed and reaped before the checks, since a failed ASSERT leaves the function
    // and would leave it running.
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    // Checked first: without a served socket, connected would be false for the wrong reason.
    ASSERT_EQ(answer, '1') << "the other user could not serve the socket";
    EXPECT_FALSE(connected);
}

// sway itself, headless, with foot as the Wayland client, run as nobody when the tests run as root.
TEST(SwayHeadless, FollowsTheFocusBetweenNativeWaylandWindows) {
    test::App();
    if (const QString missing = testing::SwaySession::Missing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    bool ranAsNobody = false;
    // The string must stay equal to this test's suite and name, as it selects the test to run
    // again as nobody.
    const bool passed = testing::SwaySession::RunAsNobody(
        "SwayHeadless.FollowsTheFocusBetweenNativeWaylandWindows", &ranAsNobody);
    // The test body already ran in the other process; its result is taken over here and the rest
    // is skipped.
    if (ranAsNobody) {
        EXPECT_TRUE(passed) << "the run as nobody failed";
        return;
    }
    // Leaves no X display to fall back to once sway is gone.
    qunsetenv("DISPLAY");
    QTemporaryDir runtime;
    testing::SwaySession sway;
    ASSERT_TRUE(sway.Start(runtime.path()));
    ForegroundWatch watch(ForegroundBackend::Sway, std::make_unique<SwayFocus>(sway.Socket()));
    int changes = 0;
    QObject::connect(&watch, &ForegroundWatch::changed, [&] { ++changes; });
    ASSERT_TRUE(test::WaitFor([&] { return watch.Answering(); }));
    EXPECT_EQ(watch.Current().pid, 0) << "an empty workspace has no program in front";

    // This reference is used after the second StartFoot, so the session must keep its processes at
    // fixed addresses.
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
    // The probe works from the session values alone and has to agree with the running watch.
    EXPECT_EQ(probe.backend, ForegroundBackend::Sway);
    EXPECT_TRUE(probe.desktopReady);
    EXPECT_EQ(probe.front.pid, first.processId());

    first.kill();  // its window closes and the focus goes to the other one
    ASSERT_TRUE(test::WaitFor([&] { return watch.Current().pid == second.processId(); }));

    sway.Stop();
    ASSERT_TRUE(test::WaitFor([&] { return !watch.Answering(); }));
    EXPECT_EQ(watch.Current().pid, 0);
    // Read after the loss was noticed, so the quiet period below must add nothing to it.
    const int afterLoss = changes;
    test::WaitFor([] { return false; }, 1500);
    EXPECT_EQ(changes, afterLoss);
}

}  // namespace
}  // namespace kestrava

namespace kestrava {
namespace {

// gamescope's X display stood in for by Xvfb: the test sets the root properties gamescope sets.
class GamescopeStandIn : public ::testing::Test {
  protected:
    void SetUp() override {
        test::App();
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
        // With -displayfd the server picks a free display number itself and writes it to its
        // standard output once it is ready, so parallel runs do not clash.
        server_.start(xvfb, {"-displayfd", "1", "-screen", "0", "320x200x24", "-nolisten", "tcp"});
        ASSERT_TRUE(test::WaitFor([&] { return server_.canReadLine(); }));
        // The line holds only the number: "7" and a line end become ":7".
        display_ = ":" + QString::fromUtf8(server_.readLine()).trimmed();
        connection_ = xcb_connect(display_.toUtf8().constData(), nullptr);
        // xcb_connect returns an object even when it fails, so the error is asked for separately
        // and TearDown still has to release it.
        ASSERT_FALSE(xcb_connection_has_error(connection_));
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    void TearDown() override {
        // The watch goes first, while its display still exists; the server is stopped last.
        // TearDown also runs after a skipped SetUp, when connection_ is still null.
        watch_.reset();
        if (connection_) xcb_disconnect(connection_);
        server_.kill();
        server_.waitForFinished();
    }
    xcb_atom_t Atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply->atom;
        free(reply);
        return atom;
    }
    // Writes one 32-bit value and replaces the old one, so setting the same number twice still
    // sends a property event.
    void SetRoot(const char* property, uint32_t value) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, Atom(property), XCB_ATOM_CARDINAL, 32, 1,
                            &value);
        // xcb only buffers requests; without the flush the server might not see the change while
        // the test waits.
        xcb_flush(connection_);
    }
    // A window of this test process, as a game's would be.
    xcb_window_t OwnWindow() {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const xcb_window_t window = xcb_generate_id(connection_);
        // The window is never shown and gets no property that names its process, so a pid can only
        // come from the connection that owns it. It lives as long as connection_.
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_flush(connection_);
        return window;
    }
    void Watch() {
        watch_ = std::make_unique<ForegroundWatch>(ForegroundBackend::Gamescope,
                                                   std::make_unique<GamescopeFocus>(display_));
        QObject::connect(watch_.get(), &ForegroundWatch::changed, [this] { ++changes_; });
    }

    QProcess server_;
    QString display_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    std::unique_ptr<ForegroundWatch> watch_;
    int changes_ = 0;
};

TEST_F(GamescopeStandIn, FollowsTheFocusedAppOneAnswerPerChange) {
    Watch();
    EXPECT_FALSE(watch_->Answering());  // no gamescope property yet: X11 answers
    SetRoot("GAMESCOPE_FOCUSED_APP", 4242);
    ASSERT_TRUE(test::WaitFor([&] { return watch_->Answering(); }));
    EXPECT_EQ(watch_->Current().steamAppId, 4242u);
    EXPECT_EQ(changes_, 1);

    // The same app again, then another: only the change is told.
    SetRoot("GAMESCOPE_FOCUSED_APP", 4242);
    SetRoot("GAMESCOPE_FOCUSED_APP", 620);
    ASSERT_TRUE(test::WaitFor([&] { return watch_->Current().steamAppId == 620; }));
    // The repeated 4242 added nothing: 1 for the first app and 1 for 620.
    EXPECT_EQ(changes_, 2);

    // The game's window names its process, so a game bound by its program matches too.
    const xcb_window_t window = OwnWindow();
    SetRoot("GAMESCOPE_FOCUSED_WINDOW", window);
    ASSERT_TRUE(test::WaitFor([&] { return watch_->Current().pid == getpid(); }));
    // The window adds the pid to the answer and leaves the app id in place.
    EXPECT_EQ(watch_->Current().steamAppId, 620u);
    EXPECT_EQ(changes_, 3);

    // Steam's own interface is no game, whatever window it shows.
    SetRoot("GAMESCOPE_FOCUSED_APP", kSteamOwnInterfaceAppId);
    // Waits for the count because Answering() is already true and could not show that the change
    // has arrived.
    ASSERT_TRUE(test::WaitFor([&] { return changes_ == 4; }));
    EXPECT_TRUE(watch_->Answering());
    EXPECT_EQ(watch_->Current().steamAppId, 0u);
    // The window property still names this process, so the pid has to be dropped together with the
    // app id.
    EXPECT_EQ(watch_->Current().pid, 0);
}

TEST_F(GamescopeStandIn, PropertiesSetBeforeTheMonitorStartedAreTaken) {
    SetRoot("GAMESCOPE_FOCUSED_APP", 4242);
    Watch();
    // Checked without waiting: properties that are already set must be read before the constructor
    // returns.
    EXPECT_TRUE(watch_->Answering());
    EXPECT_EQ(watch_->Current().steamAppId, 4242u);
}

TEST_F(GamescopeStandIn, DisplayGoneMeansNoAnswer) {
    SetRoot("GAMESCOPE_FOCUSED_APP", 4242);
    Watch();
    ASSERT_TRUE(watch_->Answering());
    server_.kill();
    server_.waitForFinished();
    ASSERT_TRUE(test::WaitFor([&] { return !watch_->Answering(); }));
    // The app was read before Watch connected the signal, so the loss is the only change counted.
    EXPECT_EQ(changes_, 1);
}

}  // namespace
}  // namespace kestrava
