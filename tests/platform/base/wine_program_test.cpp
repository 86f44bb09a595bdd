/*
 * Checks, on plain strings, how what Linux tells of a process becomes the Windows program that
 * Wine runs in it. The functions under test take off the mark of a deleted executable, know a Wine
 * loader by its path, pick the Windows path out of a command line, find the Wine prefix in an
 * environment and split a drive path. The tables are parameterised suites, where each row is a
 * struct and the suite's single body calls the function once for it. Command lines and
 * environments keep the kernel's layout, in which a NUL ends every entry, so text without a last
 * NUL stands for a read that was cut short.
 */
#include "platform/base/WineProgram.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrava {
namespace {

using namespace std::string_literals;  // "…"s keeps the NULs of command lines and environments

// Linux puts " (deleted)" behind the target of /proc/PID/exe once the file is unlinked, as when a
// running game is updated. A folder may hold the same text in its name, so a mark in the middle
// has to stay.
TEST(WineProgram, DeletedMarkIsTakenOffTheEndOnly) {
    EXPECT_EQ(WithoutDeletedMark("/opt/race/race (deleted)"), "/opt/race/race");
    EXPECT_EQ(WithoutDeletedMark("/opt/race/race"), "/opt/race/race");
    EXPECT_EQ(WithoutDeletedMark("/opt/race (deleted)/race"), "/opt/race (deleted)/race");
    EXPECT_EQ(WithoutDeletedMark(" (deleted)"), " (deleted)");  // nothing would be left
}

struct LoaderCase {
    const char* executable;
    bool wine;
};
class WineLoaders : public ::testing::TestWithParam<LoaderCase> {};
TEST_P(WineLoaders, KnownByTheFileName) {
    // The path is streamed into the message because the generated test names hold just the row's
    // index.
    EXPECT_EQ(IsWineLoader(GetParam().executable), GetParam().wine) << GetParam().executable;
}
// The last part of the path has to match as a whole: wineserver and winery begin with wine but are
// no loaders, and a folder called wine64 does not make the race file inside it one. A name without
// a slash counts as the file name itself.
INSTANTIATE_TEST_SUITE_P(
    Table, WineLoaders,
    ::testing::Values(LoaderCase{"/usr/lib/wine/wine64", true}, LoaderCase{"/usr/lib/wine/wine", true},
                      LoaderCase{"/usr/lib/wine/wine64-preloader", true},
                      LoaderCase{"/opt/wine-stable/bin/wine-preloader", true},
                      LoaderCase{"/home/u/.steam/steam/steamapps/common/Proton 8.0/dist/bin/wine64-preloader",
                                 true},
                      LoaderCase{"/home/u/.local/share/Steam/compatibilitytools.d/GE-Proton9/files/lib/wine/"
                                 "x86_64-unix/wine",
                                 true},
                      LoaderCase{"/usr/bin/wineserver", false}, LoaderCase{"/usr/bin/wine64-stable", false},
                      LoaderCase{"/usr/lib/wine/wine64/race", false}, LoaderCase{"/opt/games/winery", false},
                      LoaderCase{"wine64", true}, LoaderCase{"", false}));

struct CommandLineCase {
    // A std::string, because a C string would end at the first NUL and lose the later arguments.
    std::string commandLine;
    const char* windowsPath;
};
class WindowsPrograms : public ::testing::TestWithParam<CommandLineCase> {};
TEST_P(WindowsPrograms, FirstWordWhenItIsADrivePath) {
    EXPECT_EQ(WindowsProgramOf(GetParam().commandLine), GetParam().windowsPath);
}
INSTANTIATE_TEST_SUITE_P(
    Table, WindowsPrograms,
    ::testing::Values(CommandLineCase{"C:\\Games\\Race\\race.exe\0-windowed\0"s, "C:\\Games\\Race\\race.exe"},
                      CommandLineCase{"C:\\Program Files\\Race\\race.exe\0"s,
                                      "C:\\Program Files\\Race\\race.exe"},
                      CommandLineCase{"z:\\home\\u\\race.exe\0"s, "z:\\home\\u\\race.exe"},
                      CommandLineCase{"C:/Games/Race/race.exe\0"s, "C:\\Games\\Race\\race.exe"},
                      CommandLineCase{"\\\\?\\C:\\Games\\race.exe\0"s, "C:\\Games\\race.exe"},
                      CommandLineCase{"\\??\\D:\\race.exe\0"s, "D:\\race.exe"},
                      CommandLineCase{"race.exe\0C:\\Games\\race.exe\0"s, ""},  // no folder: not told
                      CommandLineCase{"start.exe\0/exec\0C:\\Games\\race.exe\0"s, ""},
                      CommandLineCase{"\\\\server\\share\\race.exe\0"s, ""},
                      CommandLineCase{"/usr/lib/wine/wine64\0"s, ""}, CommandLineCase{"C:race.exe\0"s, ""},
                      CommandLineCase{"1:\\race.exe\0"s, ""},
                      CommandLineCase{"C:\\Games\\race.exe"s, ""},  // cut before its end
                      CommandLineCase{""s, ""}));

struct PrefixCase {
    std::string environment;
    // False when the environment was cut short; an entry that was not found is then unknown and
    // not absent.
    bool complete;
    std::optional<std::string> prefix;
};
class WinePrefixes : public ::testing::TestWithParam<PrefixCase> {};
TEST_P(WinePrefixes, FromTheProcessEnvironment) {
    EXPECT_EQ(WinePrefixOf(GetParam().environment, GetParam().complete, "/home/monitor"), GetParam().prefix);
}
// WINEPREFIX wins wherever it stands, then STEAM_COMPAT_DATA_PATH with /pfx added, then HOME with
// /.wine, and last the home passed by the caller. An empty value counts as unset, and slashes at
// the end go before anything is added, so 620/ gives 620/pfx and HOME=/ gives /.wine. A cut
// environment still answers when WINEPREFIX itself was read to its NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, WinePrefixes,
    ::testing::Values(
        PrefixCase{"HOME=/home/u\0WINEPREFIX=/home/u/Games/race\0"s, true, "/home/u/Games/race"},
        PrefixCase{"WINEPREFIX=/home/u/Games/race//\0"s, true, "/home/u/Games/race"},
        PrefixCase{"WINEPREFIX=/srv/pfx\0STEAM_COMPAT_DATA_PATH=/srv/compat/620\0"s, true, "/srv/pfx"},
        PrefixCase{"STEAM_COMPAT_DATA_PATH=/srv/compat/620\0WINEPREFIX=/srv/pfx\0"s, true, "/srv/pfx"},
        PrefixCase{"STEAM_COMPAT_DATA_PATH=/home/u/.steam/steam/steamapps/compatdata/620/\0"s, true,
                   "/home/u/.steam/steam/steamapps/compatdata/620/pfx"},
        PrefixCase{"HOME=/home/u\0PATH=/usr/bin\0"s, true, "/home/u/.wine"},
        PrefixCase{"PATH=/usr/bin\0"s, true, "/home/monitor/.wine"},  // HOME unset: ours
        PrefixCase{"WINEPREFIX=\0HOME=/home/u\0"s, true, "/home/u/.wine"},
        PrefixCase{"HOME=\0"s, true, "/home/monitor/.wine"},
        PrefixCase{"WINEPREFIX=relative/pfx\0HOME=/home/u\0"s, true, std::nullopt},     // Wine refuses it too
        PrefixCase{"HOME=/home/u\0WINEPREFIX=/home/u/Games/ra"s, false, std::nullopt},  // cut in the entry
        PrefixCase{"HOME=/home/u\0PATH=/usr/bin\0"s, false, std::nullopt},  // the rest may name a prefix
        PrefixCase{"WINEPREFIX=/srv/pfx\0PATH=/usr/b"s, false, "/srv/pfx"},
        PrefixCase{"NOTWINEPREFIX=/srv/x\0WINEPREFIXES=/srv/y\0HOME=/home/u\0"s, true, "/home/u/.wine"},
        PrefixCase{"garbage without equals\0HOME=/\0"s, true, "/.wine"},
        PrefixCase{""s, true, "/home/monitor/.wine"}));

// With neither HOME nor a home of its own, the answer has to be empty and not /.wine in the root
// folder.
TEST(WineProgram, MonitorWithoutAHomeKnowsNoDefaultPrefix) {
    EXPECT_EQ(WinePrefixOf("PATH=/usr/bin\0"s, true, ""), std::nullopt);
}

struct DriveCase {
    const char* windowsPath;
    std::optional<DrivePath> split;
};
class DrivePaths : public ::testing::TestWithParam<DriveCase> {};
TEST_P(DrivePaths, SplitIntoTheDosdevicesEntryAndTheRest) {
    const std::optional<DrivePath> split = SplitDrivePath(GetParam().windowsPath);
    // An ASSERT, because the lines below read both optionals and may do so only when both hold a
    // value.
    ASSERT_EQ(split.has_value(), GetParam().split.has_value());
    if (!split) return;
    EXPECT_EQ(split->device, GetParam().split->device);
    EXPECT_EQ(split->rest, GetParam().split->rest);
}
INSTANTIATE_TEST_SUITE_P(
    Table, DrivePaths,
    ::testing::Values(DriveCase{"C:\\Games\\Race\\race.exe", DrivePath{"c:", "Games/Race/race.exe"}},
                      DriveCase{"Z:\\home\\u\\race.exe", DrivePath{"z:", "home/u/race.exe"}},
                      DriveCase{"d:\\\\race.exe", DrivePath{"d:", "race.exe"}},
                      DriveCase{"C:\\", DrivePath{"c:", ""}}, DriveCase{"C:race.exe", std::nullopt},
                      DriveCase{"\\Games\\race.exe", std::nullopt}, DriveCase{"", std::nullopt}));

}  // namespace
}  // namespace kestrava
