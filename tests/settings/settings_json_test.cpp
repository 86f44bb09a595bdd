/*
 * Checks the JSON written for settings, both from ProfileJson called directly and from the tool's
 * show command on profile files, macro libraries, config files and folders. SampleProfile fills a
 * block with telling values, JsonReader parses the output, and ExpectProfile compares it with the
 * block field by field through ExpectNumbers and ExpectEvents. Library and config outputs are
 * compared character by character instead. Tests that touch files each make their own
 * ScratchFolder, so they share no state.
 */
#include "settings/SettingsJson.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>

#include "settings/SettingsFiles.h"
#include "tests/settings/MiniJson.h"
#include "tests/settings/SettingsToolFixture.h"

namespace kestrava {
namespace {

using testing::Json;
using testing::JsonReader;

// Compared with Keys() as a vector, so a missing, extra or reordered key fails. A new field in the
// profile JSON needs its place here and a value check in ExpectProfile.
const std::vector<std::string> kProfileKeys = {
    "ProFileName",  "GameFile",    "MediaOption", "HDDKeyboard",  "LtSwitch",      "LtEffectType",
    "LtFlag",       "iRGBRed",     "iRGBGreen",   "iRGBBlue",     "iCrlSliderPos", "iResponTime",
    "iLtPulsation", "LtColor",     "LtControl",   "LtSaving",     "LtTimeout",     "PollingRate",
    "ModifyKey",    "standardkey", "GKey",        "MacroKeyInfo", "apmLightInfo",
};
const std::vector<std::string> kEntryKeys = {"Index",       "Kind",       "Modifiers",  "MenuCode",
                                             "KeyCode",     "MacroIndex", "Name",       "EventCount",
                                             "RepeatCount", "Events",     "ProgramPath"};

std::string Utf8(std::u16string_view text) {
    return Utf16ToUtf8(text);
}

// N is deduced from the record's array, so the expected length follows the field's declaration. A
// failed ASSERT returns from this helper only, before the loop can index too far; the calling test
// goes on.
template <typename T, std::size_t N>
void ExpectNumbers(const Json& array, const T (&values)[N], const char* what) {
    ASSERT_EQ(array.items.size(), N) << what;
    for (std::size_t i = 0; i < N; ++i) EXPECT_EQ(array[i].number, values[i]) << what << "[" << i << "]";
}

// count is the number of events that should be shown, not the length of the array behind expected,
// so the caller has to clamp it.
void ExpectEvents(const Json& events, const MacroEvent* expected, int count) {
    ASSERT_EQ(events.items.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(events[i].Keys(), (std::vector<std::string>{"Code", "Action", "Delay"}));
        EXPECT_EQ(events[i]["Code"].number, expected[i].Code);
        EXPECT_EQ(events[i]["Action"].number, expected[i].Action);
        EXPECT_EQ(events[i]["Delay"].number, expected[i].Delay);
    }
}

void ExpectProfile(const Json& j, const ProfileBlock& p) {
    ASSERT_EQ(j.Keys(), kProfileKeys);
    EXPECT_EQ(j["ProFileName"].text, Utf8(FieldText(p.ProFileName, kProfileNameUnits)));
    EXPECT_EQ(j["GameFile"].text, Utf8(FieldText(p.GameFile, kGameFileUnits)));
    const std::pair<const char*, int32_t> integers[] = {
        {"MediaOption", p.MediaOption},
        {"HDDKeyboard", p.HDDKeyboard},
        {"LtSwitch", p.LtSwitch},
        {"LtEffectType", p.LtEffectType},
        {"LtFlag", p.LtFlag},
        {"iRGBRed", p.iRGBRed},
        {"iRGBGreen", p.iRGBGreen},
        {"iRGBBlue", p.iRGBBlue},
        {"iCrlSliderPos", p.iCrlSliderPos},
        {"iResponTime", p.iResponTime},
        {"iLtPulsation", p.iLtPulsation},
        {"LtColor", p.LtColor},
        {"LtControl", p.LtControl},
        {"LtSaving", p.LtSaving},
        {"LtTimeout", p.LtTimeout},
        {"PollingRate", p.PollingRate},
    };
    for (const auto& [key, value] : integers) EXPECT_EQ(j[key].number, value) << key;
    ExpectNumbers(j["ModifyKey"], p.ModifyKey, "ModifyKey");
    ExpectNumbers(j["standardkey"], p.standardkey, "standardkey");
    ExpectNumbers(j["GKey"], p.GKey, "GKey");
    ExpectNumbers(j["apmLightInfo"], p.apmLightInfo, "apmLightInfo");
    const Json& entries = j["MacroKeyInfo"];
    ASSERT_EQ(entries.items.size(), 32u);
    for (int k = 0; k < kMacroEntryCount; ++k) {
        SCOPED_TRACE("MacroKeyInfo " + std::to_string(k));
        const Json& e = entries[k];
        const MacroKeyInfo& m = p.MacroKeyInfo[k];
        ASSERT_EQ(e.Keys(), kEntryKeys);
        EXPECT_EQ(e["Index"].number, m.Index);
        EXPECT_EQ(e["Kind"].number, m.Kind);
        EXPECT_EQ(e["Modifiers"].number, m.Modifiers);
        EXPECT_EQ(e["MenuCode"].number, m.MenuCode);
        EXPECT_EQ(e["KeyCode"].number, m.KeyCode);
        EXPECT_EQ(e["MacroIndex"].number, m.MacroIndex);
        EXPECT_EQ(e["Name"].text, Utf8(FieldText(m.Name, kMacroNameUnits)));
        EXPECT_EQ(e["EventCount"].number, m.EventCount);
        EXPECT_EQ(e["RepeatCount"].number, m.RepeatCount);
        // The stored EventCount can exceed the Events array. The JSON reports it unchanged but
        // lists no more than the array holds: 3 gives three events, 300 gives 50.
        ExpectEvents(e["Events"], m.Events, std::min<int>(m.EventCount, kMaxMacroEvents));
        EXPECT_EQ(e["ProgramPath"].text, Utf8(FieldText(m.ProgramPath, kProgramPathUnits)));
    }
}

// Zeroes the whole field first, so a shorter text leaves no remains of an earlier one. A text of N
// or more units is cut to N and leaves no terminating zero.
template <std::size_t N>
void Put(char16_t (&field)[N], std::u16string_view text) {
    std::fill(field, field + N, u'\0');
    std::copy_n(text.begin(), std::min(text.size(), N), field);
}

// A profile that uses every kind of field, with values that differ from the defaults.
std::unique_ptr<ProfileBlock> SampleProfile() {
    auto p = std::make_unique<ProfileBlock>();
    SetProfileDefaults(*p, 1);
    // Covers quotes and a backslash that need escaping, a letter of two UTF-8 bytes, and a
    // character that takes two UTF-16 units and four UTF-8 bytes.
    Put(p->ProFileName, u"Raid \"night\" \\ caf\u00e9 \U0001D11E");
    Put(p->GameFile, u"/home/me/games/raid.exe");
    p->LtFlag = 7;
    p->iRGBGreen = -5;
    p->PollingRate = 2147483647;
    // Gives -1, 2, 5, 8, 11 and 14, all different, so a shifted or reordered array is noticed.
    for (int k = 0; k < 6; ++k) p->ModifyKey[k] = k * 3 - 1;
    p->standardkey[31] = 0x04;
    p->standardkey[45] = 0x14;
    // Steps of 17 reach from 0 to 255 in 16 entries, including bytes that would turn negative if
    // read as signed.
    for (int i = 0; i < 16; ++i) p->apmLightInfo[i] = static_cast<uint8_t>(i * 17);
    MacroKeyInfo& fire = p->MacroKeyInfo[3];
    fire.Kind = 3;
    Put(fire.Name, u"Fire");
    fire.EventCount = 3;
    fire.RepeatCount = 2;
    fire.MacroIndex = 4;
    fire.Events[0] = {0x2C, 1, 25};
    fire.Events[1] = {0x2C, 2, 65535};
    fire.Events[2] = {0xF0, 1, 0};
    fire.Events[3] = {0x99, 9, 9};  // beyond EventCount: not shown
    MacroKeyInfo& launch = p->MacroKeyInfo[31];
    launch.Kind = 5;
    launch.KeyCode = 0x1234;
    Put(launch.ProgramPath, u"/usr/bin/steam");
    return p;
}

TEST(SettingsJson, ProfileParsesBackToEveryField) {
    const auto p = SampleProfile();
    const Json j = JsonReader::Parse(ProfileJson(*p));
    ExpectProfile(j, *p);
    // ExpectProfile builds its expected texts with Utf16ToUtf8, so a wrong conversion could look
    // right on both sides. These literal bytes do not depend on that function.
    EXPECT_EQ(j["ProFileName"].text, "Raid \"night\" \\ caf\xC3\xA9 \xF0\x9D\x84\x9E");
    EXPECT_EQ(j["MacroKeyInfo"][3]["Events"].items.size(), 3u);
}

TEST(SettingsJson, TextsAreEscapedAndBounded) {
    auto p = std::make_unique<ProfileBlock>();
    Put(p->ProFileName, u"tab\tline\nbell\x07quote\"back\\slash\x7F");
    // A surrogate without its partner has no valid UTF-8 form, so the output is expected to hold
    // U+FFFD, the bytes EF BF BD.
    Put(p->GameFile, u"lone \xD800 surrogate");
    std::fill(std::begin(p->MacroKeyInfo[0].Name), std::end(p->MacroKeyInfo[0].Name), u'x');  // no zero
    p->MacroKeyInfo[1].EventCount = 300;
    const std::string text = ProfileJson(*p);
    const Json j = JsonReader::Parse(text);  // throws on raw control characters or bad UTF-8
    EXPECT_EQ(j["ProFileName"].text, "tab\tline\nbell\x07quote\"back\\slash\x7F");
    EXPECT_EQ(j["GameFile"].text, "lone \xEF\xBF\xBD surrogate");
    // The field is full and has no terminator, so reading must stop after its 20 units instead of
    // running into the next field.
    EXPECT_EQ(j["MacroKeyInfo"][0]["Name"].text, std::string(20, 'x'));
    EXPECT_EQ(j["MacroKeyInfo"][1]["EventCount"].number, 300);
    EXPECT_EQ(j["MacroKeyInfo"][1]["Events"].items.size(), 50u);
}

TEST(SettingsJson, ShowOfAProfileFileGivesItsFields) {
    testing::ScratchFolder scratch;
    const auto p = SampleProfile();
    const auto path = scratch.Path() / "raid.gkp";
    ASSERT_TRUE(WriteProfileFile(*p, path));
    const testing::ToolRun run = testing::RunTool({"show", path.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectProfile(JsonReader::Parse(run.out), *p);
}

// Keys missing from a file are not treated like a missing file. Here LtFlag and ModifyKey become
// -1, the name stays empty and the key matrix is 0, while a profile file absent from a folder gets
// full defaults with a name such as #4.
TEST(SettingsJson, ShowOfAProfileFileWithoutKeysShowsWhatALoadGives) {
    testing::ScratchFolder scratch;
    const auto path = scratch.Path() / "thin.gkp";
    testing::PutFile(path, "[Setting]\r\nPollingRate=2\r\n");
    const testing::ToolRun run = testing::RunTool({"show", path.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json j = JsonReader::Parse(run.out);
    EXPECT_EQ(j["PollingRate"].number, 2);
    EXPECT_EQ(j["LtFlag"].number, -1);
    EXPECT_EQ(j["ModifyKey"][5].number, -1);
    EXPECT_EQ(j["ProFileName"].text, "");
    EXPECT_EQ(j["standardkey"][0].number, 0);
}

TEST(SettingsJson, ShowOfAMacroLibraryIsStable) {
    testing::ScratchFolder scratch;
    MacroLibrary library;
    AddNamedMacro(library, u"Jump");
    library.At(0).ItemRepeatCount = 2;
    library.At(0).ItemEventCount = 2;
    library.At(0).ItemEvents[0] = {0x2C, 1, 30};
    library.At(0).ItemEvents[1] = {0x2C, 2, 0};
    AddNamedMacro(library, u"Empty");
    ASSERT_TRUE(SaveMacroLibrary(library, scratch.Folder()));
    const testing::ToolRun run = testing::RunTool({"show", (scratch.Path() / "sequence.dat").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Spacing, key order and line ends all count here. Each event stays on one line, codes are
    // decimal, so 0x2C becomes 44, and an empty list is written as [].
    EXPECT_EQ(run.out,
              "{\n"
              "  \"Macros\": [\n"
              "    {\n"
              "      \"ItemName\": \"Jump\",\n"
              "      \"ItemRepeatCount\": 2,\n"
              "      \"ItemEventCount\": 2,\n"
              "      \"ItemEvents\": [\n"
              "        {\"Code\": 44, \"Action\": 1, \"Delay\": 30},\n"
              "        {\"Code\": 44, \"Action\": 2, \"Delay\": 0}\n"
              "      ]\n"
              "    },\n"
              "    {\n"
              "      \"ItemName\": \"Empty\",\n"
              "      \"ItemRepeatCount\": 0,\n"
              "      \"ItemEventCount\": 0,\n"
              "      \"ItemEvents\": []\n"
              "    }\n"
              "  ]\n"
              "}\n");
}

TEST(SettingsJson, ShowOfAFolderMatchesALoadAndWritesNothing) {
    testing::ScratchFolder scratch;
    const std::string folder = scratch.Folder();
    ASSERT_EQ(testing::RunTool({"defaults", folder}).status, 0);
    const auto sample = SampleProfile();
    ASSERT_TRUE(WriteProfileFile(*sample, ProfileFilePath(folder, 2)));
    std::filesystem::remove(ProfileFilePath(folder, 3));  // a missing profile gets its defaults
    MacroLibrary library;
    AddNamedMacro(library, u"Fire");
    ASSERT_TRUE(SaveMacroLibrary(library, folder));
    const std::string configBefore = testing::FileBytes(ConfigFilePath(folder));

    const testing::ToolRun run = testing::RunTool({"show", scratch.Path().string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(testing::FileBytes(ConfigFilePath(folder)), configBefore);
    EXPECT_FALSE(std::filesystem::exists(ProfileFilePath(folder, 3)));

    auto loaded = std::make_unique<SettingsRecord>();
    ClearRecord(*loaded);
    // The load comes after both file checks, so whatever it may write to the folder cannot affect
    // their result.
    LoadAllSettings(*loaded, folder);
    EXPECT_EQ(run.out, SettingsFolderJson(*loaded, library));

    const Json j = JsonReader::Parse(run.out);
    EXPECT_EQ(j.Keys(), (std::vector<std::string>{"CurrentProfile", "KeyboardPlugIn", "Profiles", "Macros"}));
    ASSERT_EQ(j["Profiles"].items.size(), 4u);
    ExpectProfile(j["Profiles"][2], *sample);
    EXPECT_EQ(j["Profiles"][3]["ProFileName"].text, "#4");
    EXPECT_EQ(j["Macros"][0]["ItemName"].text, "Fire");
}

TEST(SettingsJson, ShowTellsFilesApartByNameAndContent) {
    testing::ScratchFolder scratch;
    testing::PutFile(scratch.Path() / "config.ini", "[Setting]\r\nCurrentProfile=2\r\n");
    // A [Setting] section alone does not mark a config file, since thin.gkp above has one and is
    // shown as a profile. KeyboardPlugIn is missing from this file and appears as -1.
    testing::ToolRun run = testing::RunTool({"show", (scratch.Path() / "config.ini").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "{\n  \"CurrentProfile\": 2,\n  \"KeyboardPlugIn\": -1\n}\n");

    // A library kept under another name is still a library.
    testing::PutFile(scratch.Path() / "backup.ini", "[Macros]\r\nnumber=0\r\n");
    run = testing::RunTool({"show", (scratch.Path() / "backup.ini").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "{\n  \"Macros\": []\n}\n");
}

// Opening a pipe for reading normally blocks until a writer appears. The tool therefore runs on
// another thread, so that a hang becomes a failed test and not a stuck one.
TEST(SettingsJson, ShowOfAFolderSkipsAProfileThatIsAPipe) {
    testing::ScratchFolder scratch;
    const std::string folder = scratch.Folder();
    ASSERT_EQ(testing::RunTool({"defaults", folder}).status, 0);
    const std::filesystem::path pipe = ProfileFilePath(folder, 1);
    std::filesystem::remove(pipe);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    auto run = std::async(std::launch::async, [&] { return testing::RunTool({"show", folder}); });
    // The destructor of a future from std::async waits for its thread, so giving up after five
    // seconds is not enough; the reader must be let go first.
    if (run.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Release the reader blocked on the pipe so the test ends.
        const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        // The non-blocking open fails if nobody has the pipe open for reading, hence the check.
        // Closing the only writer gives the reader end of file, so it can finish.
        if (writer >= 0) close(writer);
        run.wait();
        FAIL() << "show blocked on a pipe";
    }
    const testing::ToolRun result = run.get();
    ASSERT_EQ(result.status, 0) << result.err;
    // The pipe is passed over like an unreadable profile: index 1 shows the default name #2 and
    // the run still succeeds.
    EXPECT_EQ(JsonReader::Parse(result.out)["Profiles"][1]["ProFileName"].text, "#2");
}

}  // namespace
}  // namespace kestrava
