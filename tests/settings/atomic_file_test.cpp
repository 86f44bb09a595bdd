/*
 * Checks that WriteFileAtomically either replaces the whole file or fails without leaving traces.
 * Each test works in its own folder and lists the folder or reads the file back afterwards, so a
 * forgotten temporary file shows up as an extra name.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "settings/IniFile.h"
#include "tests/settings/TempFolder.h"

namespace kestrava {
namespace {

using testing::FileNames;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;
namespace fs = std::filesystem;

TEST(AtomicWrite, ReplacesTheFileAndLeavesNoTemporaryFile) {
    TempFolder folder;
    WriteBytes(folder / "config.ini", "old");
    ASSERT_TRUE(WriteFileAtomically(folder / "config.ini", "new"));
    EXPECT_EQ(ReadBytes(folder / "config.ini"), "new");
    EXPECT_EQ(FileNames(folder.Path()), std::vector<std::string>{"config.ini"});
}

TEST(AtomicWrite, AFolderAtTheNameStaysAndNoTemporaryFileIsLeft) {
    TempFolder folder;
    // The target name is taken by a folder that is not empty, so the write must fail without
    // clearing it away.
    fs::create_directories(folder / "Default0.gkp" / "inside");
    EXPECT_FALSE(WriteFileAtomically(folder / "Default0.gkp", "[Setting]\r\n"));
    EXPECT_TRUE(fs::is_directory(folder / "Default0.gkp" / "inside"));
    EXPECT_EQ(FileNames(folder.Path()), std::vector<std::string>{"Default0.gkp"});
}

TEST(AtomicWrite, MissingFolderFails) {
    TempFolder folder;
    EXPECT_FALSE(WriteFileAtomically(folder / "absent" / "config.ini", "x"));
    // The failed write must not create the parent folder either.
    EXPECT_FALSE(fs::exists(folder / "absent"));
}

TEST(AtomicWrite, KeepsPermissions) {
    TempFolder folder;
    WriteBytes(folder / "config.ini", "old");
    fs::permissions(folder / "config.ini", fs::perms::owner_read | fs::perms::owner_write);

    ASSERT_TRUE(WriteFileAtomically(folder / "config.ini", "new"));
    EXPECT_EQ(ReadBytes(folder / "config.ini"), "new");
    // The mask leaves just the permission bits, so the comparison demands exactly owner read and
    // write.
    EXPECT_EQ(fs::status(folder / "config.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(AtomicWrite, ObserverSeesEachWrite) {
    TempFolder folder;
    std::vector<fs::path> written;
    SetFileWriteObserver([&](const fs::path& path) { written.push_back(path); });
    IniDocument doc;
    doc.SetInt("S", "k", 1);
    EXPECT_TRUE(doc.Save(folder / "a.ini"));
    // This save fails, and the final list shows that the observer hears of successful writes only.
    EXPECT_FALSE(doc.Save(folder / "missing" / "b.ini"));
    SetFileWriteObserver({});
    EXPECT_EQ(written, std::vector<fs::path>{folder / "a.ini"});
}

}  // namespace
}  // namespace kestrava
