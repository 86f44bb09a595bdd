// Files the settings could not read because of their kind or size are never saved over, and a
// symbolic link is replaced itself, never the file it points to.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/DebugOut.h"
#include "settings/MacroLibrary.h"
#include "settings/SettingsFiles.h"
#include "tests/settings/TempFolder.h"

namespace kestrava {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;
namespace fs = std::filesystem;

// One kind of settings file: target gives its path inside a folder, and save tries to write it and
// returns whether that worked. Both must mean the same file, since the tests put something at
// target and then call save.
struct Writer {
    const char* name;
    std::function<fs::path(const std::string&)> target;
    std::function<bool(const std::string&)> save;
};

const Writer kWriters[] = {
    {"macro library", MacroLibraryPath,
     [](const std::string& folder) {
         MacroLibrary library;
         AddNamedMacro(library, u"Fire");
         return SaveMacroLibrary(library, folder);
     }},
    {"config.ini", ConfigFilePath,
     [](const std::string& folder) { return RecordExportName(1, u"Game", folder); }},
    {"profile", [](const std::string& folder) { return ProfileFilePath(folder, 2); },
     [](const std::string& folder) {
         auto record = std::make_unique<SettingsRecord>();
         SetAllProfileDefaults(*record);
         return WriteProfileFile(record->Profiles[2], ProfileFilePath(folder, 2));
     }},
};

// Something that stands in the way of a save. stillThere must notice a replacement, so it checks
// the kind of file, and for the oversized one the size, not just that the path exists.
struct Obstacle {
    const char* name;
    std::function<void(const fs::path&, const TempFolder&)> make;
    std::function<bool(const fs::path&)> stillThere;
};

const Obstacle kObstacles[] = {
    {"pipe", [](const fs::path& at, const TempFolder&) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); },
     [](const fs::path& at) { return fs::is_fifo(fs::symlink_status(at)); }},
    {"oversized file",
     [](const fs::path& at, const TempFolder&) {
         WriteBytes(at, "[Macros]\r\n");
         // Grows the file to 52,428,800 bytes. It still begins like a macro library, so its size
         // is what sets it apart.
         fs::resize_file(at, 50u << 20);
     },
     [](const fs::path& at) { return fs::is_regular_file(at) && fs::file_size(at) == (50u << 20); }},
    {"link to a pipe",
     [](const fs::path& at, const TempFolder& folder) {
         ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
         fs::create_symlink(folder / "pipe", at);
     },
     [](const fs::path& at) { return fs::is_symlink(at) && fs::is_fifo(at); }},
};

TEST(UnreadableTargets, AreLeftAsTheyAreWithADebugLine) {
    for (const Writer& writer : kWriters) {
        for (const Obstacle& obstacle : kObstacles) {
            SCOPED_TRACE(std::string(writer.name) + " over a " + obstacle.name);
            TempFolder folder;
            fs::create_directories(ConfigFolderPath(folder.Folder()));
            const fs::path target = writer.target(folder.Folder());
            obstacle.make(target, folder);
            std::string debug;
            // The sink holds debug by reference, and debug ends with each pass of the loop, so the
            // sink is emptied right after the save. The save is checked with EXPECT because a
            // failed ASSERT would leave the test before that.
            SetDebugSink([&](std::string_view text) { debug += text; });
            EXPECT_FALSE(writer.save(folder.Folder()));
            SetDebugSink({});
            EXPECT_TRUE(obstacle.stillThere(target));
            EXPECT_NE(debug.find(target.filename().string()), std::string::npos) << debug;
        }
    }
}

TEST(UnreadableTargets, ALinkIsReplacedItselfAndItsTargetKept) {
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        TempFolder folder;
        fs::create_directories(ConfigFolderPath(folder.Folder()));
        const fs::path target = writer.target(folder.Folder());
        WriteBytes(folder / "elsewhere" / "kept", "[Setting]\r\nKeep=1\r\n");
        // A save that opened this path for writing would follow the link and overwrite kept. The
        // test wants a new regular file in the link's place and kept unchanged to the byte.
        fs::create_symlink(folder / "elsewhere" / "kept", target);

        ASSERT_TRUE(writer.save(folder.Folder()));
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_TRUE(fs::is_regular_file(target));
        EXPECT_EQ(ReadBytes(folder / "elsewhere" / "kept"), "[Setting]\r\nKeep=1\r\n");
    }
}

}  // namespace
}  // namespace kestrava
