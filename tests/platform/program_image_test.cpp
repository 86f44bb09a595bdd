/*
 * Checks how a program's executable, Windows path and host path are read from a process's exe
 * link, command line and environment, using a made-up proc folder. Each table case builds a fresh
 * FakeProc, writes process 4242 with Process, reads it back with Read and compares the three
 * paths. Expand runs on the texts written and on the texts expected, so both sides name the same
 * temporary folder. The last test covers process ids that have no entries.
 */
#include "platform/ProgramImage.h"

#include "tests/support/PrivateFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace kestrava {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A folder laid out like /proc beside a Wine prefix, a Proton prefix and a native game. In the
// texts of the cases "{root}" stands for the folder, "{winroot}" for it written the Windows way.
class FakeProc {
  public:
    // The root is made canonical because expected host paths have their links resolved; a
    // temporary folder that is itself reached through a link would otherwise never compare equal.
    FakeProc() : root_(fs::canonical(folder_.Path()).string()) {
        for (const char* prefix : {"prefix", "compat/620/pfx"}) {
            const fs::path base = folder_ / prefix;
            fs::create_directories(base / "dosdevices");
            fs::create_directories(base / "drive_c/Games/Race");
            std::ofstream(base / "drive_c/Games/Race/race.exe") << "MZ";
            // The target is relative to dosdevices, so c: leads to the drive_c of the same prefix.
            fs::create_directory_symlink("../drive_c", base / "dosdevices/c:");
            // With z: on the file system root, Z:\a\b names the host path /a/b, which lets a case
            // reach files outside the prefix.
            fs::create_directory_symlink("/", base / "dosdevices/z:");
        }
        fs::create_directories(folder_ / "native");
        std::ofstream(folder_ / "native/race.exe") << "MZ";
        fs::create_directory_symlink("native", folder_ / "linked");
        fs::create_directories(folder_ / "home");
        fs::create_directory_symlink("../prefix", folder_ / "home/.wine");
    }

    // With a root of /tmp/k, "{root}/prefix" becomes "/tmp/k/prefix" and "Z:{winroot}\linked"
    // becomes "Z:\tmp\k\linked". The braces belong to the marks, so "{root}" is not found inside
    // "{winroot}". Each search starts over from the front and ends because the values do not
    // contain the marks.
    std::string Expand(std::string text) const {
        std::string winRoot = root_;
        std::replace(winRoot.begin(), winRoot.end(), '/', '\\');
        for (const auto& [mark, value] :
             {std::pair<std::string, std::string>{"{root}", root_}, {"{winroot}", winRoot}})
            for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
                text.replace(at, mark.size(), value);
        return text;
    }
    // Process 4242 with the given entries; an entry left out cannot be read.
    void Process(const std::string& exe, const std::optional<std::string>& commandLine,
                 const std::optional<std::string>& environment) const {
        const fs::path process = folder_ / "proc/4242";
        fs::create_directories(process);
        // The link may point at nothing, as /opt/race/race usually does; only its text matters.
        // Creating it a second time throws, so call Process once for each FakeProc.
        fs::create_symlink(Expand(exe), process / "exe");
        if (commandLine) std::ofstream(process / "cmdline", std::ios::binary) << Expand(*commandLine);
        if (environment) std::ofstream(process / "environ", std::ios::binary) << Expand(*environment);
    }
    ProgramImage Read(long long pid = 4242) const { return ReadProgramImage(root_ + "/proc", pid); }

  private:
    test::PrivateFolder folder_{"kestrava-proc"};
    std::string root_;
};

constexpr char kWine[] = "/usr/lib/wine/wine64-preloader";

// One process and what must be read from it. The optional texts are entries that may be left out;
// an empty windowsPath or hostPath means that path must not be found.
struct ImageCase {
    const char* what;
    std::string exe;
    std::optional<std::string> commandLine, environment;
    std::string executable, windowsPath, hostPath;
    // Makes gtest print the case's name when a case fails, in place of the raw bytes of the
    // struct.
    friend void PrintTo(const ImageCase& c, std::ostream* out) { *out << c.what; }
};

class ProgramImages : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ProgramImages, ReadFromTheProcessEntries) {
    const ImageCase& c = GetParam();
    FakeProc proc;
    proc.Process(c.exe, c.commandLine, c.environment);
    const ProgramImage image = proc.Read();
    EXPECT_EQ(image.executable, proc.Expand(c.executable)) << c.what;
    EXPECT_EQ(image.windowsPath, proc.Expand(c.windowsPath)) << c.what;
    EXPECT_EQ(image.hostPath, proc.Expand(c.hostPath)) << c.what;
}

// The s suffix keeps the zero bytes that separate and end the entries; a plain literal would stop
// at the first one. In the case on drive Z, {root}/linked/race.exe must come out as
// {root}/native/race.exe, with the link resolved. In the letter case one, GAMES/RACE/RACE.EXE does
// not exist on a case-sensitive file system, so the prefix is resolved and the rest stays as
// written. The two long environments differ only in whether WINEPREFIX stands before or after the
// padding.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgramImages,
    ::testing::Values(
        ImageCase{"native", "/opt/race/race", "C:\\Games\\Race\\race.exe\0"s, "WINEPREFIX={root}/prefix\0"s,
                  "/opt/race/race", "", ""},
        ImageCase{"native, replaced while running", "/opt/race/race (deleted)", std::nullopt, std::nullopt,
                  "/opt/race/race", "", ""},
        ImageCase{"Wine", kWine, "C:\\Games\\Race\\race.exe\0-fullscreen\0"s,
                  "HOME=/nowhere\0WINEPREFIX={root}/prefix/\0"s, kWine, "C:\\Games\\Race\\race.exe",
                  "{root}/prefix/drive_c/Games/Race/race.exe"},
        ImageCase{"Wine, the path in other letter case", kWine, "c:\\GAMES\\RACE\\RACE.EXE\0"s,
                  "WINEPREFIX={root}/prefix\0"s, kWine, "c:\\GAMES\\RACE\\RACE.EXE",
                  "{root}/prefix/drive_c/GAMES/RACE/RACE.EXE"},
        ImageCase{"Wine in the default prefix, reached through a link", kWine, "C:\\Games\\Race\\race.exe\0"s,
                  "HOME={root}/home\0"s, kWine, "C:\\Games\\Race\\race.exe",
                  "{root}/prefix/drive_c/Games/Race/race.exe"},
        ImageCase{"Wine, a program on drive Z reached through a link", kWine,
                  "Z:{winroot}\\linked\\race.exe\0"s, "WINEPREFIX={root}/prefix\0"s, kWine,
                  "Z:{winroot}\\linked\\race.exe", "{root}/native/race.exe"},
        ImageCase{"Proton", "{root}/proton/dist/bin/wine64-preloader (deleted)",
                  "C:\\Games\\Race\\race.exe\0"s, "STEAM_COMPAT_DATA_PATH={root}/compat/620\0"s,
                  "{root}/proton/dist/bin/wine64-preloader", "C:\\Games\\Race\\race.exe",
                  "{root}/compat/620/pfx/drive_c/Games/Race/race.exe"},
        ImageCase{"Wine, a drive the prefix lacks", kWine, "D:\\race.exe\0"s, "WINEPREFIX={root}/prefix\0"s,
                  kWine, "D:\\race.exe", ""},
        ImageCase{"Wine, environment unreadable", kWine, "C:\\Games\\Race\\race.exe\0"s, std::nullopt, kWine,
                  "C:\\Games\\Race\\race.exe", ""},
        ImageCase{"Wine, command line unreadable", kWine, std::nullopt, "WINEPREFIX={root}/prefix\0"s, kWine,
                  "", ""},
        ImageCase{"Wine, not yet running a Windows program", kWine, "/usr/lib/wine/wine64\0race.exe\0"s,
                  "WINEPREFIX={root}/prefix\0"s, kWine, "", ""},
        ImageCase{"Wine, command line longer than read", kWine,
                  "C:\\Games\\" + std::string(kCommandLineReadLimit, 'x') + "\0"s,
                  "WINEPREFIX={root}/prefix\0"s, kWine, "", ""},
        ImageCase{"Wine, prefix beyond the part of the environment read", kWine,
                  "C:\\Games\\Race\\race.exe\0"s,
                  "PAD=" + std::string(kEnvironmentReadLimit, 'x') + "\0WINEPREFIX={root}/prefix\0"s, kWine,
                  "C:\\Games\\Race\\race.exe", ""},
        ImageCase{"Wine, prefix within a long environment", kWine, "C:\\Games\\Race\\race.exe\0"s,
                  "WINEPREFIX={root}/prefix\0PAD="s + std::string(kEnvironmentReadLimit, 'x') + "\0"s, kWine,
                  "C:\\Games\\Race\\race.exe", "{root}/prefix/drive_c/Games/Race/race.exe"}));

TEST(ProgramImage, ProcessGoneOrNoProcessGivesNothing) {
    FakeProc proc;
    proc.Process("/opt/race/race", std::nullopt, std::nullopt);
    EXPECT_TRUE(proc.Read(4243).executable.empty());
    EXPECT_TRUE(proc.Read(0).executable.empty());
    EXPECT_TRUE(proc.Read(-1).executable.empty());
    // Reading 4242 from the same folder succeeds, so the empty results above come from the ids and
    // not from a broken folder.
    EXPECT_EQ(proc.Read().executable, "/opt/race/race");
}

}  // namespace
}  // namespace kestrava
