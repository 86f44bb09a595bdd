/*
 * Looks up the program that owns the window in front on a private X server and checks its pid, its
 * executable, its Steam app and, under Wine, the Windows program. The fixture starts Xvfb, points
 * DISPLAY at it, which is how the look-up finds the server, and then starts a window manager. The
 * tests map a window over their own connection or start an X program. The window manager activates
 * windows in its own time, so each look-up is repeated until the expected window is in front. One
 * test does without a server and checks what happens when DISPLAY is not set.
 */
#include "platform/ForegroundProgram.h"

#include "platform/base/DebugOut.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tests/support/RunningProgram.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kestrava {
namespace {

// Restores DISPLAY when a test ends.
class DisplayVariable {
  public:
    // An unset DISPLAY and an empty one are not the same, so had_ is kept beside the text and
    // decides between setting and unsetting at the end.
    DisplayVariable() : had_(std::getenv("DISPLAY") != nullptr), saved_(had_ ? std::getenv("DISPLAY") : "") {}
    ~DisplayVariable() {
        if (had_)
            setenv("DISPLAY", saved_.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

  private:
    // Has to stay above saved_: members are initialised in the order they are declared, and the
    // initialiser of saved_ reads had_.
    bool had_;
    std::string saved_;
};

TEST(ForegroundProgramTest, NoDisplayGivesNothingAndOneDebugLine) {
    DisplayVariable restore;
    unsetenv("DISPLAY");
    std::vector<std::string> lines;
    SetDebugSink([&](std::string_view line) { lines.emplace_back(line); });
    ForegroundProgramInfo first = ForegroundProgram();
    ForegroundProgramInfo second = ForegroundProgram();
    SetDebugSink({});
    EXPECT_TRUE(first.path.isEmpty());
    EXPECT_TRUE(second.path.isEmpty());
    // Two look-ups fail but only one line is written, so a monitor that asks again and again does
    // not fill the log.
    EXPECT_EQ(lines.size(), 1u);
}

// A virtual X server with a window manager that keeps _NET_ACTIVE_WINDOW, windows made here (with
// or without _NET_WM_PID) and windows of other programs: xmessage, an Xt program that sets none.
class ForegroundUnderXvfbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::App();
        QString xvfb = QStandardPaths::findExecutable("Xvfb");
        QString wm = QStandardPaths::findExecutable("matchbox-window-manager");
        if (xvfb.isEmpty() || wm.isEmpty())
            GTEST_SKIP() << "Xvfb or matchbox-window-manager is not installed";
        // With -displayfd the server picks a free display number itself and writes it to standard
        // output once clients may connect. This avoids clashes with other servers, and a line "99"
        // gives the display ":99".
        server_.start(xvfb, {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
        ASSERT_TRUE(test::WaitFor([&] { return server_.canReadLine(); }));
        display_ = ":" + QString::fromUtf8(server_.readLine()).trimmed();
        // Set before the window manager starts, since that gets no display argument and inherits
        // this variable.
        setenv("DISPLAY", display_.toUtf8().constData(), 1);
        manager_.start(wm, {"-use_titlebar", "no"});
        ASSERT_TRUE(manager_.waitForStarted());
        // xcb_connect does not return null on failure, so the error has to be asked for. Even a
        // failed connection must be released, which TearDown does.
        connection_ = xcb_connect(display_.toUtf8().constData(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(connection_));
    }
    void TearDown() override {
        if (connection_) xcb_disconnect(connection_);
        for (QProcess* p : {&manager_, &server_, &owner_}) {
            p->kill();
            p->waitForFinished();
        }
    }

    // The 0 asks the server to create a name it does not know yet, so XCB_NONE comes back only
    // when the request fails. The reply is allocated by xcb and freed here.
    xcb_atom_t Atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
        xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        free(reply);
        return atom;
    }

    // An ordinary top-level window; pid 0 leaves out _NET_WM_PID.
    xcb_window_t MapWindowOf(uint32_t pid) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        xcb_window_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        // Set before the window is mapped, so whoever sees the window finds the property already
        // on it.
        if (pid != 0)
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, Atom("_NET_WM_PID"),
                                XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_map_window(connection_, window);
        // xcb collects requests in a buffer; without the flush the window might never reach the
        // server. It then lasts until the connection closes, as the server destroys a client's
        // windows with it.
        xcb_flush(connection_);
        return window;
    }

    QString display_;
    QProcess server_;
    QProcess manager_;
    QProcess owner_;
    xcb_connection_t* connection_ = nullptr;
    // Built with the fixture, before SetUp changes DISPLAY, and destroyed after TearDown, so the
    // old value is back for the next test.
    DisplayVariable restore_;
};

TEST_F(ForegroundUnderXvfbTest, FollowsTheActiveWindowToItsProcessImage) {
    QString xmessage = QStandardPaths::findExecutable("xmessage");
    if (xmessage.isEmpty()) GTEST_SKIP() << "xmessage (x11-utils) is not installed";
    owner_.start(xmessage, {"-display", display_, "Ready"});
    ASSERT_TRUE(owner_.waitForStarted());
    // The kernel names the real file behind a link, so the expected path is resolved as well.
    const QString ownerImage = QFileInfo(xmessage).canonicalFilePath();

    ASSERT_TRUE(test::WaitFor([&] { return ForegroundProgram().path == ownerImage; }))
        << ForegroundProgram().path.toStdString();
    ForegroundProgramInfo game = ForegroundProgram();
    EXPECT_EQ(game.pid, owner_.processId());
    EXPECT_EQ(game.baseName, QFileInfo(ownerImage).fileName());
    EXPECT_NE(game.window, 0u);

    // The new window has to take the front from xmessage, which is still running, so the answer
    // must change with the active window.
    MapWindowOf(static_cast<uint32_t>(getpid()));
    const QString ownImage = QFileInfo("/proc/self/exe").canonicalFilePath();
    ASSERT_TRUE(test::WaitFor([&] { return ForegroundProgram().path == ownImage; }));
    // The file name of this test program; it has to follow when the build target is renamed.
    EXPECT_EQ(ForegroundProgram().baseName, "platform_tests");
}

// A Windows game as Wine runs it: the window's process is the loader, and the look-up names the
// game by its Windows path and by its file in the prefix.
TEST_F(ForegroundUnderXvfbTest, WineGameWindowGivesTheWindowsProgramAndItsFile) {
    test::PrivateFolder folder("kestrava-wine");
    // The look-up gives paths with links resolved, so the expected ones must not start with a
    // temporary folder that is itself a link.
    const std::string root = std::filesystem::canonical(folder.Path()).string();
    std::filesystem::create_directories(root + "/prefix/dosdevices");
    std::filesystem::create_directories(root + "/prefix/drive_c/Games/Race");
    std::ofstream(root + "/prefix/drive_c/Games/Race/race.exe") << "MZ";
    // Relative to dosdevices, as Wine makes the link for drive C. The host path expected below
    // runs through drive_c, so the link has to be resolved.
    std::filesystem::create_directory_symlink("../drive_c", root + "/prefix/dosdevices/c:");
    const QString xmessage = QStandardPaths::findExecutable("xmessage");
    if (xmessage.isEmpty()) GTEST_SKIP() << "xmessage (x11-utils) is not installed";
    // A copy and not a link: the kernel would resolve a link to xmessage, and the process would
    // not look like a Wine loader.
    std::filesystem::copy_file(xmessage.toStdString(), root + "/wine64-preloader");
    // The Windows path stands as the first word and WINEPREFIX names the prefix. Together they
    // lead from C:\Games\Race\race.exe over dosdevices/c: to drive_c/Games/Race/race.exe.
    test::RunningProgram race(root + "/wine64-preloader", {"C:\\Games\\Race\\race.exe", "Racing"},
                              {"WINEPREFIX=" + root + "/prefix", "DISPLAY=" + display_.toStdString()});
    ASSERT_GT(race.Pid(), 0);

    ASSERT_TRUE(test::WaitFor([&] { return ForegroundProgram().pid == race.Pid(); }));
    const ForegroundProgramInfo game = ForegroundProgram();
    EXPECT_EQ(game.path.toStdString(), root + "/wine64-preloader");
    EXPECT_EQ(game.windowsPath, "C:\\Games\\Race\\race.exe");
    EXPECT_EQ(game.hostPath.toStdString(), root + "/prefix/drive_c/Games/Race/race.exe");
}

// The X server names the program that made a window, whatever the window says of itself: one
// without _NET_WM_PID, and one that claims another process.
TEST_F(ForegroundUnderXvfbTest, TheServerNamesTheWindowsMaker) {
    const QString ownImage = QFileInfo("/proc/self/exe").canonicalFilePath();
    QString sleep = QStandardPaths::findExecutable("sleep");
    owner_.start(sleep, {"60"});
    ASSERT_TRUE(owner_.waitForStarted());
    // 0 leaves the property off, and the other value names the sleep process, which is alive but
    // has no window. Both rounds must give this test's own pid.
    for (const uint32_t claimed : {0u, static_cast<uint32_t>(owner_.processId())}) {
        const xcb_window_t window = MapWindowOf(claimed);
        // Waits for the window and not for the pid: in the second round the first window would
        // already give the right pid, and the false claim would go untested.
        ASSERT_TRUE(test::WaitFor([&] { return ForegroundProgram().window == window; })) << claimed;
        const ForegroundProgramInfo front = ForegroundProgram();
        EXPECT_EQ(front.pid, getpid()) << "claimed " << claimed;
        EXPECT_EQ(front.path, ownImage) << "claimed " << claimed;
    }
}

// Steam marks its games' windows with STEAM_GAME; Steam's own interface (769) is no game.
TEST_F(ForegroundUnderXvfbTest, SteamGameOfTheWindowNamesTheApp) {
    const xcb_atom_t steamGame = Atom("STEAM_GAME");
    // An ordinary number comes back as it is, 769 becomes 0, and a marked value of 0 leaves the
    // property off, which has to give 0 as well.
    for (const auto& [marked, expected] : {std::pair<uint32_t, quint32>{4242, 4242}, {769, 0}, {0, 0}}) {
        const xcb_window_t window = MapWindowOf(static_cast<uint32_t>(getpid()));
        if (marked != 0)
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, steamGame, XCB_ATOM_CARDINAL, 32, 1,
                                &marked);
        // MapWindowOf has flushed already, before the mark was set, so the mark needs a flush of
        // its own ahead of the look-up.
        xcb_flush(connection_);
        ASSERT_TRUE(test::WaitFor([&] { return ForegroundProgram().window == window; })) << marked;
        EXPECT_EQ(ForegroundProgram().steamAppId, expected) << marked;
    }
}

}  // namespace
}  // namespace kestrava
