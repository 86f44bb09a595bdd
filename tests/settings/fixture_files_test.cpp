// Files as other machines leave them: a config.ini in UTF-16LE, a profile in the Windows 8-bit
// code page with blanks and other spellings in its key names, a macro library in UTF-8 with BOM.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "settings/MacroLibrary.h"
#include "settings/SettingsFiles.h"
#include "tests/settings/TempFolder.h"

namespace kestrava {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
namespace fs = std::filesystem;

fs::path Fixture(const char* name) {
    return fs::path(KESTRAVA_SOURCE_DIR) / "tests/settings/fixtures" / name;
}

TEST(FixtureFiles, EachIsRewrittenToItsOwnBytes) {
    struct Case {
        const char* name;
        IniEncoding encoding;
    } cases[] = {
        {"config_utf16.ini", IniEncoding::Utf16Le},
        {"profile_cp1252.gkp", IniEncoding::Ansi},
        {"sequence_utf8bom.dat", IniEncoding::Utf8Bom},
    };
    for (const Case& c : cases) {
        // Nothing is changed between loading and serializing, so any difference in bytes, be it
        // the mark, blanks or key spelling, comes from the reader or the writer.
        const IniDocument doc = IniDocument::Load(Fixture(c.name));
        EXPECT_EQ(doc.Encoding(), c.encoding) << c.name;
        EXPECT_EQ(doc.Serialize(), ReadBytes(Fixture(c.name))) << c.name;
    }
}

TEST(FixtureFiles, ProfileInTheWindowsCodePage) {
    auto p = std::make_unique<ProfileBlock>();
    // Starting from zero bytes, the values other than zero checked below can only have been set by
    // ReadProfileFile.
    std::memset(p.get(), 0, sizeof *p);
    ReadProfileFile(*p, Fixture("profile_cp1252.gkp"));
    EXPECT_EQ(std::u16string(p->ProFileName), u"Café €");
    EXPECT_EQ(std::u16string(p->GameFile), u"C:\\Games\\arena.exe");
    EXPECT_EQ(p->LtFlag, 4);
    EXPECT_EQ(p->PollingRate, 3);
    EXPECT_EQ(p->iRGBRed, -1);
    EXPECT_EQ(p->standardkey[0], 0x39);
    // Index 0 has its own check above; from index 1 on the matrix must equal the default one.
    EXPECT_EQ(std::memcmp(p->standardkey + 1, kDefaultKeyMatrix + 1, kKeyMatrixSize - 1), 0);
    EXPECT_EQ(p->GKey[7], 0x41);
    const MacroKeyInfo& entry = p->MacroKeyInfo[0];
    EXPECT_EQ(entry.Kind, 3);
    EXPECT_EQ(std::u16string(entry.Name), u"Jump");
    EXPECT_EQ(entry.EventCount, 2);
    EXPECT_EQ(entry.Events[0].Delay, 30);

    // Written back, the file stays in its code page and keeps its own key spellings.
    TempFolder folder;
    // The write goes to a copy, so the fixture in the source folder stays as it is for the other
    // tests.
    fs::copy_file(Fixture("profile_cp1252.gkp"), folder / "p.gkp");
    ASSERT_TRUE(WriteProfileFile(*p, folder / "p.gkp"));
    const IniDocument back = IniDocument::Load(folder / "p.gkp");
    EXPECT_EQ(back.Encoding(), IniEncoding::Ansi);
    EXPECT_EQ(back.GetText("Setting", "ProFileName"), u"Café €");
    const auto keys = back.KeyNames("Setting");
    // The file spells the key standardKey, the struct field standardkey. Finding the first once
    // and the second not at all shows that the write updated the existing line, matching it
    // without regard to case, and did not add a second one.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), u"standardKey"), 1);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), u"standardkey"), 0);
}

TEST(FixtureFiles, ConfigInUtf16StaysUtf16) {
    TempFolder folder;
    // LoadAllSettings looks in a folder, not at a given file, so the copy must carry the name
    // config.ini.
    fs::copy_file(Fixture("config_utf16.ini"), folder / "config.ini");
    auto r = std::make_unique<SettingsRecord>();
    ClearRecord(*r);
    LoadAllSettings(*r, folder.Folder());
    EXPECT_EQ(r->CurrentProfile, 2);
    EXPECT_EQ(r->KeyboardPlugIn, 1);

    // The loaded value was 2, so the save has a real change to write into the UTF-16 file.
    r->CurrentProfile = 0;
    fs::create_directory(folder / "config");
    ASSERT_TRUE(SaveAllSettings(*r, folder.Folder()));
    const IniDocument config = IniDocument::Load(folder / "config.ini");
    EXPECT_EQ(config.Encoding(), IniEncoding::Utf16Le);
    // The default of -1 tells a key that was lost from one that was saved as 0.
    EXPECT_EQ(config.GetInt("Setting", "CurrentProfile", -1), 0);
    // The test never touches this name, and its mix of accented and Japanese letters must come
    // through the rewrite whole.
    EXPECT_EQ(config.GetText("FileName", "Profile3"), u"Équipe 日本");
}

TEST(FixtureFiles, MacroLibraryInUtf8) {
    TempFolder folder;
    fs::copy_file(Fixture("sequence_utf8bom.dat"), folder / "sequence.dat");
    MacroLibrary library;
    LoadMacroLibrary(library, folder.Folder());
    // An assertion rather than an expectation, because the checks below read entry 0 and need it
    // to exist.
    ASSERT_EQ(library.Count(), 1u);
    EXPECT_EQ(std::u16string(library.At(0).ItemName), u"Jump");
    EXPECT_EQ(library.At(0).ItemRepeatCount, 1);
    EXPECT_EQ(library.At(0).ItemEventCount, 2);
    // Index 1 is the last of the two events, so the list was read to its end.
    EXPECT_EQ(library.At(0).ItemEvents[1].Action, 2);
}

}  // namespace
}  // namespace kestrava
