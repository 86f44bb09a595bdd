/*
 * Tests how settings travel between the in-memory record and config.ini, the profile files and the
 * folder that holds them. Most tests prefill a block with a known byte or random data, write or
 * read through a temporary folder, and compare whole blocks byte by byte, so a field that was
 * skipped or wrongly overwritten shows up. Others feed in short, damaged or oversized values to
 * fix what the reader keeps, cuts or replaces. The load and save tests also count file writes
 * through an observer, which they must remove again before its counters go out of scope.
 */
#include "settings/SettingsFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>

#include <sys/stat.h>

#include "platform/base/DebugOut.h"
#include "tests/settings/TempFolder.h"

namespace kestrava {
namespace {

using testing::FileNames;
using testing::ReadBytes;
using testing::TempFolder;
using testing::Utf16LeWithBom;
using testing::WriteBytes;
namespace fs = std::filesystem;

std::unique_ptr<SettingsRecord> NewRecord() {
    auto r = std::make_unique<SettingsRecord>();
    ClearRecord(*r);
    return r;
}

// The fill byte serves as a marker: wherever it is still found after a read, the reader left the
// field alone.
std::unique_ptr<ProfileBlock> PatternBlock(uint8_t fill) {
    auto p = std::make_unique<ProfileBlock>();
    std::memset(p.get(), fill, sizeof *p);
    return p;
}

// A profile with every stored field set to something other than its default.
std::unique_ptr<ProfileBlock> FullProfile(unsigned seed) {
    auto p = std::make_unique<ProfileBlock>();
    // The seed fixes the sequence, so a failure repeats with the same bytes and different seeds
    // give different profiles.
    std::mt19937 random(seed);
    auto* bytes = reinterpret_cast<uint8_t*>(p.get());
    for (std::size_t i = 0; i < sizeof *p; ++i) bytes[i] = static_cast<uint8_t>(random());
    // The texts must be zero beyond their end. A file stores a text only up to its terminator, so
    // random bytes behind it would not come back and the bytewise comparison would fail.
    std::memset(p->ProFileName, 0, sizeof p->ProFileName);
    std::memset(p->GameFile, 0, sizeof p->GameFile);
    // The last character is a digit taken from the seed: 12 ends in 2. The characters outside
    // ASCII make the writer choose UTF-16 for such a profile.
    std::u16string name = u"Profil ü 日本 " + std::u16string(1, u'0' + seed % 10);
    std::copy(name.begin(), name.end(), p->ProFileName);
    std::u16string game = u"C:\\Games\\arena.exe";
    std::copy(game.begin(), game.end(), p->GameFile);
    // Puts each entry within the limits that the reader enforces anyway; otherwise it would alter
    // the entry and the round trip would not match. A count of 120, for example, becomes 120 % 51
    // = 18.
    for (MacroKeyInfo& entry : p->MacroKeyInfo) {
        entry.EventCount %= kMaxMacroEvents + 1;
        entry.Name[kMacroNameUnits - 1] = 0;
        entry.ProgramPath[kProgramPathUnits - 1] = 0;
    }
    return p;
}

// Profile files leave these four fields out, so a test copies them across from the block it read
// before it compares whole blocks.
void CopyReserved(ProfileBlock& to, const ProfileBlock& from) {
    std::memcpy(to.Reserved1, from.Reserved1, sizeof to.Reserved1);
    std::memcpy(to.Reserved2, from.Reserved2, sizeof to.Reserved2);
    std::memcpy(to.Reserved3, from.Reserved3, sizeof to.Reserved3);
    std::memcpy(to.Reserved4, from.Reserved4, sizeof to.Reserved4);
}

// Compares raw memory, so reserved fields and the units behind a text's terminator count too.
bool SameBytes(const ProfileBlock& a, const ProfileBlock& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(SettingsFolder, FollowsXdgConfigHome) {
    // A null pointer stands for a variable that is not set, which is a different case from an
    // empty one. With neither variable set the folder is an empty string.
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    } cases[] = {
        {"/cfg", "/home/u", "/cfg/Kestrava/"},
        {"/cfg/", "/home/u", "/cfg/Kestrava/"},
        {nullptr, "/home/u", "/home/u/.config/Kestrava/"},
        {"relative", "/home/u", "/home/u/.config/Kestrava/"},  // not absolute: ignored
        {"", "/home/u", "/home/u/.config/Kestrava/"},
        {nullptr, nullptr, ""},
    };
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const char* oldHome = std::getenv("HOME");
    // Copied before the first setenv, because that call may invalidate what getenv returned.
    // Afterwards the old pointers serve only to tell whether a variable was set.
    const std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
    for (const Case& c : cases) {
        c.xdg ? setenv("XDG_CONFIG_HOME", c.xdg, 1) : unsetenv("XDG_CONFIG_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(GetSettingsFolder(), c.expected) << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-");
    }
    // Puts the environment of the test process back, unsetting what was unset before, so later
    // tests see what they would have seen without this one.
    oldXdg ? setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}

TEST(SettingsFolder, FileNames) {
    EXPECT_EQ(ConfigFilePath("/s/"), fs::path("/s/config.ini"));
    EXPECT_EQ(ProfileFilePath("/s/", 3), fs::path("/s/config/Default3.gkp"));
    EXPECT_EQ(MacroLibraryPath("/s/"), fs::path("/s/sequence.dat"));
    // With an empty folder the names simply become relative paths.
    EXPECT_EQ(ProfileFilePath("", 0), fs::path("config/Default0.gkp"));
}

TEST(ProfileFile, WrittenAndReadBackKeepsEveryStoredField) {
    TempFolder folder;
    auto written = FullProfile(1);
    ASSERT_TRUE(WriteProfileFile(*written, folder / "p.gkp"));
    // Filled with a byte other than zero, so a stored field that the reader forgets cannot pass
    // for a correct one.
    auto read = PatternBlock(0x5A);
    ReadProfileFile(*read, folder / "p.gkp");
    auto expected = std::make_unique<ProfileBlock>(*written);
    CopyReserved(*expected, *read);  // the reserved fields are not stored
    EXPECT_TRUE(SameBytes(*read, *expected));
    // Reading must leave a reserved field as it was, not clear it.
    EXPECT_EQ(read->Reserved1[0], 0x5A);
}

TEST(ProfileFile, KeysInTheirOrderWithTheHistoricalSpellings) {
    TempFolder folder;
    auto p = NewRecord();
    SetProfileDefaults(p->Profiles[0], 0);
    ASSERT_TRUE(WriteProfileFile(p->Profiles[0], folder / "p.gkp"));
    const IniDocument doc = IniDocument::Load(folder / "p.gkp");
    // Eighteen plain keys, six modifier keys, two blobs, 32 macro entries and one last blob make
    // 59 names, compared in order and letter by letter.
    std::vector<std::u16string> expected = {
        u"ProFileName",  u"GameFile", u"MediaOption", u"HDDKeyboard", u"LtSwitch",      u"LtEffectType",
        u"LtFlag",       u"iRGBRed",  u"iRGBGreen",   u"iRGBBlue",    u"iCrlSliderPos", u"iResponTime",
        u"iLtPulsation", u"LtColor",  u"LtControl",   u"LtSaving",    u"LtTimeout",     u"PollingRate"};
    for (int k = 0; k < 6; ++k) expected.push_back(u"ModifyKey" + Utf8ToUtf16(std::to_string(k)));
    expected.push_back(u"standardkey");
    expected.push_back(u"GKey");
    for (int k = 0; k < 32; ++k) expected.push_back(u"MacroKeyInfo" + Utf8ToUtf16(std::to_string(k)));
    expected.push_back(u"apmLightInfo");
    EXPECT_EQ(doc.KeyNames("Setting"), expected);
    const std::string bytes = ReadBytes(folder / "p.gkp");
    // Searching backwards from position 0 can only match at the start, which makes this a test for
    // a prefix.
    EXPECT_EQ(bytes.rfind("[Setting]\r\nProFileName=#1\r\nGameFile=\r\nMediaOption=0\r\n", 0), 0u);
    EXPECT_NE(bytes.find("\r\nLtFlag=1\r\n"), std::string::npos);
    // Shows the blob format on a small field: eight bytes 3A to 41, then the low byte of their
    // sum. They add up to 492, or 1EC in hex, which leaves EC.
    EXPECT_NE(bytes.find("\r\nGKey=3A3B3C3D3E3F4041EC\r\n"), std::string::npos);
}

TEST(ProfileFile, OnlyPollingRate) {
    TempFolder folder;
    WriteBytes(folder / "p.gkp", "[Setting]\r\nPollingRate=2\r\n");
    // The three kinds of field treat a missing key differently: integers are set to -1, texts
    // become empty, and blobs keep what the block held before.
    auto p = PatternBlock(0x33);
    auto before = std::make_unique<ProfileBlock>(*p);
    ReadProfileFile(*p, folder / "p.gkp");
    EXPECT_EQ(p->PollingRate, 2);
    // None of these may still show the 0x33 pattern, since a missing integer is overwritten and
    // not skipped.
    for (int32_t value :
         {p->MediaOption, p->HDDKeyboard, p->LtSwitch, p->LtEffectType, p->LtFlag, p->iRGBRed, p->iRGBGreen,
          p->iRGBBlue, p->iCrlSliderPos, p->iResponTime, p->iLtPulsation, p->LtColor, p->LtControl,
          p->LtSaving, p->LtTimeout, p->ModifyKey[0], p->ModifyKey[5]})
        EXPECT_EQ(value, -1);
    EXPECT_EQ(p->ProFileName[0], 0);
    EXPECT_EQ(p->GameFile[0], 0);
    EXPECT_EQ(std::memcmp(p->standardkey, before->standardkey, sizeof p->standardkey), 0);
    EXPECT_EQ(std::memcmp(p->MacroKeyInfo, before->MacroKeyInfo, sizeof p->MacroKeyInfo), 0);
    EXPECT_EQ(std::memcmp(p->GKey, before->GKey, sizeof p->GKey), 0);
    EXPECT_EQ(std::memcmp(p->apmLightInfo, before->apmLightInfo, sizeof p->apmLightInfo), 0);
}

// Damaged blobs keep their field; everything after them is still read.
TEST(ProfileFile, DamagedBlobsKeepTheirField) {
    TempFolder folder;
    auto source = FullProfile(2);
    // Without the non-ASCII name the document serializes to single bytes, which the search for a
    // narrow string further down depends on.
    std::fill(std::begin(source->ProFileName), std::end(source->ProFileName), 0);  // an 8-bit file
    IniDocument doc;
    WriteProfileFile(*source, doc);
    std::u16string key = *doc.RawValue("Setting", "standardkey");
    doc.SetText("Setting", "standardkey", key.substr(2));  // two digits short
    std::u16string entry = *doc.RawValue("Setting", "MacroKeyInfo7");
    // Swaps one hex digit for another, so length and alphabet stay valid. One digit cannot shift
    // the sum by a multiple of 256, so the checksum is sure to differ.
    entry[0] = entry[0] == u'0' ? u'1' : u'0';  // checksum no longer fits
    doc.SetText("Setting", "MacroKeyInfo7", entry);
    // Takes the whole line out of the serialized text and parses the rest again. The equals sign
    // keeps the search from stopping at MacroKeyInfo30 or 31.
    IniDocument withoutThree = IniDocument::Parse([&] {
        std::string bytes = doc.Serialize();
        const auto at = bytes.find("MacroKeyInfo3=");
        return bytes.erase(at, bytes.find("\r\n", at) + 2 - at);
    }());

    auto p = PatternBlock(0x44);
    ReadProfileFile(*p, withoutThree);
    EXPECT_EQ(p->standardkey[0], 0x44);
    EXPECT_EQ(p->MacroKeyInfo[3].Index, 0x44);
    EXPECT_EQ(p->MacroKeyInfo[7].Index, 0x44);
    // The neighbours of the missing entry must come from the file, which shows that one gap does
    // not end the loop over the entries.
    EXPECT_EQ(std::memcmp(&p->MacroKeyInfo[2], &source->MacroKeyInfo[2], sizeof(MacroKeyInfo)), 0);
    EXPECT_EQ(std::memcmp(&p->MacroKeyInfo[4], &source->MacroKeyInfo[4], sizeof(MacroKeyInfo)), 0);
    EXPECT_EQ(std::memcmp(p->GKey, source->GKey, sizeof p->GKey), 0);
    EXPECT_EQ(std::memcmp(p->apmLightInfo, source->apmLightInfo, sizeof p->apmLightInfo), 0);
}

TEST(ProfileFile, OutsideValuesAreBounded) {
    MacroKeyInfo entry;
    std::memset(&entry, 0x61, sizeof entry);  // no terminator anywhere, EventCount 0x6161
    IniDocument doc;
    doc.SetText("Setting", "ProFileName", std::u16string(300, u'n'));
    doc.SetText("Setting", "GameFile", std::u16string(20000, u'g'));
    // SetStruct adds a matching checksum, so the entry is accepted as a blob and it is the limits
    // on its fields that get tested.
    doc.SetStruct("Setting", "MacroKeyInfo0", &entry, sizeof entry);
    auto p = PatternBlock(0x01);
    ReadProfileFile(*p, doc);
    // Building the string stops at the first zero, so this checks the cut and the terminator
    // together: 300 units go in, 249 come out.
    EXPECT_EQ(std::u16string(p->ProFileName), std::u16string(kProfileNameUnits - 1, u'n'));
    EXPECT_EQ(std::u16string(p->GameFile), std::u16string(kGameFileUnits - 1, u'g'));
    // The count 0x6161 is 24929 and is lowered to the maximum of 50; the entry as a whole is not
    // thrown away.
    EXPECT_EQ(p->MacroKeyInfo[0].EventCount, kMaxMacroEvents);
    EXPECT_EQ(p->MacroKeyInfo[0].Name[kMacroNameUnits - 1], 0);
    EXPECT_EQ(p->MacroKeyInfo[0].ProgramPath[kProgramPathUnits - 1], 0);
}

// A profile as a Windows machine stores it: UTF-16LE with BOM, blanks and other spellings in
// key names, a key this program does not know.
TEST(ProfileFile, ReadsAndUpdatesAWindowsFileInItsEncoding) {
    TempFolder folder;
    const std::u16string text =
        u"[Setting]\r\n"
        u"ProFileName=Équipe 日本\r\n"
        u"LtFlag =5\r\n"
        u"standardKey=" +
        EncodeStruct(kDefaultKeyMatrix, kKeyMatrixSize) +
        u"\r\n"
        u"Extra=keep me\r\n";
    WriteBytes(folder / "p.gkp", Utf16LeWithBom(text));
    auto p = PatternBlock(0);
    ReadProfileFile(*p, folder / "p.gkp");
    EXPECT_EQ(std::u16string(p->ProFileName), u"Équipe 日本");
    EXPECT_EQ(p->LtFlag, 5);
    EXPECT_EQ(std::memcmp(p->standardkey, kDefaultKeyMatrix, kKeyMatrixSize), 0);

    p->LtFlag = 6;
    // Writes over the existing file, so its encoding and its unknown key have to be carried over,
    // and LtFlag must replace the line that has a blank before the equals sign.
    ASSERT_TRUE(WriteProfileFile(*p, folder / "p.gkp"));
    const IniDocument back = IniDocument::Load(folder / "p.gkp");
    EXPECT_EQ(back.Encoding(), IniEncoding::Utf16Le);
    EXPECT_EQ(back.GetText("Setting", "Extra"), u"keep me");
    EXPECT_EQ(back.GetInt("Setting", "LtFlag", -1), 6);
    // The 59 keys of a profile plus Extra make 60. A key added a second time because of its
    // different spelling would raise the number.
    EXPECT_EQ(back.KeyNames("Setting").size(), 2u + 16 + 6 + 2 + 32 + 1 + 1);  // nothing twice
}

TEST(LoadAllSettings, EmptyFolderGivesDefaultsAndWritesNothing) {
    TempFolder folder;
    auto r = NewRecord();
    // Set to a value that a cleared flag would not have, so a load that resets the flags is
    // noticed.
    r->ProfileImported[1] = 1;
    EXPECT_TRUE(LoadAllSettings(*r, folder.Folder()));
    // Both integers report the absent file as -1, while the profiles themselves are filled with
    // defaults.
    EXPECT_EQ(r->CurrentProfile, -1);
    EXPECT_EQ(r->KeyboardPlugIn, -1);
    auto defaults = NewRecord();
    SetAllProfileDefaults(*defaults);
    EXPECT_EQ(std::memcmp(r->Profiles, defaults->Profiles, sizeof r->Profiles), 0);
    EXPECT_EQ(r->ProfileImported[1], 1);  // flags untouched
    EXPECT_TRUE(FileNames(folder.Path()).empty());
}

TEST(LoadAllSettings, CurrentProfileFromTheFile) {
    // A number above 3 becomes 0, a negative one passes through unchanged, and a missing key gives
    // -1.
    struct Case {
        const char* file;
        int32_t expected;
    } cases[] = {
        {"[Setting]\r\nCurrentProfile=3\r\n", 3},
        {"[Setting]\r\nCurrentProfile=0\r\n", 0},
        {"[Setting]\r\nCurrentProfile=4\r\n", 0},  // addresses no profile
        {"[Setting]\r\nCurrentProfile=2147483647\r\n", 0},
        {"[Setting]\r\nCurrentProfile=-1\r\n", -1},
        {"[Setting]\r\nCurrentProfile=-7\r\n", -7},  // the configurator turns negatives into 0
        {"[Setting]\r\n", -1},
    };
    for (const Case& c : cases) {
        // Each case gets a new folder, so nothing an earlier load wrote can influence it.
        TempFolder folder;
        WriteBytes(folder / "config.ini", c.file);
        auto r = NewRecord();
        LoadAllSettings(*r, folder.Folder());
        EXPECT_EQ(r->CurrentProfile, c.expected) << c.file;
    }
}

TEST(LoadAllSettings, ReadsProfilesAndRecordsThemInConfigIni) {
    TempFolder folder;
    auto saved = NewRecord();
    saved->CurrentProfile = 1;
    saved->KeyboardPlugIn = 1;
    for (int n = 0; n < kProfileCount; ++n) saved->Profiles[n] = *FullProfile(10 + n);
    fs::create_directories(folder / "config");
    ASSERT_TRUE(SaveAllSettings(*saved, folder.Folder()));
    fs::remove(folder / "config" / "Default2.gkp");
    // A named pipe exists under the right name but is not a regular file. Opening one for reading
    // normally blocks until a writer comes, so the loader has to look at the file type first or
    // this test would hang.
    ASSERT_EQ(mkfifo((folder / "config" / "Default2.gkp").c_str(), 0600), 0);  // no file to read

    auto r = NewRecord();
    std::map<fs::path, int> writes;
    // Installed only after the save above, so the map counts just the writes of the load.
    SetFileWriteObserver([&](const fs::path& path) { ++writes[path]; });
    LoadAllSettings(*r, folder.Folder());
    // The observer refers to the local map and must be gone before that map is destroyed.
    SetFileWriteObserver({});

    // Three profiles are recorded, but config.ini is written once and no profile file is touched.
    EXPECT_EQ(writes, (std::map<fs::path, int>{{folder / "config.ini", 1}}));
    EXPECT_EQ(r->CurrentProfile, 1);
    EXPECT_EQ(r->KeyboardPlugIn, 1);
    auto defaultTwo = PatternBlock(0);
    SetProfileDefaults(*defaultTwo, 2);
    for (int n : {0, 1, 3}) {
        auto expected = std::make_unique<ProfileBlock>(saved->Profiles[n]);
        // The profile files did not carry the reserved fields, so the expected block takes them
        // from the loaded one.
        CopyReserved(*expected, r->Profiles[n]);
        EXPECT_TRUE(SameBytes(r->Profiles[n], *expected)) << n;
    }
    // The pipe in place of profile 2 leads to the defaults for that number, and its neighbours
    // still load.
    EXPECT_TRUE(SameBytes(r->Profiles[2], *defaultTwo));

    const IniDocument config = IniDocument::Load(folder / "config.ini");
    // The fallback -9 differs from the loader's own -1, so a missing key could not look like a
    // stored value.
    EXPECT_EQ(config.GetInt("Setting", "CurrentProfile", -9), 1);
    for (int n : {0, 1, 3}) {
        const std::string name = "Default" + std::to_string(n);
        EXPECT_EQ(config.KeyNames(name), std::vector<std::u16string>{Utf8ToUtf16(name)});
        // Two digits for each of the 26700 bytes of a profile and for the checksum byte: 2 x 26701
        // = 53402.
        EXPECT_EQ(config.RawValue(name, name)->size(), 53402u);
        auto blob = PatternBlock(0);
        EXPECT_TRUE(config.GetStruct(name, name, blob.get(), sizeof *blob));
        // Unlike a profile file, this blob holds the whole block, so the reserved fields are
        // compared too.
        EXPECT_TRUE(SameBytes(*blob, r->Profiles[n]));
    }
    EXPECT_FALSE(config.HasSection("Default2"));
}

TEST(SaveAllSettings, WritesEachFileOnceAndKeepsTheRestOfConfigIni) {
    TempFolder folder;
    fs::create_directories(folder / "config");
    // The foreign section comes first on purpose: saving must neither drop nor move it.
    WriteBytes(folder / "config.ini", "[FileName]\r\nProfile1=arena\r\n[Setting]\r\nCurrentProfile=0\r\n");
    auto r = NewRecord();
    SetAllProfileDefaults(*r);
    r->CurrentProfile = 3;
    r->KeyboardPlugIn = 0;

    std::map<fs::path, int> writes;
    SetFileWriteObserver([&](const fs::path& path) { ++writes[path]; });
    EXPECT_TRUE(SaveAllSettings(*r, folder.Folder()));
    SetFileWriteObserver({});

    std::map<fs::path, int> expected = {{folder / "config.ini", 1}};
    for (int n = 0; n < kProfileCount; ++n) expected[ProfileFilePath(folder.Folder(), n)] = 1;
    // Comparing the whole map catches a second write to a file as well as a write to a path that
    // does not belong to the set.
    EXPECT_EQ(writes, expected);
    // CurrentProfile is changed in place, and the new KeyboardPlugIn goes to the end of its own
    // section.
    EXPECT_EQ(ReadBytes(folder / "config.ini"),
              "[FileName]\r\nProfile1=arena\r\n[Setting]\r\nCurrentProfile=3\r\nKeyboardPlugIn=0\r\n");
    EXPECT_EQ(FileNames(folder / "config"),
              (std::vector<std::string>{"Default0.gkp", "Default1.gkp", "Default2.gkp", "Default3.gkp"}));
}

TEST(SaveAllSettings, AFileThatCannotBeWrittenFailsAloneAndIsReported) {
    TempFolder folder;
    // A directory that is not empty cannot be replaced by a file through a rename, so writing
    // profile 2 has to fail.
    fs::create_directories(folder / "config" / "Default2.gkp" / "in-the-way");
    auto r = NewRecord();
    SetAllProfileDefaults(*r);
    EXPECT_FALSE(SaveAllSettings(*r, folder.Folder()));
    // Profile 3 comes after the failing one, so its file shows that the save went on.
    EXPECT_TRUE(fs::is_regular_file(folder / "config" / "Default3.gkp"));
    EXPECT_TRUE(fs::is_directory(folder / "config" / "Default2.gkp" / "in-the-way"));
    // The listing also proves that the failed write left no extra file behind.
    EXPECT_EQ(FileNames(folder / "config"),
              (std::vector<std::string>{"Default0.gkp", "Default1.gkp", "Default2.gkp", "Default3.gkp"}));
}

TEST(SaveAllSettings, NonAsciiNamesSurviveASaveAndALoad) {
    TempFolder folder;
    auto r = NewRecord();
    ASSERT_TRUE(WriteFirstStartSettings(*r, folder.Folder()));
    const std::u16string name = u"Jeux • Ångström";
    // Clears the old name first, so the new one is terminated and nothing of the old text remains
    // behind it.
    std::fill(std::begin(r->Profiles[1].ProFileName), std::end(r->Profiles[1].ProFileName), 0);
    std::copy(name.begin(), name.end(), r->Profiles[1].ProFileName);
    ASSERT_TRUE(SaveAllSettings(*r, folder.Folder()));
    // The encoding is decided for each file by its own content: the accented name brings a
    // UTF-16LE byte order mark, while profile 0 still begins with plain bytes.
    EXPECT_EQ(ReadBytes(folder / "config" / "Default1.gkp").substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(ReadBytes(folder / "config" / "Default0.gkp").substr(0, 9), "[Setting]");
    auto back = NewRecord();
    LoadAllSettings(*back, folder.Folder());
    EXPECT_EQ(std::u16string(back->Profiles[1].ProFileName), name);
}

TEST(FirstStart, CreatesFoldersOnceAndWritesDefaults) {
    TempFolder folder;
    std::vector<std::string> lines;
    SetDebugSink([&](std::string_view line) { lines.emplace_back(line); });
    const std::string settings = (folder / "deep" / "Kestrava").string() + "/";
    auto r = NewRecord();
    r->CurrentProfile = 0;
    EXPECT_TRUE(WriteFirstStartSettings(*r, settings));
    // Calling it again for existing folders still succeeds, so a caller need not check for them
    // beforehand.
    EXPECT_TRUE(CreateSettingsFolders(settings));  // already there: no second line
    // The sink refers to the local list, so it is removed before the list goes away.
    SetDebugSink({});
    // A single line is expected although several folder levels had to be created.
    EXPECT_EQ(lines, std::vector<std::string>{"CreateDirectory config!\n"});

    auto back = NewRecord();
    LoadAllSettings(*back, settings);
    auto defaults = NewRecord();
    SetAllProfileDefaults(*defaults);
    EXPECT_EQ(back->CurrentProfile, 0);
    EXPECT_EQ(std::memcmp(back->Profiles, defaults->Profiles, sizeof back->Profiles), 0);
}

TEST(RecordExportName, WritesTheTitleUnderTheProfileNumberPlusOne) {
    TempFolder folder;
    WriteBytes(folder / "config.ini", "[Setting]\r\nCurrentProfile=1\r\n");
    // The number goes into the key as passed: 2 gives Profile2, with nothing added here. The
    // missing FileName section is appended and the existing lines stay as they are.
    EXPECT_TRUE(RecordExportName(2, u"raid night", folder.Folder()));
    EXPECT_EQ(ReadBytes(folder / "config.ini"),
              "[Setting]\r\nCurrentProfile=1\r\n[FileName]\r\nProfile2=raid night\r\n");
}

}  // namespace
}  // namespace kestrava
