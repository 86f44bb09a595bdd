/*
 * Checks the macro library: how it is stored in sequence.dat, and how it is matched with and
 * filled from the macro entries of the profiles. Item and Entry build the two forms of a macro
 * with the same event pattern, so equal arguments give macros that compare as equal and a test
 * changes only the part it is about. The file tests save and load through a temporary folder or
 * feed an IniDocument straight to the loader. The merge test at the end combines finding, updating
 * and adding on a whole settings record.
 */
#include "settings/MacroLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "settings/SettingsFiles.h"
#include "tests/settings/TempFolder.h"

namespace kestrava {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// The name is copied without a terminator, which works because a new item is zero-filled; it must
// be shorter than ItemName. The number of events is not bounded here, so callers stay within
// kMaxMacroEvents.
std::unique_ptr<MacroItem> Item(std::u16string_view name, int events, int repeat = 1) {
    auto item = NewMacroItem();
    std::copy(name.begin(), name.end(), item->ItemName);
    item->ItemRepeatCount = repeat;
    item->ItemEventCount = events;
    // Event 1, for example, becomes {5, 2, 10}: the code counts up from 4, the second value
    // alternates between 1 and 2, and the delay grows by 10.
    for (int i = 0; i < events; ++i)
        item->ItemEvents[i] = {static_cast<uint8_t>(0x04 + i), static_cast<uint8_t>(1 + i % 2),
                               static_cast<uint16_t>(10 * i)};
    return item;
}

// The default kind of 3 marks a macro. EventCount takes the number as given, but at most
// kMaxMacroEvents events are filled in, so an entry can claim more than it holds.
MacroKeyInfo Entry(std::u16string_view name, int events, int repeat = 1, uint8_t kind = 3) {
    MacroKeyInfo entry;
    // Clearing the whole struct supplies the name's terminator and zeroes the events past the
    // count.
    std::memset(&entry, 0, sizeof entry);
    entry.Kind = kind;
    std::copy(name.begin(), name.end(), entry.Name);
    entry.EventCount = static_cast<uint16_t>(events);
    entry.RepeatCount = repeat;
    for (int i = 0; i < events && i < kMaxMacroEvents; ++i)
        entry.Events[i] = {static_cast<uint8_t>(0x04 + i), static_cast<uint8_t>(1 + i % 2),
                           static_cast<uint16_t>(10 * i)};
    return entry;
}

// Reads up to the terminator, so the item's name must have one.
std::u16string NameOf(const MacroItem& item) {
    return item.ItemName;
}

TEST(MacroLibraryFile, EmptyLibraryIsOnlyTheCount) {
    TempFolder folder;
    MacroLibrary library;
    ASSERT_TRUE(SaveMacroLibrary(library, folder.Folder()));
    EXPECT_EQ(ReadBytes(folder / "sequence.dat"), "[Macros]\r\nnumber=0\r\n");

    MacroLibrary full;
    full.Append(Item(u"a", 1));
    // A stored count of 0 empties even a filled library, whereas a file with macros leaves a
    // filled one alone, as LoadingIntoAFilledLibraryChangesNothing shows.
    LoadMacroLibrary(full, folder.Folder());
    EXPECT_TRUE(full.Empty());
}

TEST(MacroLibraryFile, SavedAndLoadedBack) {
    TempFolder folder;
    MacroLibrary library;
    library.Append(Item(u"Jump", 2));
    library.Append(Item(u"Fire ж", 50, 255));
    library.Append(Item(u"", 0, 0));
    ASSERT_TRUE(SaveMacroLibrary(library, folder.Folder()));
    const IniDocument file = IniDocument::Load(folder / "sequence.dat");
    EXPECT_EQ(file.KeyNames("Macros"), (std::vector<std::u16string>{u"number", u"0", u"1", u"2"}));
    // The value is the whole struct in hex plus a checksum byte: 618 digits are 309 bytes, so
    // MacroItem has 308. A change to its layout would make stored macros fail the length check.
    EXPECT_EQ(file.RawValue("Macros", "1")->size(), 618u);

    MacroLibrary back;
    LoadMacroLibrary(back, folder.Folder());
    ASSERT_EQ(back.Count(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(&back.At(i), &library.At(i), sizeof(MacroItem)), 0) << i;
}

TEST(MacroLibraryFile, LoadingIntoAFilledLibraryChangesNothing) {
    TempFolder folder;
    MacroLibrary other;
    other.Append(Item(u"x", 1));
    other.Append(Item(u"y", 1));
    SaveMacroLibrary(other, folder.Folder());
    MacroLibrary library;
    library.Append(Item(u"mine", 3));
    LoadMacroLibrary(library, folder.Folder());
    ASSERT_EQ(library.Count(), 1u);
    EXPECT_EQ(NameOf(library.At(0)), u"mine");
}

// Key n belongs to position n, so an unusable item becomes an empty one instead of being skipped,
// which would shift the macros after it. Item 1 is missing, item 2 has a wrong checksum and item 3
// is too short.
TEST(MacroLibraryFile, MissingOrDamagedItemsBecomeZeroFilledItems) {
    auto good = Item(u"good", 2);
    std::u16string damaged = EncodeStruct(good.get(), sizeof(MacroItem));
    // The last digit belongs to the checksum. It is swapped for a different valid digit, so length
    // and hex checks still pass and only the sum is wrong.
    damaged.back() = damaged.back() == u'0' ? u'1' : u'0';
    IniDocument file;
    file.SetInt("Macros", "number", 4);
    file.SetStruct("Macros", "0", good.get(), sizeof(MacroItem));
    file.SetText("Macros", "2", damaged);
    file.SetText("Macros", "3", u"00");
    MacroLibrary library;
    LoadMacroLibrary(library, file);
    ASSERT_EQ(library.Count(), 4u);
    EXPECT_EQ(NameOf(library.At(0)), u"good");
    const auto zero = NewMacroItem();
    for (std::size_t i : {1u, 2u, 3u})
        EXPECT_EQ(std::memcmp(&library.At(i), zero.get(), sizeof(MacroItem)), 0) << i;
}

// Negative counts are taken as 0 and huge ones stop at kMaxLibraryMacros, so the file cannot
// dictate how much is allocated.
TEST(MacroLibraryFile, OutsideValuesAreBounded) {
    struct Case {
        const char* what;
        std::string file;
        std::size_t count;
    } cases[] = {
        {"no file", "", 0},
        {"number 0", "[Macros]\r\nnumber=0\r\n", 0},
        {"negative number", "[Macros]\r\nnumber=-3\r\n", 0},
        {"huge number", "[Macros]\r\nnumber=2147483647\r\n", static_cast<std::size_t>(kMaxLibraryMacros)},
        {"number without macros", "[Macros]\r\nnumber=2\r\n", 2},
    };
    for (const Case& c : cases) {
        MacroLibrary library;
        LoadMacroLibrary(library, IniDocument::Parse(c.file));
        EXPECT_EQ(library.Count(), c.count) << c.what;
    }

    MacroItem wild;
    std::memset(&wild, 0x41, sizeof wild);  // no terminator, counts far out of range
    for (int32_t count : {999, -5}) {
        wild.ItemEventCount = count;
        IniDocument file;
        file.SetInt("Macros", "number", 1);
        // SetStruct adds a correct checksum, so the item passes the blob checks and only the
        // loader's own bounds can catch its values: 999 events become kMaxMacroEvents, -5 becomes
        // 0, and the name is terminated.
        file.SetStruct("Macros", "0", &wild, sizeof wild);
        MacroLibrary library;
        LoadMacroLibrary(library, file);
        ASSERT_EQ(library.Count(), 1u);
        EXPECT_EQ(library.At(0).ItemEventCount, count < 0 ? 0 : kMaxMacroEvents);
        EXPECT_EQ(NameOf(library.At(0)).size(), static_cast<std::size_t>(kMaxMacroItemNameLength));
    }
}

TEST(MacroLibraryFile, RemovedMacrosLeaveNoKeys) {
    TempFolder folder;
    MacroLibrary library;
    for (auto name : {u"one", u"two", u"three"}) AddNamedMacro(library, name);
    // Removing position 1 moves "three" down into its place, and the saved keys are numbered anew
    // without a gap.
    RemoveMacroAt(library, 1);
    RemoveMacroAt(library, 7);  // no such position: nothing happens
    RemoveMacroAt(library, -1);
    ASSERT_TRUE(SaveMacroLibrary(library, folder.Folder()));
    const IniDocument file = IniDocument::Load(folder / "sequence.dat");
    EXPECT_EQ(file.KeyNames("Macros"), (std::vector<std::u16string>{u"number", u"0", u"1"}));
    EXPECT_EQ(file.GetInt("Macros", "number", -1), 2);
    EXPECT_EQ(NameOf(library.At(1)), u"three");
}

// Blanks around a library name are ignored, but those around the entry's name are not. Case is
// ignored, also for accented letters, yet E and É stay different. A name match sets position even
// when the data differ; equal and the result then tell whether counts and events agree too.
TEST(MacroLibrary, FindMacroByName) {
    MacroLibrary library;
    library.Append(Item(u"Other", 1));
    library.Append(Item(u" Jump  ", 2, 3));
    library.Append(Item(u"Été", 1));
    struct Case {
        const char* what;
        MacroKeyInfo entry;
        bool result;
        int position;
        int equal;
    } cases[] = {
        {"same data, other case", Entry(u"jump", 2, 3), true, 1, 1},
        {"other event count", Entry(u"JUMP", 3, 3), false, 1, 0},
        {"other repeat count", Entry(u"jump", 2, 4), false, 1, 0},
        {"entry name not trimmed", Entry(u" jump", 2, 3), false, -1, 7},
        {"unknown name", Entry(u"run", 2, 3), false, -1, 7},
        {"accented capitals", Entry(u"ÉTÉ", 1), true, 2, 1},
        {"accents differ", Entry(u"ETE", 1), false, -1, 7},
    };
    for (Case& c : cases) {
        // The starting values show that an unknown name leaves both outputs untouched: -1 and 7
        // must come back.
        int position = -1, equal = 7;
        EXPECT_EQ(FindMacroByName(library, c.entry, position, equal), c.result) << c.what;
        EXPECT_EQ(position, c.position) << c.what;
        EXPECT_EQ(equal, c.equal) << c.what;
    }
    MacroKeyInfo changed = Entry(u"jump", 2, 3);
    changed.Events[1].Delay = 999;
    int position = -1, equal = 7;
    EXPECT_FALSE(FindMacroByName(library, changed, position, equal));
    EXPECT_EQ(equal, 0);
    // Events past the count do not count.
    changed = Entry(u"jump", 2, 3);
    // The entry counts 2 events, so index 2 is the first one outside the comparison.
    changed.Events[2].Code = 0x55;
    EXPECT_TRUE(FindMacroByName(library, changed, position, equal));
}

TEST(MacroLibrary, AddingMacros) {
    MacroLibrary library;
    AddMacroFromEntry(library, Entry(u"", 2));
    EXPECT_TRUE(library.Empty());
    MacroKeyInfo entry = Entry(u"Combo", 4, 9);
    entry.EventCount = 500;  // outside value: at most 50 events are copied
    AddMacroFromEntry(library, entry);
    ASSERT_EQ(library.Count(), 1u);
    EXPECT_EQ(NameOf(library.At(0)), u"Combo");
    EXPECT_EQ(library.At(0).ItemEventCount, kMaxMacroEvents);
    // The entry's repeat count of 9 is not taken over: a macro added from an entry starts at 0.
    EXPECT_EQ(library.At(0).ItemRepeatCount, 0);

    AddNamedMacro(library, std::u16string(80, u'm'));
    EXPECT_EQ(NameOf(library.At(1)), std::u16string(kMaxMacroItemNameLength, u'm'));
    EXPECT_EQ(library.At(1).ItemEventCount, 0);
}

// An entry whose name is already in the library updates that item, and an unknown name is
// appended. "Fire" thus brings its 3 events and repeat count 5 into "fire", which keeps its own
// spelling.
TEST(MacroLibrary, MergeBringsProfileMacrosIn) {
    auto record = std::make_unique<SettingsRecord>();
    ClearRecord(*record);
    // The defaults are laid over a cleared record and the test's entries come last, since the
    // defaults would otherwise replace them.
    SetAllProfileDefaults(*record);
    record->Profiles[0].MacroKeyInfo[0] = Entry(u"Fire", 3, 5);
    record->Profiles[1].MacroKeyInfo[14] = Entry(u"New one", 1, 2);
    record->Profiles[2].MacroKeyInfo[3] = Entry(u"", 2);             // empty name: nothing added
    record->Profiles[2].MacroKeyInfo[4] = Entry(u"combo", 2, 1, 2);  // not a macro: never looked at
    record->Profiles[3].MacroKeyInfo[15] = Entry(u"beyond", 2);      // only entries 0..14 count
    record->Profiles[3].MacroKeyInfo[1] = Entry(u"same", 2, 1);

    MacroLibrary library;
    library.Append(Item(u"fire", 2, 1));
    library.Append(Item(u"same", 2, 1));
    MergeEntryMacrosIntoLibrary(library, *record);

    // Two macros were there and only "New one" is added: it sits at index 14, the last entry
    // looked at.
    ASSERT_EQ(library.Count(), 3u);
    EXPECT_EQ(NameOf(library.At(0)), u"fire");
    EXPECT_EQ(library.At(0).ItemEventCount, 3);
    EXPECT_EQ(library.At(0).ItemRepeatCount, 5);
    EXPECT_EQ(std::memcmp(library.At(0).ItemEvents, record->Profiles[0].MacroKeyInfo[0].Events,
                          sizeof library.At(0).ItemEvents),
              0);
    EXPECT_EQ(NameOf(library.At(2)), u"New one");
    EXPECT_EQ(library.At(2).ItemRepeatCount, 0);
}

TEST(MacroLibrary, ClearFreesEverything) {
    MacroLibrary library;
    AddNamedMacro(library, u"a");
    AddNamedMacro(library, u"b");
    ClearMacroLibrary(library);
    EXPECT_TRUE(library.Empty());
}

}  // namespace
}  // namespace kestrava
