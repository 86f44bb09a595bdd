/*
 * Exercises the settings checker in memory, then through the command line tool. The profile tests
 * start from the text of a default profile, apply small edits to it, parse the result and compare
 * the complete list of findings, so wording, number and order all count. The config and macro
 * library tests do the same with texts written out by hand. The tool tests work on scratch folders
 * and pin down the exit status, the path in front of each finding, and what the defaults command
 * creates or refuses.
 */
#include "settings/SettingsCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "settings/MacroLibrary.h"
#include "settings/SettingsFiles.h"
#include "tests/settings/SettingsToolFixture.h"

namespace kestrava {
namespace {

using Lines = std::vector<std::string>;
using Edit = std::function<void(std::string&)>;

// The text of a profile file as the programs write it.
std::string GoodProfileText() {
    // Serializing an in-memory document yields exactly the text the writer produces without
    // touching the disk, so the cases below can edit it as a plain string.
    auto profile = std::make_unique<ProfileBlock>();
    SetProfileDefaults(*profile, 0);
    IniDocument file;
    WriteProfileFile(*profile, file);
    return file.Serialize();
}

// Position of the line of key, which must exist.
std::size_t LineOf(const std::string& text, std::string_view key) {
    // The leading line feed and the closing equals sign make the match exact: MacroKeyInfo3 does
    // not hit MacroKeyInfo30. A key on the very first line would not be found, but that line is
    // the section header.
    const std::string start = "\n" + std::string(key) + "=";
    const std::size_t at = text.find(start);
    EXPECT_NE(at, std::string::npos) << key;
    // Steps over the line feed, so the result is the first character of the key. The expectation
    // above does not end the function: for an absent key npos + 1 wraps to 0.
    return at + 1;
}

// The key is captured by value because the returned edit runs long after this call has ended.
Edit RemoveKey(std::string key) {
    return [key](std::string& text) {
        const std::size_t at = LineOf(text, key);
        // The + 2 takes the CR LF along with the line, so no blank line stays behind.
        text.erase(at, text.find("\r\n", at) + 2 - at);
    };
}

// Replaces the value of key with what edit makes of it.
Edit EditValue(std::string key, std::function<void(std::string&)> edit) {
    return [key, edit](std::string& text) {
        const std::size_t at = LineOf(text, key) + key.size() + 1;
        // Both ends are fixed before the edit runs, so the new value may be shorter or longer than
        // the old one and the rest of the text stays intact.
        const std::size_t end = text.find("\r\n", at);
        std::string value = text.substr(at, end - at);
        edit(value);
        text.replace(at, end - at, value);
    };
}

Edit SetValue(std::string key, std::string value) {
    return EditValue(std::move(key), [value](std::string& v) { v = value; });
}

// Encodes a fresh entry, so length and checksum are right and the checker gets as far as the
// fields. The entry starts zeroed, which means change only has to set what a case is about and
// everything else stays within its limits.
Edit SetEntry(int k, std::function<void(MacroKeyInfo&)> change) {
    MacroKeyInfo entry{};
    change(entry);
    return SetValue("MacroKeyInfo" + std::to_string(k), Utf16ToUtf8(EncodeStruct(&entry, sizeof entry)));
}

// Edits run in the order given on a fresh copy of the good text; findings is the full expected
// list, empty when nothing may be reported.
struct FileCase {
    const char* what;
    std::vector<Edit> edits;
    Lines findings;
};

TEST(SettingsCheck, ProfileFile) {
    // A blob is two hex digits per byte plus two for a checksum byte, so the 230 digits of
    // standardkey stand for 114 bytes of data. Changing only the last digit of GKey keeps the
    // length and breaks the checksum. The no-section case overwrites the 9 characters of
    // [Setting]. The last case edits apmLightInfo first, yet expects MediaOption first: findings
    // follow the order of the keys, not that of the edits.
    const FileCase cases[] = {
        {"as written", {}, {}},
        {"missing integer", {RemoveKey("PollingRate")}, {"missing key \"PollingRate\""}},
        {"word for a number",
         {SetValue("LtColor", "two")},
         {"\"LtColor\": \"two\" is not a decimal integer"}},
        {"trailing junk",
         {SetValue("ModifyKey2", "1x")},
         {"\"ModifyKey2\": \"1x\" is not a decimal integer"}},
        {"too big",
         {SetValue("LtSaving", "99999999999")},
         {"\"LtSaving\": 99999999999 does not fit 32 bits"}},
        {"negative is fine", {SetValue("iRGBGreen", "-3")}, {}},
        {"blob two digits short",
         {EditValue("standardkey", [](std::string& v) { v.resize(v.size() - 2); })},
         {"\"standardkey\": 228 hex digits, expected 230"}},
        {"blob checksum",
         {EditValue("GKey", [](std::string& v) { v.back() = v.back() == '0' ? '1' : '0'; })},
         {"\"GKey\": checksum does not match"}},
        {"blob not hex",
         {EditValue("apmLightInfo", [](std::string& v) { v.replace(0, 2, "ZZ"); })},
         {"\"apmLightInfo\": not hexadecimal"}},
        {"missing macro entry", {RemoveKey("MacroKeyInfo3")}, {"missing key \"MacroKeyInfo3\""}},
        {"event count beyond 50",
         {SetEntry(5, [](MacroKeyInfo& e) { e.EventCount = 70; })},
         {"\"MacroKeyInfo5\": EventCount 70 out of range 0..50"}},
        {"unterminated texts",
         {SetEntry(6,
                   [](MacroKeyInfo& e) {
                       // With every unit filled there is no zero left in either text. The one
                       // entry then yields two findings, Name before ProgramPath.
                       std::fill(std::begin(e.Name), std::end(e.Name), u'x');
                       std::fill(std::begin(e.ProgramPath), std::end(e.ProgramPath), u'y');
                   })},
         {"\"MacroKeyInfo6\": Name has no terminating zero",
          "\"MacroKeyInfo6\": ProgramPath has no terminating zero"}},
        {"name too long",
         {SetValue("ProFileName", std::string(300, 'a'))},
         {"\"ProFileName\": 300 units, only 249 are kept"}},
        {"missing text", {RemoveKey("GameFile")}, {"missing key \"GameFile\""}},
        {"no section", {[](std::string& t) { t.replace(0, 9, "[Other]"); }}, {"missing section [Setting]"}},
        {"findings in file order",
         {RemoveKey("apmLightInfo"), SetValue("MediaOption", "")},
         {"\"MediaOption\": \"\" is not a decimal integer", "missing key \"apmLightInfo\""}},
    };
    const std::string good = GoodProfileText();
    for (const FileCase& c : cases) {
        // Each case needs its own copy, or the damage of one would show up in the next.
        std::string text = good;
        for (const Edit& edit : c.edits) edit(text);
        EXPECT_EQ(CheckProfileFile(IniDocument::Parse(text)), c.findings) << c.what;
    }
}

TEST(SettingsCheck, ProfileKeysMatchAsTheReadersDo) {
    // Blanks inside the section brackets, a blank before an equals sign and a lower-case
    // modifykey0 must all still match. If the checker were stricter than that, extra missing-key
    // lines would break the count below.
    const std::string text =
        "[ setting ]\r\nProFileName=x\r\nGameFile=\r\nMediaOption=0\r\nHDDKeyboard=1\r\nLtSwitch=1\r\n"
        "LtEffectType=1\r\nLtFlag =1\r\niRGBRed=1\r\niRGBGreen=1\r\niRGBBlue=1\r\niCrlSliderPos=1\r\n"
        "iResponTime=1\r\niLtPulsation=1\r\nLtColor=1\r\nLtControl=1\r\nLtSaving=1\r\nLtTimeout=1\r\n"
        "PollingRate=1\r\nmodifykey0=1\r\nModifyKey1=1\r\nModifyKey2=1\r\nModifyKey3=1\r\nModifyKey4=1\r\n"
        "ModifyKey5=1\r\n";
    Lines findings = CheckProfileFile(IniDocument::Parse(text));
    // Only the blobs are missing.
    ASSERT_EQ(findings.size(), 2u + kMacroEntryCount + 1u);
    // The size is asserted first because front and back on an empty list are undefined. Between
    // these two lie GKey and the macro entries.
    EXPECT_EQ(findings.front(), "missing key \"standardkey\"");
    EXPECT_EQ(findings.back(), "missing key \"apmLightInfo\"");
}

// Covers the range 0..3 on both sides, with 7 and -1. A profile section such as Default1 may be
// absent without a finding, but once present its blob is measured: 53402 digits are 2 x (26700 +
// 1), the profile bytes and a checksum byte.
TEST(SettingsCheck, ConfigFile) {
    const struct {
        const char* text;
        Lines findings;
    } cases[] = {
        {"[Setting]\r\nCurrentProfile=2\r\nKeyboardPlugIn=1\r\n", {}},
        {"[Setting]\r\nCurrentProfile=7\r\nKeyboardPlugIn=0\r\n",
         {"\"CurrentProfile\": 7 out of range 0..3"}},
        {"[Setting]\r\nCurrentProfile=-1\r\nKeyboardPlugIn=0\r\n",
         {"\"CurrentProfile\": -1 out of range 0..3"}},
        {"[Setting]\r\nCurrentProfile=0\r\n", {"missing key \"KeyboardPlugIn\""}},
        {"[Setting]\r\nCurrentProfile=0\r\nKeyboardPlugIn=yes\r\n",
         {"\"KeyboardPlugIn\": \"yes\" is not a decimal integer"}},
        {"", {"missing section [Setting]"}},
        {"[Setting]\r\nCurrentProfile=0\r\nKeyboardPlugIn=1\r\n[Default1]\r\nDefault1=00\r\n",
         {"\"Default1\": 2 hex digits, expected 53402"}},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckConfigFile(IniDocument::Parse(c.text)), c.findings) << c.text;
}

// Items are keyed by their bare position counting from 0, so a library with number=2 holds the
// keys 0 and 1.
std::string ItemLine(int position, const MacroItem& item) {
    return std::to_string(position) + "=" + Utf16ToUtf8(EncodeStruct(&item, sizeof item)) + "\r\n";
}

TEST(SettingsCheck, MacroLibraryFile) {
    // Zeroed first, so the four units of Jump are followed by a terminator.
    MacroItem good{};
    std::copy_n(u"Jump", 4, good.ItemName);
    good.ItemEventCount = 2;
    // The highest repeat count that is still accepted; the good item thereby tests the upper limit
    // as well.
    good.ItemRepeatCount = 255;
    MacroItem bad = good;
    // 51 is the first event count past the limit of 50. Together with the repeat count and the
    // filled name, this one item must give three findings.
    bad.ItemEventCount = 51;
    bad.ItemRepeatCount = 300;
    std::fill(std::begin(bad.ItemName), std::end(bad.ItemName), u'n');
    const std::string head = "[Macros]\r\n";
    const struct {
        const char* what;
        std::string text;
        Lines findings;
    } cases[] = {
        {"empty library", head + "number=0\r\n", {}},
        {"two good items", head + "number=2\r\n" + ItemLine(0, good) + ItemLine(1, good), {}},
        {"item missing",
         head + "number=3\r\n" + ItemLine(0, good) + ItemLine(2, good),
         {"missing key \"1\""}},
        {"item out of range",
         head + "number=1\r\n" + ItemLine(0, bad),
         {"\"0\": ItemEventCount 51 out of range 0..50", "\"0\": ItemRepeatCount 300 out of range 0..255",
          "\"0\": ItemName has no terminating zero"}},
        {"item cut short", head + "number=1\r\n0=0102\r\n", {"\"0\": 4 hex digits, expected 618"}},
        {"negative count", head + "number=-2\r\n", {"\"number\": -2 out of range 0..1000"}},
        {"huge count gives one line",
         head + "number=100000\r\n",
         {"\"number\": 100000 out of range 0..1000"}},
        {"count not a number", head + "number=abc\r\n", {"\"number\": \"abc\" is not a decimal integer"}},
        {"no count", head, {"missing key \"number\""}},
        {"no section", "[Other]\r\nnumber=1\r\n", {"missing section [Macros]"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckMacroLibraryFile(IniDocument::Parse(c.text)), c.findings) << c.what;
}

TEST(SettingsCheck, ToolReportsFindingsWithTheirPathAndStatus) {
    testing::ScratchFolder scratch;
    const auto good = scratch.Path() / "good.gkp";
    const auto damaged = scratch.Path() / "damaged.gkp";
    testing::PutFile(good, GoodProfileText());
    std::string text = GoodProfileText();
    RemoveKey("LtTimeout")(text);
    testing::PutFile(damaged, text);

    testing::ToolRun run = testing::RunTool({"check", good.string()});
    // Status 0 goes with no output at all, which lets a script rely on either one.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    run = testing::RunTool({"check", damaged.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, damaged.string() + ": missing key \"LtTimeout\"\n");
    // A path that does not exist counts as a finding with status 1, not as a usage mistake, which
    // gives 2.
    run = testing::RunTool({"check", (scratch.Path() / "nothing.gkp").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, (scratch.Path() / "nothing.gkp").string() + ": missing\n");
}

TEST(SettingsCheck, ToolChecksEveryFileOfAFolder) {
    testing::ScratchFolder scratch;
    const std::string folder = scratch.Folder();
    ASSERT_EQ(testing::RunTool({"defaults", folder}).status, 0);
    // The defaults command writes no macro library, so this also shows that a folder without one
    // passes.
    testing::ToolRun run = testing::RunTool({"check", scratch.Path().string()});
    EXPECT_EQ(run.status, 0) << run.out;

    // An absent profile does count as a finding, even though the programs fall back to defaults
    // for it. The library announces one item and has none, which adds the second line; profiles
    // are reported before the library.
    std::filesystem::remove(ProfileFilePath(folder, 2));
    testing::PutFile(MacroLibraryPath(folder), "[Macros]\r\nnumber=1\r\n");
    run = testing::RunTool({"check", scratch.Path().string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, ProfileFilePath(folder, 2).string() + ": missing, defaults are used\n" +
                           MacroLibraryPath(folder).string() + ": missing key \"0\"\n");
}

TEST(SettingsTool, DefaultsWritesWhatTheMonitorsFirstStartWrites) {
    testing::ScratchFolder scratch;
    // Neither level exists yet, so the command has to create the parent folder too.
    const auto target = scratch.Path() / "new" / "Kestrava";
    const testing::ToolRun run = testing::RunTool({"defaults", target.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string folder = target.string() + "/";
    // Compare the bytes before LoadAllSettings runs below: loading records the profiles it read in
    // config.ini and so changes the file.
    EXPECT_EQ(testing::FileBytes(ConfigFilePath(folder)),
              "[Setting]\r\nCurrentProfile=0\r\nKeyboardPlugIn=0\r\n");
    EXPECT_FALSE(std::filesystem::exists(MacroLibraryPath(folder)));

    auto expected = std::make_unique<SettingsRecord>();
    // Both records start from the same cleared state. The memcmp below covers whole blocks,
    // including reserved fields that no profile file stores.
    ClearRecord(*expected);
    SetAllProfileDefaults(*expected);
    auto loaded = std::make_unique<SettingsRecord>();
    ClearRecord(*loaded);
    LoadAllSettings(*loaded, folder);
    EXPECT_EQ(loaded->CurrentProfile, 0);
    EXPECT_EQ(loaded->KeyboardPlugIn, 0);
    for (int n = 0; n < kProfileCount; ++n)
        EXPECT_EQ(std::memcmp(&loaded->Profiles[n], &expected->Profiles[n], sizeof(ProfileBlock)), 0) << n;
}

TEST(SettingsTool, DefaultsRefusesAFolderWithSettings) {
    testing::ScratchFolder scratch;
    testing::PutFile(scratch.Path() / "config.ini", "[Setting]\r\nCurrentProfile=3\r\n");
    testing::ToolRun run = testing::RunTool({"defaults", scratch.Path().string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err, "");
    // Refusing must leave no trace: config.ini keeps its bytes and no config folder appears beside
    // it.
    EXPECT_EQ(testing::FileBytes(scratch.Path() / "config.ini"), "[Setting]\r\nCurrentProfile=3\r\n");
    EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "config"));

    // A regular file where the folder should be is refused as well.
    testing::PutFile(scratch.Path() / "plain-file", "x");
    run = testing::RunTool({"defaults", (scratch.Path() / "plain-file").string()});
    EXPECT_EQ(run.status, 1);
}

TEST(SettingsTool, Usage) {
    // Status 2 stands for a wrong command line, which includes an empty path and a surplus
    // argument; asking for help gives 0.
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{}, 2},         {{"show"}, 2}, {{"frob", "x"}, 2}, {{"show", "a", "b"}, 2}, {{"check", ""}, 2},
        {{"--help"}, 0}, {{"-h"}, 0},
    };
    for (const auto& c : cases) {
        const testing::ToolRun run = testing::RunTool(c.args);
        EXPECT_EQ(run.status, c.status) << ::testing::PrintToString(c.args);
        // Help goes to the output when asked for, to the error stream after a mistake.
        EXPECT_NE((c.status == 0 ? run.out : run.err).find("defaults FOLDER"), std::string::npos);
    }
    testing::ScratchFolder scratch;
    // The command line is correct here and only the file is absent, hence 1 instead of 2, with
    // nothing on the output.
    const testing::ToolRun missing = testing::RunTool({"show", (scratch.Path() / "none.gkp").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
}

}  // namespace
}  // namespace kestrava
