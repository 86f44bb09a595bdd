// Saves replace their files together through one temporary name per file, and a load clears
// what a killed save left.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/base/DebugOut.h"
#include "settings/IniFile.h"
#include "settings/MacroLibrary.h"
#include "settings/SettingsFiles.h"
#include "tests/settings/TempFolder.h"

namespace kestrava {
namespace {

using testing::FileNames;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;
namespace fs = std::filesystem;

fs::path Temporary(const fs::path& target) {
    fs::path temporary = target;
    temporary += ".tmp";
    return temporary;
}

TEST(SaveSet, NothingIsReplacedUntilEveryFileIsWritten) {
    TempFolder folder;
    WriteBytes(folder / "a.ini", "old a");
    WriteBytes(folder / "b.ini", "old b");
    AtomicFileSet set;
    ASSERT_TRUE(set.Add(folder / "a.ini", "new a"));
    EXPECT_EQ(ReadBytes(folder / "a.ini"), "old a");
    EXPECT_EQ(ReadBytes(Temporary(folder / "a.ini")), "new a");
    ASSERT_TRUE(set.Add(folder / "b.ini", "new b"));
    EXPECT_EQ(ReadBytes(folder / "a.ini"), "old a");
    ASSERT_TRUE(set.Commit());
    EXPECT_EQ(ReadBytes(folder / "a.ini"), "new a");
    EXPECT_EQ(ReadBytes(folder / "b.ini"), "new b");
    EXPECT_EQ(FileNames(folder.Path()), (std::vector<std::string>{"a.ini", "b.ini"}));
}

TEST(SaveSet, ADroppedSetLeavesTheOldFilesAndNoTemporaryFile) {
    TempFolder folder;
    WriteBytes(folder / "a.ini", "old a");
    {
        AtomicFileSet set;
        ASSERT_TRUE(set.Add(folder / "a.ini", "new a"));
    }
    EXPECT_EQ(FileNames(folder.Path()), std::vector<std::string>{"a.ini"});
    EXPECT_EQ(ReadBytes(folder / "a.ini"), "old a");
}

TEST(SaveSet, ALaterSaveReusesTheTemporaryNameACrashLeft) {
    TempFolder folder;
    WriteBytes(Temporary(folder / "a.ini"), std::string(100000, 'x'));
    ASSERT_TRUE(WriteFileAtomically(folder / "a.ini", "new"));
    EXPECT_EQ(ReadBytes(folder / "a.ini"), "new");
    EXPECT_EQ(FileNames(folder.Path()), std::vector<std::string>{"a.ini"});
}

// A save killed after writing its temporary files, before any rename.
void SaveKilledBeforeTheRenames(const std::string& folder, int32_t generation) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AtomicFileSet set;
        for (int n = 0; n < kProfileCount; ++n) {
            IniDocument file;
            file.SetInt("Setting", "iResponTime", generation);
            set.Add(ProfileFilePath(folder, n), file.Serialize());
        }
        _exit(0);  // no destructors: as a kill leaves it
    }
    int status = 0;
    waitpid(child, &status, 0);
}

TEST(SaveSet, AKilledSaveLeavesTheOldSetAndALoadRemovesItsTemporaryFiles) {
    TempFolder folder;
    auto record = std::make_unique<SettingsRecord>();
    ASSERT_TRUE(WriteFirstStartSettings(*record, folder.Folder()));
    SaveKilledBeforeTheRenames(folder.Folder(), 77);
    WriteBytes(Temporary(MacroLibraryPath(folder.Folder())), "[Macros]\r\nnum");
    WriteBytes(Temporary(ConfigFilePath(folder.Folder())), "");
    WriteBytes(Temporary(SaveRecordPath(folder.Folder())), "");
    ASSERT_EQ(FileNames(ConfigFolderPath(folder.Folder())).size(), 8u);

    LoadAllSettings(*record, folder.Folder());
    for (const ProfileBlock& profile : record->Profiles) EXPECT_NE(profile.iResponTime, 77);
    EXPECT_EQ(FileNames(ConfigFolderPath(folder.Folder())),
              (std::vector<std::string>{"Default0.gkp", "Default1.gkp", "Default2.gkp", "Default3.gkp"}));
    EXPECT_EQ(FileNames(folder.Path()), (std::vector<std::string>{"config", "config.ini"}));
}

TEST(SaveSet, ALoadFinishesASaveKilledDuringItsRenames) {
    TempFolder folder;
    const std::string dir = folder.Folder();
    auto record = std::make_unique<SettingsRecord>();
    ASSERT_TRUE(WriteFirstStartSettings(*record, dir));
    // Killed after config.ini and profiles 0 and 1 were renamed: 2 and 3 wait as complete
    // temporary files, listed in the record of the save.
    const std::string staged = "[Setting]\r\niResponTime=77\r\n";
    std::string listed = SaveRecordEntry(ConfigFilePath(dir), "renamed already");
    for (int n = 0; n < kProfileCount; ++n) {
        listed += SaveRecordEntry(ProfileFilePath(dir, n), staged);
        if (n >= 2) WriteBytes(Temporary(ProfileFilePath(dir, n)), staged);
    }
    // A path that is not one of the settings files is never renamed, whatever the record says.
    listed += SaveRecordEntry(folder / "elsewhere.ini", "planted");
    WriteBytes(Temporary(folder / "elsewhere.ini"), "planted");
    WriteBytes(SaveRecordPath(dir), listed);

    LoadAllSettings(*record, dir);
    EXPECT_FALSE(fs::exists(folder / "elsewhere.ini"));
    EXPECT_EQ(record->Profiles[2].iResponTime, 77);
    EXPECT_EQ(record->Profiles[3].iResponTime, 77);
    EXPECT_FALSE(fs::exists(SaveRecordPath(dir)));
    EXPECT_EQ(FileNames(ConfigFolderPath(dir)).size(), 4u);
}

TEST(SaveSet, ALoadLeavesATemporaryFileALiveSaveHolds) {
    TempFolder folder;
    const fs::path held = Temporary(ConfigFilePath(folder.Folder()));
    WriteBytes(held, "in progress");
    const int fd = open(held.c_str(), O_RDONLY);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    RemoveStaleTemporaryFiles(folder.Folder());
    EXPECT_TRUE(fs::exists(held));
    close(fd);
    RemoveStaleTemporaryFiles(folder.Folder());
    EXPECT_FALSE(fs::exists(held));
}

TEST(SaveSet, WritersOfOneFileNeverMixTheirBytes) {
    TempFolder folder;
    const fs::path target = folder / "config.ini";
    const std::string a(300000, 'a'), b(200000, 'b');
    auto writer = [&](const std::string& bytes) {
        for (int i = 0; i < 100; ++i) EXPECT_TRUE(WriteFileAtomically(target, bytes));
    };
    std::thread first(writer, a), second(writer, b);
    for (int i = 0; i < 200; ++i) {
        const std::string now = ReadBytes(target);
        if (!now.empty()) {
            EXPECT_TRUE(now == a || now == b);
        }
    }
    first.join();
    second.join();
    EXPECT_EQ(FileNames(folder.Path()), std::vector<std::string>{"config.ini"});
}

// Two saves crashed with no load between them: the first was killed during its renames (its
// record lists the five files), the second while rewriting the temporary files under the same
// names. The record must not be finished with the second save's bytes.
struct TornRecordCase {
    const char* name;
    bool recordOfAnOlderVersion;  // paths only, as records were written before fingerprints
    std::string left;             // what the second save left in Default2.gkp.tmp
};

TEST(SaveSet, ARecordIsOnlyFinishedWithTheBytesItWasWrittenWith) {
    const TornRecordCase cases[] = {
        {"paths only, empty temporary file", true, ""},
        {"fingerprints, empty temporary file", false, ""},
        {"fingerprints, half of another save", false, "[Setting]\r\nProFileName=ot"},
        {"fingerprints, another whole save", false, "[Setting]\r\niResponTime=99\r\n"},
    };
    for (const TornRecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string dir = folder.Folder();
        auto record = std::make_unique<SettingsRecord>();
        ASSERT_TRUE(WriteFirstStartSettings(*record, dir));
        const std::string before = ReadBytes(ProfileFilePath(dir, 2));
        const std::string meant = "[Setting]\r\niResponTime=77\r\n";
        std::string listed;
        for (int n = -1; n < kProfileCount; ++n) {
            const fs::path target = n < 0 ? ConfigFilePath(dir) : ProfileFilePath(dir, n);
            listed += c.recordOfAnOlderVersion ? target.string() + "\n" : SaveRecordEntry(target, meant);
        }
        WriteBytes(SaveRecordPath(dir), listed);
        WriteBytes(Temporary(ProfileFilePath(dir, 2)), c.left);

        LoadAllSettings(*record, dir);
        const std::string after = ReadBytes(ProfileFilePath(dir, 2));
        EXPECT_TRUE(after == before) << "Default2.gkp now holds " << after.size() << " bytes, not "
                                     << before.size();
        EXPECT_EQ(record->Profiles[2].iResponTime, 2) << "the default, from the file as it was";
        EXPECT_EQ(FileNames(ConfigFolderPath(dir)).size(), 4u) << "the stray temporary file is removed";
        EXPECT_FALSE(fs::exists(SaveRecordPath(dir)));
    }
}

// A save finds the record a crash left and finishes it before it writes its own temporary files
// under the same names, so a second crash cannot leave that record with foreign bytes.
TEST(SaveSet, ASaveFinishesTheRecordACrashLeftBeforeReusingItsNames) {
    TempFolder folder;
    const std::string dir = folder.Folder();
    auto record = std::make_unique<SettingsRecord>();
    ASSERT_TRUE(WriteFirstStartSettings(*record, dir));
    const std::string meant = "[Setting]\r\niResponTime=77\r\n";
    std::string listed;
    for (int n = 0; n < kProfileCount; ++n) listed += SaveRecordEntry(ProfileFilePath(dir, n), meant);
    WriteBytes(SaveRecordPath(dir), listed);
    WriteBytes(Temporary(ProfileFilePath(dir, 3)), meant);
    std::vector<std::string> debug;
    SetDebugSink([&](std::string_view line) { debug.emplace_back(line); });
    record->Profiles[1].iResponTime = 55;
    EXPECT_TRUE(SaveAllSettings(*record, dir));
    SetDebugSink({});
    const std::string finished =
        "finished the interrupted save of " + ProfileFilePath(dir, 3).string() + "\n";
    EXPECT_NE(std::find(debug.begin(), debug.end(), finished), debug.end());
    EXPECT_FALSE(fs::exists(SaveRecordPath(dir)));
    LoadAllSettings(*record, dir);
    EXPECT_EQ(record->Profiles[1].iResponTime, 55);
}

// One save and one load started together, by two processes, again and again: afterwards
// config.ini must hold what the save wrote, never the older values the load had read.
// bench/settings_race.sh runs the same race many more times.
TEST(SaveLoadRace, ALoadNeverWritesBackWhatASaveOfTheOtherProgramReplaced) {
    TempFolder folder;
    const std::string dir = folder.Folder();
    auto record = std::make_unique<SettingsRecord>();
    ASSERT_TRUE(WriteFirstStartSettings(*record, dir));
    int lost = 0;
    constexpr int kTrials = 10;
    for (int trial = 1; trial <= kTrials; ++trial) {
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        const pid_t loader = fork();
        ASSERT_GE(loader, 0);
        if (loader == 0) {
            char byte;
            close(go[1]);
            if (read(go[0], &byte, 1) != 1) _exit(1);
            auto loaded = std::make_unique<SettingsRecord>();
            LoadAllSettings(*loaded, dir);
            _exit(0);
        }
        close(go[0]);
        record->KeyboardPlugIn = trial;
        ASSERT_EQ(write(go[1], "x", 1), 1);
        close(go[1]);
        SaveAllSettings(*record, dir);
        int status = 0;
        waitpid(loader, &status, 0);
        const IniDocument config = IniDocument::Load(ConfigFilePath(dir));
        if (config.GetInt("Setting", "KeyboardPlugIn", -1) != trial) ++lost;
    }
    EXPECT_EQ(lost, 0) << "of " << kTrials << " races";
}

}  // namespace
}  // namespace kestrava
