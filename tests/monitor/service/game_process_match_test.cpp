// Programs started here for real and seen through /proc as the monitor sees the program in front:
// one that presents itself as Wine does, one started through a link, one deleted while it runs.
#include <gtest/gtest.h>

#include "FakePorts.h"
#include "monitor/service/SystemAdapters.h"
#include "platform/base/SteamLibrary.h"
#include "tests/support/PrivateFolder.h"
#include "tests/support/RunningProgram.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace kestrava::ostrum::testing {
namespace {

namespace fs = std::filesystem;
using test::RunningProgram;

// Every program these tests start is a copy of this file, or a link to one, under the name a test
// needs. Its argument 60 keeps the process alive while the monitor looks at it.
constexpr char kSleep[] = "/usr/bin/sleep";

// The program in front is the process given, read as the running monitor reads it.
struct ProcessInFront : ForegroundSource {
    pid_t pid = 0;
    ForegroundPaths ForegroundProgramPaths() override { return PathsOf(ForegroundProgramOf(pid)); }
    std::string ResolveLinks(const std::string& path) override { return ResolvedLinks(path); }
    uint32_t SteamAppIdOf(const std::string& gameFile) override {
        return kestrava::SteamAppIdOfGameFile(gameFile, {});  // the GameFile's own library only
    }
};

// The monitor's core with the keyboard attached, profile 0 active and profile 2 bound to the game.
struct Monitor {
    // The log comes first because the fakes are built on it, and core comes last because its ports
    // refer to the members above. Members are built in declaration order, so moving one can hand
    // out a reference to something not built yet.
    Log log;
    FakeLink link{log};
    FakePeers peers{log};
    FakeSettings settings{log};
    FakeTray tray{log};
    ProcessInFront front;
    FakeShell shell{log};
    MonitorCore core{MonitorPorts{link, peers, settings, tray, front, shell, [](int) {}}};

    // Starting on profile 0 with only profile 2 bound means that a later CurrentProfile of 2 shows
    // the match, not the starting state.
    explicit Monitor(const std::string& gameFile) {
        link.present = true;
        core.Settings().CurrentProfile = 0;
        SetGameFile(core.Settings().Profiles[2], fs::path(gameFile).u16string());
    }
    // Runs one pass of the watcher with pid in front. CurrentProfile is not put back to 0 here, so
    // when one Monitor is asked about several processes, those that must not match have to come
    // before the one that must.
    bool SwitchesFor(pid_t pid) {
        front.pid = pid;
        core.ForegroundWatcher();
        return core.Settings().CurrentProfile == 2;
    }
};

class GameProcesses : public ::testing::Test {
  protected:
    // Builds a small Wine prefix around one game. GTEST_SKIP returns from SetUp and keeps the test
    // body from running, so no test goes on without the program to copy.
    void SetUp() override {
        if (!fs::exists(kSleep)) GTEST_SKIP() << kSleep << " is missing";
        // It has to be a copy: /proc/<pid>/exe gives the resolved file, so a link to sleep would
        // show up as sleep and not as Wine's loader.
        Copy(kSleep, "bin/wine64-preloader");
        fs::create_directories(At("prefix/dosdevices"));
        // The relative target is read from the folder holding the link, so C: still leads to
        // drive_c after the Proton tests rename the prefix. The link may be made before its target
        // exists.
        fs::create_directory_symlink("../drive_c", At("prefix/dosdevices/c:"));
        fs::create_directories(At("prefix/drive_c/Games/Race"));
        // This file is never run. It gives the Windows path a real file to lead to.
        std::ofstream(At("prefix/drive_c/Games/Race/race.exe")) << "MZ";
        // Gives the game a second Unix path: games/Race/race.exe and
        // prefix/drive_c/Games/Race/race.exe are the same file.
        fs::create_directory_symlink("prefix/drive_c/Games", At("games"));
    }

    std::string At(const std::string& relative) const { return root_ + "/" + relative; }
    void Copy(const fs::path& from, const std::string& to) const {
        fs::create_directories(fs::path(At(to)).parent_path());
        fs::copy_file(from, At(to), fs::copy_options::overwrite_existing);
    }
    // A program that looks as Wine running the Windows program does.
    RunningProgram Wine(const std::string& windowsProgram) const {
        return RunningProgram(At("bin/wine64-preloader"), {windowsProgram, "60"},
                              {"HOME=/nonexistent", "WINEPREFIX=" + At("prefix")});
    }

    test::PrivateFolder folder_{"kestrava-games"};
    // /proc reports paths with links resolved, so the root is made canonical to let paths built by
    // At compare equal even if the temporary folder lies behind a link. folder_ has to stay above,
    // since this initialiser reads its path.
    std::string root_ = fs::canonical(folder_.Path()).string();
};

TEST_F(GameProcesses, WindowsProgramUnderWineMatchesItsUnixAndItsWindowsPath) {
    RunningProgram race = Wine("C:\\Games\\Race\\race.exe");
    ASSERT_GT(race.Pid(), 0);
    // Four spellings of one file: the real Unix path, the path through the games link, the Windows
    // path, and the Windows path in other letter case. Each gets a new Monitor, so an earlier
    // switch to profile 2 cannot make a later spelling pass.
    for (const std::string& gameFile :
         {At("prefix/drive_c/Games/Race/race.exe"), At("games/Race/race.exe"),
          std::string("C:\\Games\\Race\\race.exe"), std::string("c:\\games\\race\\RACE.EXE")}) {
        Monitor monitor(gameFile);
        EXPECT_TRUE(monitor.SwitchesFor(race.Pid())) << gameFile;
    }
    // A neighbour in the same folder must not match, neither as a Unix nor as a Windows path. Nor
    // may bin/wine64, although the running loader's name begins with it.
    for (const std::string& gameFile : {At("prefix/drive_c/Games/Race/other.exe"),
                                        std::string("C:\\Games\\Race\\other.exe"), At("bin/wine64")}) {
        Monitor monitor(gameFile);
        EXPECT_FALSE(monitor.SwitchesFor(race.Pid())) << gameFile;
    }
}

TEST_F(GameProcesses, OtherProgramsDoNotMatchTheWineGame) {
    // Same loader and same prefix as the bound game, so only the program named in argv[0] tells
    // the two apart.
    RunningProgram other = Wine("C:\\Games\\Other\\other.exe");
    Copy(kSleep, "native/race.exe");
    // A native program with the game's file name and even its WINEPREFIX. It is no Wine loader and
    // lies in another folder, so neither the name nor the environment may be enough for a match.
    RunningProgram native(At("native/race.exe"), {"race.exe", "60"}, {"WINEPREFIX=" + At("prefix")});
    ASSERT_GT(other.Pid(), 0);
    ASSERT_GT(native.Pid(), 0);
    for (const std::string& gameFile :
         {At("prefix/drive_c/Games/Race/race.exe"), std::string("C:\\Games\\Race\\race.exe")}) {
        Monitor monitor(gameFile);
        EXPECT_FALSE(monitor.SwitchesFor(other.Pid())) << gameFile;
        EXPECT_FALSE(monitor.SwitchesFor(native.Pid())) << gameFile;
    }
}

// Proton runs a Steam game from the Linux library through drive Z:, with the prefix in the
// game's compatdata folder.
TEST_F(GameProcesses, ProtonGameMatchesItsLibraryFileAndAProfileBoundOnWindows) {
    // The prefix from SetUp becomes the pfx folder below the compatdata folder, where Proton keeps
    // it.
    fs::create_directories(At("compat/620"));
    fs::rename(At("prefix"), At("compat/620/pfx"));
    fs::create_directory_symlink("/", At("compat/620/pfx/dosdevices/z:"));
    fs::create_directories(At("library/steamapps/common/Race"));
    std::ofstream(At("library/steamapps/common/Race/race.exe")) << "MZ";
    fs::create_directory_symlink("library", At("steam"));
    // Spells the path as Proton passes it, through the steam link. With a root of /tmp/x it
    // becomes Z:\tmp\x\steam\steamapps\common\Race\race.exe, so reaching the library file takes
    // both drive Z: and the link.
    std::string windowsPath = "Z:" + At("steam/steamapps/common/Race/race.exe");
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    // No WINEPREFIX is passed here: the prefix has to be found as pfx below
    // STEAM_COMPAT_DATA_PATH.
    RunningProgram race(At("bin/wine64-preloader"), {windowsPath, "60"},
                        {"STEAM_COMPAT_DATA_PATH=" + At("compat/620")});
    ASSERT_GT(race.Pid(), 0);
    // The C: path exists nowhere in this test. It shares only the part from steamapps on with the
    // running game, and that has to be enough for a profile bound on another system.
    for (const std::string& gameFile :
         {At("library/steamapps/common/Race/race.exe"), At("steam/steamapps/common/Race/race.exe"),
          std::string("C:\\Program Files (x86)\\Steam\\steamapps\\common\\Race\\race.exe")}) {
        Monitor monitor(gameFile);
        EXPECT_TRUE(monitor.SwitchesFor(race.Pid())) << gameFile;
    }
    // This race.exe exists too, but on the prefix's own C: drive. The same file name outside the
    // Steam library must not match.
    Monitor other(At("compat/620/pfx/drive_c/Games/Race/race.exe"));
    EXPECT_FALSE(other.SwitchesFor(race.Pid()));
}

TEST_F(GameProcesses, WindowsProgramInTheCompatDataPrefix) {
    fs::create_directories(At("compat/620"));
    fs::rename(At("prefix"), At("compat/620/pfx"));
    // Here the game lies on C: inside the prefix, so C:\Games\Race\race.exe has to lead through
    // compat/620/pfx/dosdevices/c: to drive_c/Games/Race/race.exe.
    RunningProgram race(At("bin/wine64-preloader"), {"C:\\Games\\Race\\race.exe", "60"},
                        {"STEAM_COMPAT_DATA_PATH=" + At("compat/620")});
    ASSERT_GT(race.Pid(), 0);
    Monitor monitor(At("compat/620/pfx/drive_c/Games/Race/race.exe"));
    EXPECT_TRUE(monitor.SwitchesFor(race.Pid()));
}

// Steam starts a game's launcher, which shows the window; the profile names the game's own
// program. Steam's app id in the environment ties them, for a game in Flatpak Steam's library too.
TEST_F(GameProcesses, LauncherSteamStartedMatchesTheGameOfItsAppId) {
    for (const std::string steam : {"Steam", ".var/app/com.valvesoftware.Steam/.local/share/Steam"}) {
        const std::string library = steam + "/steamapps";
        // The bound program is bin/race while the running one is launcher in the folder above, so
        // comparing paths cannot make them match.
        fs::create_directories(At(library + "/common/Race/bin"));
        std::ofstream(At(library + "/common/Race/bin/race")) << "ELF";
        // The manifest ties the folder common/Race to app id 4242, the id the launcher carries in
        // its environment.
        std::ofstream(At(library + "/appmanifest_4242.acf")) << "\"AppState\"\n{\n\t\"appid\"\t\"4242\"\n"
                                                                 "\t\"installdir\"\t\"Race\"\n}\n";
        Copy(kSleep, library + "/common/Race/launcher");
        RunningProgram launcher(At(library + "/common/Race/launcher"), {"launcher", "60"},
                                {"SteamAppId=4242", "SteamGameId=4242"});
        // The same executable with another app id, so a match by folder alone would show up as a
        // wrong switch.
        RunningProgram other(At(library + "/common/Race/launcher"), {"launcher", "60"}, {"SteamAppId=4243"});
        ASSERT_GT(launcher.Pid(), 0);
        ASSERT_GT(other.Pid(), 0);
        Monitor monitor(At(library + "/common/Race/bin/race"));
        // Asked before the launcher, because a switch to profile 2 would stay and make this check
        // fail.
        EXPECT_FALSE(monitor.SwitchesFor(other.Pid())) << steam;
        EXPECT_TRUE(monitor.SwitchesFor(launcher.Pid())) << steam;
    }
}

TEST_F(GameProcesses, ProgramStartedThroughALinkMatchesBothNames) {
    Copy(kSleep, "lib/nebula/nebula");
    fs::create_directories(At("usr-games"));
    // The target is relative to usr-games. The kernel reports the running file as
    // lib/nebula/nebula and argv[0] is only the bare name, so the bound path usr-games/nebula
    // agrees with it only once its link is resolved.
    fs::create_symlink("../lib/nebula/nebula", At("usr-games/nebula"));
    RunningProgram nebula(At("usr-games/nebula"), {"nebula", "60"}, {});
    ASSERT_GT(nebula.Pid(), 0);
    for (const std::string& gameFile : {At("usr-games/nebula"), At("lib/nebula/nebula")}) {
        Monitor monitor(gameFile);
        EXPECT_TRUE(monitor.SwitchesFor(nebula.Pid())) << gameFile;
    }
}

TEST_F(GameProcesses, ProgramDeletedOrReplacedWhileRunningStillMatchesItsPath) {
    Copy(kSleep, "opt/nebula");
    RunningProgram nebula(At("opt/nebula"), {"nebula", "60"}, {});
    ASSERT_GT(nebula.Pid(), 0);
    // Linux keeps the process running and adds " (deleted)" to the target of /proc/<pid>/exe, so
    // the path read there no longer equals the bound one as it stands.
    fs::remove(At("opt/nebula"));
    Monitor deleted(At("opt/nebula"));
    EXPECT_TRUE(deleted.SwitchesFor(nebula.Pid()));

    // The process still runs the old file, so its exe link stays marked as deleted although the
    // path exists again.
    Copy(kSleep, "opt/nebula");  // an update put a new file in its place
    Monitor replaced(At("opt/nebula"));
    EXPECT_TRUE(replaced.SwitchesFor(nebula.Pid()));
}

TEST_F(GameProcesses, ProgramThatHasEndedIsNoGameInFront) {
    RunningProgram race = Wine("C:\\Games\\Race\\race.exe");
    // Kept so that the monitor can be asked about the process after it has ended.
    const pid_t pid = race.Pid();
    race.End();
    Monitor monitor("C:\\Games\\Race\\race.exe");
    EXPECT_FALSE(monitor.SwitchesFor(pid));
    // Not only does the profile stay: no fake recorded a call, so nothing went to the keyboard or
    // the settings.
    EXPECT_TRUE(monitor.log.empty());
}

}  // namespace
}  // namespace kestrava::ostrum::testing
