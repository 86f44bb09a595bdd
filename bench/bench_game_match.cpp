// The foreground watcher's work per one-second tick when the program in front is a Windows game
// run by Wine: reading its image, command line and environment from /proc, resolving its path
// through the prefix's drive links, and comparing it with four GameFiles.
#include "monitor/service/MonitorCore.h"
#include "monitor/service/SystemAdapters.h"
#include "platform/ForegroundProgram.h"
#include "platform/ForegroundWatch.h"
#include "platform/base/SteamLibrary.h"
#include "platform/linux/GamescopeFocus.h"
#include "tests/monitor/service/FakePorts.h"
#include "tests/support/RunningProgram.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <xcb/xcb.h>

#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kestrava::ostrum::testing::SetGameFile;

// A prefix with a game in it, and a copy of sleep (or, with a window, of xmessage) that runs as
// Wine's preloader would: argv[0] is the game's Windows path, the environment as large as a Steam
// game's.
class WineGame {
  public:
    explicit WineGame(bool windowed = false) : root_(MakeFolder()) {
        fs::create_directories(root_ + "/prefix/dosdevices");
        fs::create_directories(root_ + "/prefix/drive_c/Games/Race");
        std::ofstream(root_ + "/prefix/drive_c/Games/Race/race.exe") << "MZ";
        fs::create_directory_symlink("../drive_c", root_ + "/prefix/dosdevices/c:");
        fs::create_directory_symlink("/", root_ + "/prefix/dosdevices/z:");
        fs::copy_file(windowed ? "/usr/bin/xmessage" : "/usr/bin/sleep", root_ + "/wine64-preloader");

        std::vector<std::string> env = {"HOME=/home/player", "WINEPREFIX=" + root_ + "/prefix"};
        for (int i = 0; i < 60; ++i)
            env.push_back("STEAM_RUNTIME_VARIABLE_" + std::to_string(i) + "=" + std::string(100, 'v'));
        if (windowed && std::getenv("DISPLAY")) env.push_back(std::string("DISPLAY=") + std::getenv("DISPLAY"));
        std::vector<std::string> arguments{"C:\\Games\\Race\\race.exe", "600"};
        if (windowed) arguments = {"C:\\Games\\Race\\race.exe", "-title", "Race", "Racing"};
        program_.emplace(root_ + "/wine64-preloader", arguments, env);
    }
    ~WineGame() {
        program_.reset();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    pid_t Pid() const { return program_->Pid(); }
    const std::string& Root() const { return root_; }

  private:
    static std::string MakeFolder() {
        char pattern[] = "/tmp/kestrava-bench-wine.XXXXXX";
        return fs::canonical(mkdtemp(pattern)).string();
    }

    std::string root_;
    std::optional<kestrava::test::RunningProgram> program_;
};

const WineGame& Game() {
    static const WineGame game;
    return game;
}

// /proc look-up of the process a compositor names: executable, command line, environment, drive links.
void BM_WineProgramOfPid(benchmark::State& state) {
    if (kestrava::ForegroundProgramOf(Game().Pid()).hostPath.isEmpty()) {
        state.SkipWithError("the Wine game was not recognised");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(kestrava::ForegroundProgramOf(Game().Pid()));
}
BENCHMARK(BM_WineProgramOfPid);

void BM_NativeProgramOfPid(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kestrava::ForegroundProgramOf(getpid()));
}
BENCHMARK(BM_NativeProgramOfPid);

// A whole tick of the watcher without the window system: the look-up above and the comparison
// with four GameFiles (a Unix path through a link, two Windows paths, a native game), none of
// which is the game in front, so every one is compared on every tick.
struct WineInFront : kestrava::ostrum::ForegroundSource {
    kestrava::ostrum::ForegroundPaths ForegroundProgramPaths() override {
        return kestrava::ostrum::PathsOf(kestrava::ForegroundProgramOf(Game().Pid()));
    }
    std::string ResolveLinks(const std::string& path) override {
        return kestrava::ostrum::ResolvedLinks(path);
    }
    uint32_t SteamAppIdOf(const std::string& gameFile) override {
        return kestrava::ostrum::SteamAppIdOfGameFile(gameFile);
    }
};

void BM_WatcherTickWithWineInFront(benchmark::State& state) {
    using namespace kestrava::ostrum::testing;
    Log log;
    FakeLink link{log};
    FakePeers peers{log};
    FakeSettings settings{log};
    FakeTray tray{log};
    WineInFront front;
    FakeShell shell{log};
    kestrava::ostrum::MonitorCore core{
        kestrava::ostrum::MonitorPorts{link, peers, settings, tray, front, shell, [](int) {}}};
    link.present = true;
    core.Settings().CurrentProfile = 0;
    const std::u16string root = fs::path(Game().Root()).u16string();
    SetGameFile(core.Settings().Profiles[0], u"/usr/games/nebula");
    SetGameFile(core.Settings().Profiles[1], root + u"/prefix/dosdevices/c:/Games/Other/other.exe");
    SetGameFile(core.Settings().Profiles[2], u"C:\\Games\\Other\\other.exe");
    SetGameFile(core.Settings().Profiles[3], u"D:\\Race\\race.exe");
    for (auto _ : state) core.ForegroundWatcher();
    if (!log.empty()) state.SkipWithError("a profile was switched");
}
BENCHMARK(BM_WatcherTickWithWineInFront);

// The same look-up as the X11 desktop makes it: the X server names the process behind the active
// window, the Wine game's own (an Xt program, so without _NET_WM_PID). Needs DISPLAY with a
// window manager that keeps _NET_ACTIVE_WINDOW.
void BM_X11ForegroundWithWineInFront(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY");
        return;
    }
    static const WineGame windowed(true);
    for (int i = 0; i < 500 && kestrava::ForegroundProgram().pid != windowed.Pid(); ++i) usleep(10000);
    if (kestrava::ForegroundProgram().hostPath.isEmpty())
        state.SkipWithError("the Wine game is not in front");
    for (auto _ : state) benchmark::DoNotOptimize(kestrava::ForegroundProgram());
}
BENCHMARK(BM_X11ForegroundWithWineInFront);

// A game Steam started through its launcher: a native program whose environment (as large as a
// Steam game's) carries SteamAppId. Every program in front now has its environment read.
void BM_SteamLauncherProgramOfPid(benchmark::State& state) {
    std::vector<std::string> env = {"HOME=/home/player", "SteamAppId=4242", "SteamGameId=4242"};
    for (int i = 0; i < 60; ++i)
        env.push_back("STEAM_RUNTIME_VARIABLE_" + std::to_string(i) + "=" + std::string(100, 'v'));
    kestrava::test::RunningProgram launcher("/usr/bin/sleep", {"launcher", "600"}, env);
    if (kestrava::ForegroundProgramOf(launcher.Pid()).steamAppId != 4242) {
        state.SkipWithError("the app id was not read");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(kestrava::ForegroundProgramOf(launcher.Pid()));
}
BENCHMARK(BM_SteamLauncherProgramOfPid);

// Once per settings load, per GameFile in a Steam library: its library's manifests read until one
// names its folder; here 200 manifests, the game's among the last.
void BM_SteamAppIdOfGameFile(benchmark::State& state) {
    char pattern[] = "/tmp/kestrava-bench-steam.XXXXXX";
    const std::string library = std::string(mkdtemp(pattern)) + "/steamapps";
    fs::create_directories(library + "/common/Race");
    for (int id = 1; id <= 200; ++id)
        std::ofstream(library + "/appmanifest_" + std::to_string(id) + ".acf")
            << "\"AppState\"\n{\n\t\"appid\"\t\t\"" << id << "\"\n\t\"name\"\t\t\"Game " << id
            << "\"\n\t\"installdir\"\t\t\"" << (id == 200 ? "Race" : "Game" + std::to_string(id))
            << "\"\n\t\"StateFlags\"\t\t\"4\"\n\t\"SizeOnDisk\"\t\t\"123456789\"\n}\n";
    const std::string gameFile = library + "/common/Race/race";
    if (kestrava::SteamAppIdOfGameFile(gameFile, {}) != 200) state.SkipWithError("the manifest was not found");
    for (auto _ : state) benchmark::DoNotOptimize(kestrava::SteamAppIdOfGameFile(gameFile, {}));
    fs::remove_all(fs::path(library).parent_path());
}
BENCHMARK(BM_SteamAppIdOfGameFile);

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "bench_game_match";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

// gamescope's display with the monitor's watch on it: the test's own connection sets the root
// properties as gamescope does; the focused window is one of this process. Needs DISPLAY (Xvfb).
class GamescopeStandIn {
  public:
    explicit GamescopeStandIn(const char* display) : connection_(xcb_connect(display, nullptr)) {
        App();
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        app_ = Atom(connection_, "GAMESCOPE_FOCUSED_APP");
        focusedWindow_ = Atom(connection_, "GAMESCOPE_FOCUSED_WINDOW");
        for (xcb_window_t& window : windows_) {
            window = xcb_generate_id(connection_);
            xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 10, 10, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        }
        Set(focusedWindow_, windows_[0]);
        Set(app_, 1);
        watch_ = std::make_unique<kestrava::ForegroundWatch>(
            kestrava::ForegroundBackend::Gamescope, std::make_unique<kestrava::GamescopeFocus>(display));
        QObject::connect(watch_.get(), &kestrava::ForegroundWatch::changed, [this] { ++changes_; });
    }
    ~GamescopeStandIn() {
        watch_.reset();
        xcb_disconnect(connection_);
    }
    void SetApp(uint32_t id) { Set(app_, id); }
    // Another game in front: its window, then its app, as gamescope sets them.
    void SetWindowAndApp(int window, uint32_t id) {
        Set(focusedWindow_, windows_[window]);
        Set(app_, id);
    }
    void WaitForChange(int before) {
        // Blocks until events come: the wait costs no CPU, so what is measured is the handling.
        while (changes_ == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    int Changes() const { return changes_; }
    kestrava::ForegroundWatch& Watch() { return *watch_; }

  private:
    void Set(xcb_atom_t property, uint32_t value) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, property, XCB_ATOM_CARDINAL, 32, 1, &value);
        xcb_flush(connection_);
    }
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_atom_t app_ = 0, focusedWindow_ = 0;
    xcb_window_t windows_[2] = {};
    std::unique_ptr<kestrava::ForegroundWatch> watch_;
    int changes_ = 0;
};

// A focus change as the monitor takes it: the event arrives, both properties are read, the X server
// names the focused window's process when the window changed too (argument 1), and the watcher's
// look-up reads that process. gamescope's own side, the property set, is outside the timing.
void BM_GamescopeFocusChange(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display) {
        state.SkipWithError("no DISPLAY");
        return;
    }
    GamescopeStandIn gamescope(display);
    uint32_t next = 4242;
    for (auto _ : state) {
        const int before = gamescope.Changes();
        state.PauseTiming();
        if (state.range(0) == 1) {
            gamescope.SetWindowAndApp(next == 4242 ? 1 : 0, next);
        } else {
            gamescope.SetApp(next);
        }
        state.ResumeTiming();
        next = next == 4242 ? 620 : 4242;
        gamescope.WaitForChange(before);
        benchmark::DoNotOptimize(gamescope.Watch().Current());
    }
    if (gamescope.Watch().Current().pid != getpid()) state.SkipWithError("the focused window's process was not named");
}
BENCHMARK(BM_GamescopeFocusChange)->Arg(0)->Arg(1)->ArgName("window_too");

// Between changes the one-second tick asks only what the last event told: no X round trip.
void BM_GamescopeTick(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display) {
        state.SkipWithError("no DISPLAY");
        return;
    }
    GamescopeStandIn gamescope(display);
    const int before = gamescope.Changes();
    gamescope.SetApp(4242);
    gamescope.WaitForChange(before);
    for (auto _ : state) benchmark::DoNotOptimize(gamescope.Watch().Current());
}
BENCHMARK(BM_GamescopeTick);

}  // namespace

BENCHMARK_MAIN();
