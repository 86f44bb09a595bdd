// The foreground watcher's work per one-second tick when the program in front is a Windows game
// run by Wine: reading its image, command line and environment from /proc, resolving its path
// through the prefix's drive links, and comparing it with four GameFiles.
#include "monitor/service/MonitorCore.h"
#include "monitor/service/SystemAdapters.h"
#include "platform/ForegroundProgram.h"
#include "tests/monitor/service/FakePorts.h"
#include "tests/support/RunningProgram.h"

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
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

}  // namespace

BENCHMARK_MAIN();
