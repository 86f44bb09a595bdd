// What the macro keys page stores for each menu choice, how it captions entries and which menu
// a macro key opens.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "configurator/panels/MacroKeyCore.h"
#include "configurator/panels/CtrlKeyName.h"
#include "tests/configurator/panels/PanelsTestData.h"

namespace kestrava {
namespace {

// Texts that name their number, so every caption shows which string it took.
ShortcutTexts NumberTexts() {
    ShortcutTexts texts;
    // Index 0 holds "s500" and index 25 "s525", so the number in a caption is the text's index
    // plus 500. The names are plain ASCII, so widening them character by character is enough.
    for (int n = 500; n <= 525; ++n) {
        const std::string s = "s" + std::to_string(n);
        texts.emplace_back(s.begin(), s.end());
    }
    return texts;
}

std::string Narrow(const std::u16string& text) {
    std::string out;
    // Each UTF-16 unit gives one character, so a surrogate pair would appear as two question
    // marks. That is enough for comparing and printing the ASCII texts used here.
    for (char16_t unit : text) out += unit < 0x80 ? static_cast<char>(unit) : '?';
    return out;
}

std::unique_ptr<SettingsRecord> FreshRecord(int currentProfile = 0) {
    auto record = std::make_unique<SettingsRecord>();
    ClearRecord(*record);
    SetAllProfileDefaults(*record);
    // The profile is set after clearing and filling in the defaults so that neither step can
    // overwrite it. It is not checked against a range, which is left to the code under test.
    record->CurrentProfile = currentProfile;
    return record;
}

// A macro with count events: event k is usage 4 + k, pressed on even k, released on odd k.
void AddMacro(MacroLibrary& library, std::u16string_view name, int count, int repeat) {
    AddNamedMacro(library, name);
    MacroItem& item = library.At(library.Count() - 1);
    item.ItemEventCount = count;
    item.ItemRepeatCount = repeat;
    // Neighbouring events differ in usage, action and delay, so a shifted or shortened copy is
    // noticed. Event 0 is {4, 1, 0}, event 1 is {5, 2, 10}, and event 11, the last of a
    // twelve-event macro, is {15, 2, 110}. The count must not exceed the size of ItemEvents.
    for (int k = 0; k < count; ++k)
        item.ItemEvents[k] = MacroEvent{static_cast<uint8_t>(4 + k), static_cast<uint8_t>(1 + k % 2),
                                        static_cast<uint16_t>(10 * k)};
}

MacroKeyInfo Entry(uint8_t kind, uint8_t modifiers = 0, uint16_t keyCode = 0) {
    // Everything not passed in is zero, including name, events and program path, so a test sets
    // only the fields it is about.
    MacroKeyInfo entry{};
    entry.Kind = kind;
    entry.Modifiers = modifiers;
    entry.KeyCode = keyCode;
    return entry;
}

using testing::Put;

TEST(EncodeMenuChoice, EveryMenuRow) {
    // A command id becomes a menu code, and that becomes {kind, modifiers, key code}. In the rows
    // with ids 1013 to 1030 the code is the id minus 989, in those from 1060 to 1065 the id minus
    // 986. Both macro ids give code 3, so which macro was chosen has to be taken from the id.
    const struct {
        uint32_t id;
        uint8_t menuCode;
        EncodedChoice encoded;
    } rows[] = {
        {1040, 1, {1, 0, 0}},     {1002, 2, {2, 0, 0}},     {1100, 3, {3, 0, 0}},
        {1107, 3, {3, 0, 0}},     {1013, 24, {6, 0, 0xB2}}, {1014, 25, {6, 0, 0xB0}},
        {1015, 26, {6, 0, 0xB1}}, {1016, 27, {6, 0, 0xC4}}, {1017, 28, {6, 0, 0xBB}},
        {1018, 29, {6, 0, 0xB9}}, {1019, 30, {6, 0, 0xBA}}, {1020, 31, {6, 0, 0xB8}},
        {1021, 32, {6, 0, 0xB3}}, {1022, 33, {6, 0, 0xB4}}, {1028, 39, {6, 0, 0xB7}},
        {1029, 40, {6, 0, 0xC5}}, {1030, 41, {6, 0, 0xC6}}, {1060, 74, {9, 4, 0x3D}},
        {1062, 76, {9, 8, 0x15}}, {1063, 77, {9, 8, 0x07}}, {1064, 78, {6, 0, 0x4E}},
        {1065, 79, {6, 0, 0x4F}}, {1001, 48, {2, 1, 0x1E}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(MenuCodeFromCommand(row.id), row.menuCode) << row.id;
        // The second argument is the macro key's index. It matters for the factory setting, where
        // index 0 gives 0x1E.
        EXPECT_EQ(EncodeMenuChoice(row.menuCode, 0), row.encoded) << row.id;
    }
}

TEST(EncodeMenuChoice, FactorySettingIsCtrlWithTheKeysDigit) {
    // The digit keys have consecutive usages from 0x1E for "1", so key index 3 gets 0x21, which is
    // captioned "Ctrl+4".
    for (int i = 0; i < kMacroKeyCount; ++i)
        EXPECT_EQ(EncodeMenuChoice(kMenuFactory, i), (EncodedChoice{2, 1, static_cast<uint16_t>(0x1E + i)}))
            << i;
}

TEST(EncodeMenuChoice, IdsAndCodesNoItemOffersEncodeNothing) {
    // Inside the handled ranges but without an item of their own.
    for (uint32_t id : {1003u, 1023u, 1027u, 1041u, 1061u, 1098u}) {
        // Kind 0 is how the encoding says that nothing was chosen. A non-zero menu code alone does
        // not prove that an item exists: 1023 gets code 34 and 1061 gets 75, yet both encode to
        // kind 0.
        EXPECT_EQ(EncodeMenuChoice(MenuCodeFromCommand(id), 0).Kind, 0) << id;
    }
    EXPECT_EQ(MenuCodeFromCommand(1003), 0);
    EXPECT_EQ(MenuCodeFromCommand(1023), 34);
    EXPECT_EQ(MenuCodeFromCommand(1061), 75);
    // An id far above the macro range is still translated to the macro code. Whether the library
    // holds such a macro is decided later, when ApplyMenuChoice looks it up.
    EXPECT_EQ(MenuCodeFromCommand(4000), 3);
}

TEST(MacroKeyCaption, EveryKind) {
    const ShortcutTexts texts = NumberTexts();
    MacroKeyInfo macro = Entry(3);
    Put(macro.Name, u"Fire");
    MacroKeyInfo program = Entry(11);
    Put(program.ProgramPath, u"C:\\Games\\Doom\\doom.exe");
    MacroKeyInfo posixProgram = Entry(11);
    Put(posixProgram.ProgramPath, u"/usr/games/quake");
    MacroKeyInfo driveOnly = Entry(11);
    Put(driveOnly.ProgramPath, u"D:setup.exe");
    // The modifier bits are 1 Ctrl, 2 Shift, 4 Alt and 8 Win, named in that order, so 5 reads
    // "Ctrl+Alt+". A code without a name adds nothing after the plus sign, and 0x104 is not
    // reduced to 0x04 here. A program shows the part of its path after the last backslash, slash
    // or drive colon.
    const struct {
        const char* name;
        MacroKeyInfo entry;
        std::string caption;
    } cases[] = {
        {"no function", Entry(1), "s525"},
        {"Ctrl+Alt+A", Entry(2, 5, 0x04), "Ctrl+Alt+A"},
        {"A alone", Entry(2, 0, 0x04), "A"},
        {"all four modifiers in order", Entry(2, 15, 0x3E), "Ctrl+Shift+Alt+Win+F5"},
        {"factory setting of key 3", Entry(2, 1, 0x21), "Ctrl+4"},
        {"modifier only", Entry(2, 2, 0), "Shift+"},
        {"a key code beyond the table", Entry(2, 1, 0x104), "Ctrl+"},
        {"macro", macro, "Fire"},
        {"key", Entry(10, 0, 0x58), "Num Enter"},
        {"key without a name", Entry(10, 0, 0x32), ""},
        {"program", program, "doom.exe"},
        {"program by a POSIX path", posixProgram, "quake"},
        {"program on a drive without folder", driveOnly, "setup.exe"},
        {"kind 0", Entry(0, 1, 0x04), ""},
        {"kind 12", Entry(12, 1, 0x04), ""},
        {"kind 4", Entry(4, 1, 0x04), ""},
        {"kind 5", Entry(5), ""},
        {"kind 7", Entry(7), ""},
        {"kind 8", Entry(8), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Narrow(MacroKeyCaption(c.entry, texts)), c.caption) << c.name;
}

// German writes the Ctrl key "Strg", in the key combination dialog and on the macro keys alike.
TEST(MacroKeyCaption, CtrlIsNamedAsTheLanguageNamesIt) {
    const ShortcutTexts texts = NumberTexts();
    SetCtrlKeyName(u"Strg");
    const std::string german = Narrow(MacroKeyCaption(Entry(2, 5, 0x04), texts));
    // The key's name is not passed to the caption function but kept outside it, so it outlasts
    // this call. It is set back before the checks because the other caption tests expect "Ctrl".
    SetCtrlKeyName(u"");
    EXPECT_EQ(german, "Strg+Alt+A");
    EXPECT_EQ(Narrow(MacroKeyCaption(Entry(2, 5, 0x04), texts)), "Ctrl+Alt+A") << "no name: the English one";
}

TEST(MacroKeyCaption, SpecialFunctions) {
    const ShortcutTexts texts = NumberTexts();
    // The codes do not run parallel to the texts: 0xB2 takes s504 and 0xB0 takes s505, so each
    // needs its own mapping. Some captions are fixed words instead of numbered texts, and codes
    // that the menu does not offer, such as 0xC0, still have one.
    const struct {
        uint16_t code;
        std::string caption;
    } rows[] = {
        {0xB0, "s505"},       {0xB1, "s506"},     {0xB2, "s504"}, {0xB3, "s515"},    {0xB4, "s514"},
        {0xB7, "s520"},       {0xB8, "s511"},     {0xB9, "s509"}, {0xBA, "s510"},    {0xBB, "s508"},
        {0xC4, "s507"},       {0xC5, "s521"},     {0xC6, "s522"}, {0x4E, "s516"},    {0x4F, "s517"},
        {0xC0, "Screensave"}, {0xC2, "Explorer"}, {0xBD, "Back"}, {0xBE, "Forward"}, {0xBF, "Stop loading"},
        {0xC1, "Favorites"},  {0xC7, "F5"},       {0xC3, ""},     {0xB5, ""},        {0x00, ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Narrow(MacroKeyCaption(Entry(6, 0, row.code), texts)), row.caption) << std::hex << row.code;
}

TEST(MacroKeyCaption, WindowsFunctions) {
    const ShortcutTexts texts = NumberTexts();
    // Modifiers and code must match as a pair. 0x3D has a caption with Alt (4) but none with Win
    // (8) or Ctrl (1). Unlike in a key combination, an unknown pair is not put together from its
    // parts.
    const struct {
        uint8_t modifiers;
        uint16_t code;
        std::string caption;
    } rows[] = {
        {4, 0x3D, "s513"},    {8, 0x15, "s519"},   {8, 0x07, "s518"},   {1, 0x1B, "Ctrl+X"},
        {1, 0x06, "Ctrl+C"},  {1, 0x19, "Ctrl+V"}, {1, 0x04, "Ctrl+A"}, {1, 0x09, "Ctrl+F"},
        {1, 0x11, "Ctrl+N"},  {1, 0x13, "Ctrl+P"}, {1, 0x16, "Ctrl+S"}, {1, 0x1D, "Ctrl+Z"},
        {4, 0x2B, "Alt+Tab"}, {8, 0x0F, "Win+L"},  {8, 0x3D, ""},       {1, 0x3D, ""},
        {4, 0x15, ""},        {2, 0x1B, ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Narrow(MacroKeyCaption(Entry(9, row.modifiers, row.code), texts)), row.caption)
            << int(row.modifiers) << " " << std::hex << row.code;
}

// The menu as a readable list: "id:text" per item, "*" after a current one, sub-menus in [].
std::string Describe(const std::vector<MacroMenuItem>& items) {
    std::string out;
    for (const MacroMenuItem& item : items) {
        if (!out.empty()) out += " ";
        // Id 0 stands for a separator, whose text is left out. The brackets come from calling this
        // function again for the sub-menu, so one string compares the whole menu with its order
        // and nesting.
        out += item.id == 0 ? "-" : std::to_string(item.id) + ":" + Narrow(item.text);
        if (item.current == 1) out += "*";
        if (!item.subMenu.empty()) out += "[" + Describe(item.subMenu) + "]";
    }
    return out;
}

const char kSpecialMenu[] =
    "5002:s503[1013:s504 1014:s505 1015:s506 1016:s507 1017:s508 1018:s509 1019:s510 1020:s511]";
// The rows follow the text numbers, not the ids. Each row uses the same text that MacroKeyCaption
// gives for its encoded choice: 1022 encodes to 0xB4, and both show s514. A change to one side
// therefore needs the same change on the other.
const char kWindowsMenu[] =
    "5003:s512[1060:s513 1022:s514 1021:s515 1064:s516 1065:s517 1063:s518 1062:s519 1028:s520 1029:s521 "
    "1030:s522]";
// These rows and the separator before them stay in the menu even when the profile is full.
const char kLastItems[] = "- 1001:s523 1002:s524 1040:s525";

TEST(MacroKeyMenu, Layout) {
    const ShortcutTexts texts = NumberTexts();
    MacroLibrary empty;
    MacroLibrary library;
    AddMacro(library, u" Fire", 2, 1);
    AddMacro(library, u"fire\t", 2, 1);
    AddMacro(library, u"Jump", 2, 1);
    // The stored names are " Fire" and "fire" with a tab. The bound name is compared with these
    // untrimmed forms, so "FIRE" marks neither, although both are shown without their blanks.
    MacroKeyInfo boundToFire = Entry(3);
    Put(boundToFire.Name, u"FIRE");
    MacroKeyInfo combinationNamedFire = Entry(2, 1, 0x1E);
    Put(combinationNamedFire.Name, u"fire");
    const std::string all = std::string(kSpecialMenu) + " " + kWindowsMenu + " " + kLastItems;
    // A full profile loses the two function sub-menus, 5002 and 5003, but keeps the macro
    // sub-menu. An empty library leaves out the separator after 1099 as well as the macro rows.
    const struct {
        const char* name;
        // This is a reference, so both libraries have to outlive the table.
        const MacroLibrary& library;
        MacroKeyInfo entry;
        bool full;
        std::string menu;
    } cases[] = {
        {"empty library", empty, Entry(2, 1, 0x1E), false, "5001:s501[1099:s502] " + all},
        {"profile full", empty, Entry(2, 1, 0x1E), true, std::string("5001:s501[1099:s502] ") + kLastItems},
        // Names trimmed for showing; the bound name matches the stored one only, case ignored.
        {"bound macro marked", library, boundToFire, false,
         "5001:s501[1099:s502 - 1100:Fire 1101:fire 1102:Jump] " + all},
        {"only a macro kind is bound", library, combinationNamedFire, true,
         std::string("5001:s501[1099:s502 - 1100:Fire 1101:fire 1102:Jump] ") + kLastItems},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(BuildMacroKeyMenu(c.entry, c.library, c.full, texts)), c.menu) << c.name;
}

TEST(MacroKeyMenu, MacrosNamedAlikeAreAllMarked) {
    MacroLibrary library;
    AddMacro(library, u" Fire", 1, 1);
    AddMacro(library, u"fire", 1, 1);
    AddMacro(library, u"Fire2", 1, 1);
    // Only case is ignored when looking for the bound macro. " fire" marks " Fire" at 1100 and not
    // "fire" at 1101, because the leading blank counts, and "Fire2" is not marked for merely
    // beginning the same way. The entry's macro index is 0 in these cases, so the mark follows the
    // name and not the index.
    const struct {
        std::u16string_view bound;
        std::string macros;
    } cases[] = {
        {u"fire", "1099:s502 - 1100:Fire 1101:fire* 1102:Fire2"},
        {u" Fire", "1099:s502 - 1100:Fire* 1101:fire 1102:Fire2"},
        {u" fire", "1099:s502 - 1100:Fire* 1101:fire 1102:Fire2"},
        {u"", "1099:s502 - 1100:Fire 1101:fire 1102:Fire2"},
    };
    for (const auto& c : cases) {
        MacroKeyInfo entry = Entry(3);
        Put(entry.Name, c.bound);
        const std::vector<MacroMenuItem> menu = BuildMacroKeyMenu(entry, library, false, NumberTexts());
        EXPECT_EQ(Describe(menu.front().subMenu), c.macros) << Narrow(std::u16string(c.bound));
    }
}

TEST(MacroKeyMenu, ItemWidths) {
    const std::vector<MacroMenuItem> menu = BuildMacroKeyMenu(Entry(1), MacroLibrary{}, false, NumberTexts());
    // Three sub-menus, the separator and three closing items make seven. The check has to stop the
    // test, since the lines below index into the menu.
    ASSERT_EQ(menu.size(), 7u);
    // The widths the sub-menus must have, not the code's names for them.
    EXPECT_EQ(menu[0].subMenuItemWidth, 135);
    EXPECT_EQ(menu[1].subMenuItemWidth, 120);
    EXPECT_EQ(menu[2].subMenuItemWidth, 135);
}

// The dialogs a choice opens, answered as the test says.
class FakePorts : public MacroKeyPorts {
  public:
    void OpenMacroManager() override { ++managerRuns; }
    bool AskKeyCombination(KeyCombination& combination) override {
        // The starting value is noted before the answer is looked at, so a test can check what the
        // dialog was opened with even when it is cancelled.
        asked = combination;
        // Without a prepared answer the dialog counts as cancelled: it returns false and leaves
        // the combination untouched.
        if (!answer) return false;
        combination = *answer;
        return true;
    }

    int managerRuns = 0;
    std::optional<KeyCombination> asked;
    std::optional<KeyCombination> answer;
};

class MenuChoice : public ::testing::Test {
  protected:
    void SetUp() override {
        // Fire is at position 1 and differs from Jump in event count and repeat count, so taking
        // the wrong macro or always the first one is noticed.
        AddMacro(library_, u"Jump", 2, 1);
        AddMacro(library_, u"Fire", 12, 7);
    }

    // The entry with everything a macro choice fills, and other data that must survive.
    static void FillAsMacro(MacroKeyInfo& entry) {
        entry.Kind = 3;
        entry.MenuCode = 3;
        Put(entry.Name, u"Old");
        entry.EventCount = 3;
        entry.Events[0] = {4, 1, 20};
        // The last of the fifty slots is filled although the event count is 3. Clearing only as
        // many events as the count says would leave this one behind.
        entry.Events[49] = {5, 2, 0};
        entry.RepeatCount = 9;
        entry.MacroIndex = 4;
        Put(entry.ProgramPath, u"C:\\x.exe");
    }

    // The profile defaults to 0, but the fixture's record has profile 2 as the current one. Tests
    // that look at the edited entry must therefore pass 2.
    MacroKeyInfo& Key(int i, int profile = 0) { return record_->Profiles[profile].MacroKeyInfo[i]; }
    bool Choose(int key, uint32_t id) { return ApplyMenuChoice(*record_, library_, key, id, ports_); }
    int ChangedFlags() const {
        int count = 0;
        // The flags are added up over all profiles, so a total of 1 together with the expected
        // flag being set proves that no other key was marked, in this profile or another.
        for (const auto& row : record_->MacroKeyChanged)
            for (int32_t flag : row) count += flag;
        return count;
    }

    std::unique_ptr<SettingsRecord> record_ = FreshRecord(2);
    MacroLibrary library_;
    FakePorts ports_;
};

TEST_F(MenuChoice, FactorySettingOfKey3) {
    FillAsMacro(Key(3, 2));
    ASSERT_TRUE(Choose(3, kIdFactorySetting));
    const MacroKeyInfo& e = Key(3, 2);
    EXPECT_EQ(e.Kind, 2);
    EXPECT_EQ(e.Modifiers, 1);
    EXPECT_EQ(e.KeyCode, 0x21);
    EXPECT_EQ(e.MenuCode, 48);
    EXPECT_EQ(Narrow(MacroKeyCaption(e, NumberTexts())), "Ctrl+4");
    EXPECT_EQ(e.Name[0], 0);
    EXPECT_EQ(e.EventCount, 0);
    EXPECT_EQ(e.Events[0].Code, 0);
    EXPECT_EQ(e.Events[49].Code, 0);
    // Kept as they were.
    EXPECT_EQ(e.RepeatCount, 9);
    EXPECT_EQ(e.MacroIndex, 4);
    EXPECT_EQ(Narrow(std::u16string(e.ProgramPath)), "C:\\x.exe");
    EXPECT_EQ(record_->MacroKeyChanged[2][3], 1);
    EXPECT_EQ(ChangedFlags(), 1) << "only key 3 of the current profile";
}

TEST_F(MenuChoice, MacroStoresAllItsEventsRepeatAndPosition) {
    FillAsMacro(Key(1, 2));
    ASSERT_TRUE(Choose(1, kIdFirstMacro + 1));
    const MacroKeyInfo& e = Key(1, 2);
    EXPECT_EQ(e.Kind, 3);
    EXPECT_EQ(e.MenuCode, 3);
    EXPECT_EQ(e.Modifiers, 0);
    EXPECT_EQ(e.KeyCode, 0);
    EXPECT_EQ(e.EventCount, 12);
    // This compares the whole array and not just the twelve events in use, so the old event in
    // slot 49 must have been overwritten too.
    EXPECT_EQ(std::memcmp(e.Events, library_.At(1).ItemEvents, sizeof e.Events), 0);
    // A macro choice replaces the old repeat count of 9 and the old index of 4. The index is the
    // chosen id minus kIdFirstMacro.
    EXPECT_EQ(e.RepeatCount, 7);
    EXPECT_EQ(e.MacroIndex, 1);
    EXPECT_EQ(Narrow(MacroKeyCaption(e, NumberTexts())), "Fire");
    EXPECT_EQ(record_->MacroKeyChanged[2][1], 1);
    EXPECT_EQ(ChangedFlags(), 1);
    const std::vector<MacroMenuItem> menu = BuildMacroKeyMenu(e, library_, false, NumberTexts());
    EXPECT_EQ(Describe(menu.front().subMenu), "1099:s502 - 1100:Jump 1101:Fire*");
}

TEST_F(MenuChoice, MacroNamesAreBoundedToTheEntrysField) {
    // The last unit of the field is kept for the terminator, which leaves 19 for the name. In the
    // pair case 18 letters come first and the emoji needs two units, so only its first half would
    // fit. It is dropped whole and 18 units are stored.
    const struct {
        const char* name;
        std::u16string library;
        std::u16string stored;
    } cases[] = {
        {"19 units fit", u"abcdefghijklmnopqrs", u"abcdefghijklmnopqrs"},
        {"longer names are cut", u"abcdefghijklmnopqrstuvwxyz", u"abcdefghijklmnopqrs"},
        {"a pair is never cut in half", u"abcdefghijklmnopqr\U0001F600z", u"abcdefghijklmnopqr"},
        {"blanks kept as the library has them", u" Fire ", u" Fire "},
    };
    for (const auto& c : cases) {
        MacroLibrary library;
        AddMacro(library, c.library, 1, 1);
        auto record = FreshRecord();
        ASSERT_TRUE(ApplyMenuChoice(*record, library, 0, kIdFirstMacro, ports_)) << c.name;
        const char16_t* name = record->Profiles[0].MacroKeyInfo[0].Name;
        EXPECT_EQ(std::u16string(name), c.stored) << c.name;
        EXPECT_EQ(name[kMacroNameUnits - 1], 0) << c.name;
    }
}

TEST_F(MenuChoice, FunctionsSetTheirCodesAndClearTheMacro) {
    const struct {
        uint32_t id;
        EncodedChoice encoded;
        uint8_t menuCode;
    } cases[] = {
        {1013, {6, 0, 0xB2}, 24}, {1030, {6, 0, 0xC6}, 41}, {1060, {9, 4, 0x3D}, 74},
        {1063, {9, 8, 0x07}, 77}, {1065, {6, 0, 0x4F}, 79}, {1040, {1, 0, 0}, 1},
    };
    for (const auto& c : cases) {
        // Each choice clears the macro data, so the entry has to be filled again for the next case
        // to have something to clear.
        FillAsMacro(Key(5, 2));
        // These leftovers make sure that modifiers and key code are written even when the choice
        // sets them to 0, as "no function" does with {1, 0, 0}.
        Key(5, 2).Modifiers = 3;
        Key(5, 2).KeyCode = 0x55;
        ASSERT_TRUE(Choose(5, c.id)) << c.id;
        const MacroKeyInfo& e = Key(5, 2);
        EXPECT_EQ((EncodedChoice{e.Kind, e.Modifiers, e.KeyCode}), c.encoded) << c.id;
        EXPECT_EQ(e.MenuCode, c.menuCode) << c.id;
        EXPECT_EQ(e.Name[0], 0) << c.id;
        EXPECT_EQ(e.EventCount, 0) << c.id;
        EXPECT_EQ(e.Events[0].Code, 0) << c.id;
    }
}

TEST_F(MenuChoice, KeyCombinationFromTheDialog) {
    FillAsMacro(Key(0, 2));
    Key(0, 2) = Entry(2, kModCtrl, 0x1E);
    Put(Key(0, 2).Name, u"stale");
    // The values are the key code, a flag for "no modifier", and then Ctrl, Shift, Alt and Win.
    // This answer is Ctrl+Shift with 0x0A, which is captioned "G".
    ports_.answer = KeyCombination{0x0A, false, true, true, false, false};
    ASSERT_TRUE(Choose(0, kIdKeyCombination));
    // The dialog was opened with the combination the key had before, Ctrl with 0x1E, and not with
    // an empty one.
    EXPECT_EQ(ports_.asked, (KeyCombination{0x1E, false, true, false, false, false}));
    const MacroKeyInfo& e = Key(0, 2);
    EXPECT_EQ(e.Kind, 2);
    EXPECT_EQ(e.MenuCode, 2);
    EXPECT_EQ(e.Modifiers, kModCtrl | kModShift);
    EXPECT_EQ(e.KeyCode, 0x0A);
    EXPECT_EQ(e.Name[0], 0);
    EXPECT_EQ(Narrow(MacroKeyCaption(e, NumberTexts())), "Ctrl+Shift+G");
    EXPECT_EQ(record_->MacroKeyChanged[2][0], 1);
}

TEST_F(MenuChoice, KeyCombinationWithoutModifier) {
    // The first flag outweighs the four that follow it: all of them are set here, and the stored
    // modifiers are still 0.
    ports_.answer = KeyCombination{0x3E, true, true, true, true, true};
    ASSERT_TRUE(Choose(4, kIdKeyCombination));
    EXPECT_EQ(Key(4, 2).Modifiers, 0);
    EXPECT_EQ(Key(4, 2).KeyCode, 0x3E);
}

TEST_F(MenuChoice, KeyCombinationDialogStartsFromKeysNotFunctionCodes) {
    // Kinds 2, 9 and 10 hold keyboard usages, so the dialog starts from them. The other kinds
    // start it empty, as 0xB2 of a special function is no key to preselect. Only the low byte of
    // the key code is used, so 0x104 starts the dialog at 0x04.
    const struct {
        const char* name;
        MacroKeyInfo entry;
        KeyCombination start;
    } cases[] = {
        {"combination", Entry(2, 0x0F, 0x104), {0x04, false, true, true, true, true}},
        {"windows function", Entry(9, 8, 0x15), {0x15, false, false, false, false, true}},
        {"key", Entry(10, 0, 0x58), {0x58}},
        {"special function", Entry(6, 0, 0xB2), {}},
        {"macro", Entry(3), {}},
        {"no function", Entry(1), {}},
    };
    for (const auto& c : cases) {
        Key(2, 2) = c.entry;
        // Without this reset, a case in which the dialog is not opened could pass with the value
        // noted by the case before it.
        ports_.asked.reset();
        EXPECT_FALSE(Choose(2, kIdKeyCombination)) << c.name;
        EXPECT_EQ(ports_.asked, c.start) << c.name;
    }
}

TEST_F(MenuChoice, CancelledOrMeaninglessChoicesChangeNothing) {
    FillAsMacro(Key(2, 2));
    // The copy is compared byte by byte after each case, so a change to a field that has no check
    // of its own is noticed as well.
    const MacroKeyInfo before = Key(2, 2);
    const struct {
        const char* name;
        int key;
        uint32_t id;
    } cases[] = {
        {"key combination cancelled", 2, kIdKeyCombination},
        {"macro manager", 2, kIdMacroManager},
        {"a macro the library does not hold", 2, kIdFirstMacro + 2},
        {"an id without an item", 2, 1023},
        {"an id below the items", 2, 1003},
        {"a key beyond the six", 6, kIdNoFunction},
        {"a negative key", -1, kIdNoFunction},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Choose(c.key, c.id)) << c.name;
        EXPECT_EQ(std::memcmp(&Key(2, 2), &before, sizeof before), 0) << c.name;
        EXPECT_EQ(ChangedFlags(), 0) << c.name;
    }
    // Opening the macro manager is the one choice here with an effect outside the record. It still
    // returns false, since the key itself was not changed.
    EXPECT_EQ(ports_.managerRuns, 1);
}

TEST_F(MenuChoice, AProfileNumberOutOfRangeEditsProfile0) {
    // With 7 as the current profile, both the entry and its changed flag are taken from profile 0.
    // The two must use the same corrected number, or the flag would mark a profile that was not
    // edited.
    record_->CurrentProfile = 7;
    ASSERT_TRUE(Choose(0, kIdNoFunction));
    EXPECT_EQ(Key(0, 0).Kind, 1);
    EXPECT_EQ(record_->MacroKeyChanged[0][0], 1);
}

}  // namespace
}  // namespace kestrava
