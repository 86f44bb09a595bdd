// What the macro manager does to the library and the event list: menu commands, limits,
// names, the repeat count and delays.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "configurator/panels/MacroEditorCore.h"

namespace kestrava {
namespace {

// The events in these tests are {code, action, delay}. With the US layout, 0x04 and 0x05 show as
// "A" and "B". The action is 1 for a press and 2 for a release.
constexpr uint8_t kA = 0x04, kB = 0x05, kPress = 1, kRelease = 2;

// "A+" press, "A-" release, "L-Button Down*" pointer, "200 ms~" delay; lines joined by blanks.
std::string Render(const EventListModel& model) {
    std::string out;
    for (const EventLine& line : model.lines) {
        if (!out.empty()) out += ' ';
        out += line.text;
        // The mark comes from the line's item data and not from its text, so a line with the right
        // words but the wrong picture still fails the string comparison. Data that gives none of
        // the four pictures shows up as "?".
        switch (MacroEditorCore::PictureOfLine(line.data)) {
            case MacroEditorCore::kPressPicture:
                out += '+';
                break;
            case MacroEditorCore::kReleasePicture:
                out += '-';
                break;
            case MacroEditorCore::kDelayPicture:
                out += '~';
                break;
            case MacroEditorCore::kPointerPicture:
                out += '*';
                break;
            default:
                out += '?';
        }
    }
    return out;
}

void AddMacro(MacroLibrary& library, std::u16string_view name, std::vector<MacroEvent> events,
              int repeat = 1) {
    AddNamedMacro(library, name);
    // The new macro is taken to be the last item, so this lookup must directly follow
    // AddNamedMacro. The repeat count is then written as given, without clamping, which lets a
    // test store values such as 0, -3 or 400 for Load to deal with.
    MacroItem& item = library.At(library.Count() - 1);
    item.ItemRepeatCount = repeat;
    item.ItemEventCount = static_cast<int32_t>(events.size());
    // The copy has no bounds check: the caller must not pass more events than ItemEvents holds.
    // The largest list used here has 50 events, the macro limit.
    std::copy(events.begin(), events.end(), item.ItemEvents);
}

std::vector<MacroEvent> TapAB(uint16_t delayAfterFirst = 0) {
    return {{kA, kPress, delayAfterFirst}, {kA, kRelease, 0}, {kB, kPress, 0}, {kB, kRelease, 0}};
}

// Events without delays give one line each, so in lists built from this helper the line number is
// also the event index.
std::vector<MacroEvent> Presses(int n) {
    return std::vector<MacroEvent>(static_cast<std::size_t>(n), MacroEvent{kA, kPress, 0});
}

// The order matters twice. Members are built in declaration order, so the library must stand
// before the core that is constructed with it. The macro is added only in the constructor's body,
// so Load(0) has to come after AddMacro, when position 0 exists.
struct Editor {
    explicit Editor(std::vector<MacroEvent> events) {
        AddMacro(library, u"Fire", std::move(events));
        core.Load(0);
    }
    MacroLibrary library;
    MacroEditorCore core{library, UsKeyboardLayout()};
};

TEST(MacroEditorCore, EventListLinesAndItemData) {
    // Five events give seven lines, because only the first and the fourth have a delay. A delay of
    // 0 gets no line, and 65535 is the largest value the 16-bit field can hold.
    Editor editor({{kA, kPress, 200},
                   {kA, kRelease, 0},
                   {0xF0, kPress, 0},
                   {0xF1, kRelease, 65535},
                   {0x58, kPress, 0}});
    const EventListModel& list = editor.core.EventList();
    EXPECT_EQ(Render(list), "A+ 200 ms~ A- L-Button Down* R-Button Up* 65535 ms~ Num Enter+");
    // The upper 16 bits are the event's number counted from 1, the lower 16 bits its picture.
    // 0x1008A and 0x1008C are the press and the delay of event 1, and 0x4008F and 0x4008C the
    // button and the delay of event 4. Button down and button up share the picture 0x8F.
    const uint32_t expectedData[] = {0x1008A, 0x1008C, 0x2008B, 0x3008F, 0x4008F, 0x4008C, 0x5008A};
    // This must stop the test on a mismatch, because the loop below indexes expectedData by the
    // list's length and would read past the array if the list were longer.
    ASSERT_EQ(list.lines.size(), std::size(expectedData));
    for (std::size_t i = 0; i < list.lines.size(); ++i) EXPECT_EQ(list.lines[i].data, expectedData[i]) << i;
    EXPECT_EQ(list.caretLine, 6);  // a loaded macro shows its end
}

// A library written by a recording of quick taps, or by another program: the editor shows the
// delays the keyboard will play, and the next change stores them so.
TEST(MacroEditorCore, DelaysAreShownAndStoredAsTheKeyboardPlaysThem) {
    // Below 1270 ms delays are cut down to steps of 10: 6 and 2 become 0 and lose their lines, and
    // 306 becomes 300. 1305 lies above that bound and stays as it is.
    Editor editor({{kA, kPress, 6}, {kA, kRelease, 306}, {kB, kPress, 2}, {kB, kRelease, 1305}});
    EXPECT_EQ(Render(editor.core.EventList()), "A+ A- 300 ms~ B+ B- 1305 ms~");
    ASSERT_EQ(editor.core.OnMenuCommand(kInsertDelay, 1), MacroEditorCore::MenuOutcome::Rebuilt);
    EXPECT_EQ(Render(editor.core.EventList()), "A+ 10 ms~ A- 300 ms~ B+ B- 1305 ms~");
    const MacroEvent* stored = editor.library.At(0).ItemEvents;
    EXPECT_EQ(stored[0].Delay, 10);
    EXPECT_EQ(stored[1].Delay, 300);
    EXPECT_EQ(stored[2].Delay, 0);
    EXPECT_EQ(stored[3].Delay, 1305);
}

TEST(MacroEditorCore, CaretFollowsTheChangeAndScrollsAheadInTheMiddle) {
    const struct {
        int events, deleteLine, caret, scroll;
    } cases[] = {
        {10, 2, 2, 2},   // near the top: no look-ahead
        {10, 4, 4, 6},   // in the middle: two lines beyond
        {10, 6, 6, 6},   // near the end (6 of 9 lines left): no look-ahead
        {10, 9, 8, 8},   // the last line deleted: caret on the new last line
        {1, 0, -1, -1},  // nothing left
    };
    for (const auto& c : cases) {
        Editor editor(Presses(c.events));
        editor.core.OnMenuCommand(kDeleteEvent, c.deleteLine);
        EXPECT_EQ(editor.core.EventList().caretLine, c.caret) << c.events << " " << c.deleteLine;
        EXPECT_EQ(editor.core.EventList().scrollLine, c.scroll) << c.events << " " << c.deleteLine;
    }
}

TEST(MacroEditorCore, InsertDelayAddsTheShortestKeptDelayAfterThePreviousEvent) {
    const struct {
        const char* name;
        uint16_t firstDelay;
        int line;
        MacroEditorCore::MenuOutcome outcome;
        std::string lines;
    } cases[] = {
        {"first event's line", 0, 0, MacroEditorCore::MenuOutcome::Nothing, "A+ A- B+ B-"},
        {"second event's line", 0, 1, MacroEditorCore::MenuOutcome::Rebuilt, "A+ 10 ms~ A- B+ B-"},
        {"fourth event's line", 0, 3, MacroEditorCore::MenuOutcome::Rebuilt, "A+ A- B+ 10 ms~ B-"},
        {"the previous event has a delay", 30, 2, MacroEditorCore::MenuOutcome::Nothing,
         "A+ 30 ms~ A- B+ B-"},
        {"a delay line", 30, 1, MacroEditorCore::MenuOutcome::Nothing, "A+ 30 ms~ A- B+ B-"},
        {"no line selected", 0, -1, MacroEditorCore::MenuOutcome::Nothing, "A+ A- B+ B-"},
    };
    for (const auto& c : cases) {
        Editor editor(TapAB(c.firstDelay));
        EXPECT_EQ(editor.core.OnMenuCommand(kInsertDelay, c.line), c.outcome) << c.name;
        EXPECT_EQ(Render(editor.core.EventList()), c.lines) << c.name;
        if (c.outcome == MacroEditorCore::MenuOutcome::Rebuilt) {
            // Written to the library at once, caret on the new line ready for editing.
            const int event = c.line - 1;
            // Subtracting one from the line gives the previous event only because the rebuilt
            // cases start without delay lines. A case with an earlier delay would need its own
            // event index here.
            EXPECT_EQ(editor.library.At(0).ItemEvents[event].Delay, 10) << c.name;
            EXPECT_EQ(editor.core.EventList().caretLine, c.line) << c.name;
        }
    }
}

TEST(MacroEditorCore, DeleteRemovesTheEventOrOnlyItsDelay) {
    const struct {
        const char* name;
        int line;
        std::string lines;
        int count;
    } cases[] = {
        {"a delay line", 1, "A+ A- B+ B-", 4},
        {"an event with a delay", 0, "A- B+ B-", 3},
        {"an event in the middle", 3, "A+ 50 ms~ A- B-", 3},
        {"the last event", 4, "A+ 50 ms~ A- B+", 3},
        {"no line selected", -1, "A+ 50 ms~ A- B+ B-", 4},
        {"a line beyond the list", 9, "A+ 50 ms~ A- B+ B-", 4},
    };
    for (const auto& c : cases) {
        Editor editor(TapAB(50));
        editor.core.OnMenuCommand(kDeleteEvent, c.line);
        EXPECT_EQ(Render(editor.core.EventList()), c.lines) << c.name;
        EXPECT_EQ(editor.library.At(0).ItemEventCount, c.count) << c.name;
    }
}

TEST(MacroEditorCore, PointerButtonsRespectTheFiftyEventLimit) {
    // Each button has three commands in a row: press, release, click. Offset 8 is 2 * 3 + 2, the
    // click of the third button. A click needs room for both of its events, so with 49 it is
    // refused as a whole instead of adding only the press. Without a selected line the events go
    // to the end.
    const struct {
        const char* name;
        int events;
        int command;
        int line;
        int count;
        std::string tail;  // the last lines, or the inserted ones when a line was selected
    } cases[] = {
        {"click on 49 events does nothing", 49, kFirstPointerCommand + 2, -1, 49, "A+"},
        {"press on 49 events adds one", 49, kFirstPointerCommand, -1, 50, "L-Button Down*"},
        {"release on 50 events does nothing", 50, kFirstPointerCommand + 1, -1, 50, "A+"},
        {"click on 48 events adds two", 48, kFirstPointerCommand + 2, -1, 50, "L-Button Down* L-Button Up*"},
        {"button 5 release", 2, kLastPointerCommand - 1, -1, 3, "Button 5 Up*"},
        {"middle click before the second event", 3, kFirstPointerCommand + 8, 1, 5,
         "M-Button Down* M-Button Up*"},
    };
    for (const auto& c : cases) {
        Editor editor(Presses(c.events));
        editor.core.OnMenuCommand(c.command, c.line);
        EXPECT_EQ(editor.library.At(0).ItemEventCount, c.count) << c.name;
        const std::string all = Render(editor.core.EventList());
        if (c.line < 0) {
            EXPECT_TRUE(all.ends_with(c.tail)) << c.name << ": " << all;
        } else {
            EXPECT_EQ(all, "A+ " + c.tail + " A+ A+") << c.name;
        }
    }
}

TEST(MacroEditorCore, RecordAndEditCommandsChooseWhereAndWhat) {
    // Lines: A+ 40 ms~ A- B+ B-  (line 3 is the third event)
    const struct {
        int command;
        int line;
        MacroEditorCore::MenuOutcome outcome;
        int insertPosition;
        int delayEditEvent;
    } cases[] = {
        {kRecordBefore, 3, MacroEditorCore::MenuOutcome::StartRecording, 2, -1},
        {kRecordAfter, 3, MacroEditorCore::MenuOutcome::StartRecording, 3, -1},
        {kRecordBefore, -1, MacroEditorCore::MenuOutcome::StartRecording, -1, -1},
        {kRecordAfter, -1, MacroEditorCore::MenuOutcome::StartRecording, -1, -1},
        {kEditDelay, 1, MacroEditorCore::MenuOutcome::EditDelay, -1, 0},
        {kEditDelay, 2, MacroEditorCore::MenuOutcome::Nothing, -1, -1},
        {kEditDelay, -1, MacroEditorCore::MenuOutcome::Nothing, -1, -1},
        {1006, 3, MacroEditorCore::MenuOutcome::Nothing, -1, -1},
        {1019, 3, MacroEditorCore::MenuOutcome::Nothing, -1, -1},
    };
    for (const auto& c : cases) {
        // A new editor for each case keeps an insert position or delay event set by one command
        // from showing up in the results of the next.
        Editor editor(TapAB(40));
        EXPECT_EQ(editor.core.OnMenuCommand(c.command, c.line), c.outcome) << c.command << " " << c.line;
        EXPECT_EQ(editor.core.InsertPosition(), c.insertPosition) << c.command << " " << c.line;
        EXPECT_EQ(editor.core.DelayEditEvent(), c.delayEditEvent) << c.command << " " << c.line;
    }
}

TEST(MacroEditorCore, WithoutACurrentMacroEveryCommandIsIgnored) {
    MacroLibrary library;
    MacroEditorCore core(library, UsKeyboardLayout());
    core.Load(-1);
    for (int id = 1001; id <= 1034; ++id)
        EXPECT_EQ(core.OnMenuCommand(id, 0), MacroEditorCore::MenuOutcome::Nothing) << id;
    EXPECT_EQ(core.EventCount(), 0);
}

TEST(MacroEditorCore, TypedDelaysAreClampedAndStored) {
    // Values are held between 10 and 65535 and then rounded down to what can be played: 9 is
    // raised to 10, while 1269 falls to 1260. The twenty-digit number is larger than a 64-bit
    // integer can hold, so the conversion must saturate and not wrap round.
    const struct {
        const char* text;
        uint16_t delay;
    } cases[] = {{"70000", 65535}, {"65535", 65535}, {"0", 10},   {"", 10},
                 {"  250", 250},   {"99999999999999999999", 65535},
                 // As the keyboard plays them: 10 ms steps below 1270 ms, whole ms from there.
                 {"9", 10},        {"306", 300},     {"1269", 1260}, {"1305", 1305}};
    for (const auto& c : cases) {
        Editor editor(TapAB(40));
        ASSERT_EQ(editor.core.OnMenuCommand(kEditDelay, 1), MacroEditorCore::MenuOutcome::EditDelay);
        editor.core.OnNewDelay(c.text);
        EXPECT_EQ(editor.library.At(0).ItemEvents[0].Delay, c.delay) << c.text;
        // The list shows the stored value, not the typed one: after "306" the line reads "300 ms".
        EXPECT_EQ(editor.core.EventList().lines[1].text, std::to_string(c.delay) + " ms") << c.text;
        EXPECT_EQ(editor.core.EventList().caretLine, 1) << c.text;
    }
}

TEST(MacroEditorCore, RepeatFieldIsClampedToOneTo255) {
    // The returned text is what the field should show instead when the typed number was out of
    // range: "300" stores 255 and returns "255". Leading blanks are skipped and reading stops at
    // the first character that is no digit, so "7x" counts as 7.
    const struct {
        const char* text;
        int value;
        std::string replacement;
    } cases[] = {{"300", 255, "255"}, {"256", 255, "255"}, {"255", 255, ""}, {"0", 1, "1"},
                 {"", 1, "1"},        {"-5", 1, "1"},      {"  42", 42, ""}, {"7x", 7, ""}};
    for (const auto& c : cases) {
        Editor editor(TapAB());
        EXPECT_EQ(editor.core.OnRepeatText(c.text), c.replacement) << c.text;
        EXPECT_EQ(editor.core.RepeatValue(), c.value) << c.text;
        EXPECT_EQ(editor.library.At(0).ItemRepeatCount, c.value) << c.text;
    }
}

TEST(MacroEditorCore, LoadingShowsTheRepeatCountAndStoresAtLeastOne) {
    // The option depends on the count as stored before clamping: it is off for 0 alone, and on for
    // -3 although both are shown as 1. The clamped value is written back by Load itself, with no
    // edit needed.
    const struct {
        int stored;
        int value;
        bool option;
    } cases[] = {{0, 1, false}, {1, 1, true}, {5, 5, true}, {400, 255, true}, {-3, 1, true}};
    for (const auto& c : cases) {
        MacroLibrary library;
        AddMacro(library, u"Fire", TapAB(), c.stored);
        MacroEditorCore core(library, UsKeyboardLayout());
        core.Load(0);
        EXPECT_EQ(core.RepeatValue(), c.value) << c.stored;
        EXPECT_EQ(core.RepeatOption(), c.option) << c.stored;
        EXPECT_EQ(library.At(0).ItemRepeatCount, c.value) << c.stored;
    }
}

std::vector<std::u16string> NamesOf(const MacroLibrary& library) {
    std::vector<std::u16string> names;
    for (std::size_t i = 0; i < library.Count(); ++i) names.emplace_back(library.At(i).ItemName);
    return names;
}

TEST(MacroEditorCore, NewNamesAreTrimmedAndMayNotRepeatAnother) {
    // The typed name is trimmed first and then compared, ignoring case, with the whole of each
    // other name. So " JUMP " repeats "jump", while "Jum" and "Jumper" do not.
    const struct {
        std::u16string typed;
        MacroEditorCore::NameOutcome outcome;
        std::u16string stored;
    } cases[] = {
        {u"Jump", MacroEditorCore::NameOutcome::Duplicate, u""},
        {u" JUMP ", MacroEditorCore::NameOutcome::Duplicate, u""},
        {u"Jumper", MacroEditorCore::NameOutcome::Added, u"Jumper"},
        {u"  Dash\t", MacroEditorCore::NameOutcome::Added, u"Dash"},
        {u"   ", MacroEditorCore::NameOutcome::Blank, u""},
        {u"Jum", MacroEditorCore::NameOutcome::Added, u"Jum"},
    };
    for (const auto& c : cases) {
        MacroLibrary library;
        AddMacro(library, u"jump", TapAB());
        AddMacro(library, u"Run", TapAB());
        MacroEditorCore core(library, UsKeyboardLayout());
        core.Load(0);
        // The list line keeps what was typed; line 2 is the new one.
        const std::vector<std::u16string> lines = {u"jump", u"  Run ", c.typed};
        EXPECT_EQ(core.OnNewName(lines, 2), c.outcome);
        std::vector<std::u16string> expected = {u"jump", u"Run"};
        if (!c.stored.empty()) expected.push_back(c.stored);
        EXPECT_EQ(NamesOf(library), expected);
        if (c.outcome == MacroEditorCore::NameOutcome::Added) {
            EXPECT_EQ(core.SelectedPosition(), 2);
            EXPECT_EQ(core.EventCount(), 0);
            EXPECT_EQ(library.At(2).ItemRepeatCount, 1);  // a new macro shows and stores 1
        }
    }
}

TEST(MacroEditorCore, NinetyNineMacrosAtMost) {
    MacroLibrary library;
    MacroEditorCore core(library);
    // The argument is the number of macros before adding: 98 still leaves room for the
    // ninety-ninth, 99 does not. The limit is judged by that argument, since the library here
    // stays empty.
    EXPECT_TRUE(core.CanAddMacro(0));
    EXPECT_TRUE(core.CanAddMacro(98));
    EXPECT_FALSE(core.CanAddMacro(99));
}

void SetEntryName(MacroKeyInfo& entry, std::u16string_view name) {
    // Clearing the whole field first removes the tail of a longer earlier name and leaves the
    // terminator in place. The copy is unchecked, so the name must be shorter than the field.
    std::fill(std::begin(entry.Name), std::end(entry.Name), u'\0');
    std::copy(name.begin(), name.end(), entry.Name);
}

TEST(MacroEditorCore, MacroInUseByAMacroKeyOfAnyProfile) {
    auto record = std::make_unique<SettingsRecord>();
    std::memset(record.get(), 0, sizeof *record);
    // The kind stays 0 from the memset, so the search goes by the name alone. The entry is in
    // profile 2 while the current profile is 0, which shows that the other profiles are searched
    // too. The comparison is exact: "fire" and "Fire " do not match.
    SetEntryName(record->Profiles[2].MacroKeyInfo[4], u"Fire");
    SetEntryName(record->Profiles[0].MacroKeyInfo[6], u"Boom");  // not a macro key
    const struct {
        std::u16string name;
        bool bound;
    } cases[] = {{u"Fire", true}, {u"fire", false}, {u"Fire ", false}, {u"Boom", false}, {u"", false}};
    for (const auto& c : cases) EXPECT_EQ(IsMacroBound(*record, c.name), c.bound);
}

TEST(MacroEditorCore, DeletingLoadsTheMacroNowAtTheSelectedPosition) {
    const struct {
        // The position is kept if a macro is still there: deleting 1 of three loads the one that
        // moved up to 1. Deleting the last one, 2, falls back to 1, and deleting the only macro
        // leaves -1. Deleting a macro behind the selected one leaves the selection alone.
        int macros, selected, deleted, position;
    } cases[] = {{3, 1, 1, 1}, {3, 2, 2, 1}, {3, 0, 2, 0}, {1, 0, 0, -1}};
    for (const auto& c : cases) {
        MacroLibrary library;
        for (int i = 0; i < c.macros; ++i)
            AddMacro(library, std::u16string(1, static_cast<char16_t>(u'a' + i)), Presses(i + 1));
        MacroEditorCore core(library, UsKeyboardLayout());
        core.Load(c.selected);
        core.DeleteMacro(c.deleted);
        EXPECT_EQ(static_cast<int>(library.Count()), c.macros - 1);
        EXPECT_EQ(core.SelectedPosition(), c.position);
        EXPECT_EQ(core.HasCurrentMacro(), c.position >= 0);
    }
}

TEST(MacroEditorCore, OpensOnTheMacroOfTheLastMenuEntry) {
    // A match of the whole name wins over names that merely begin with it, so "Fire" gives 1
    // although Firework and Fireball begin the same way. Case is ignored: "FIREB" begins only
    // Fireball, at 3. If nothing matches, or the entry's kind is not 3, the first macro is taken.
    const struct {
        uint8_t kind;
        std::u16string name;
        int position;
    } cases[] = {
        {3, u"Fire", 1},   // the whole name, not the longer one before it
        {3, u"FIREB", 3},  // a name begun
        {3, u"Alpha", 0},  // found after wrapping round
        {3, u"Zed", 0},    // unknown
        {3, u"", 0},       // no name
        {2, u"Fire", 0},   // not a macro entry
    };
    MacroLibrary library;
    for (const char16_t* name : {u"Alpha", u"Fire", u"Firework", u"Fireball"})
        AddMacro(library, name, TapAB());
    MacroEditorCore core(library);
    for (const auto& c : cases) {
        MacroKeyInfo entry{};
        entry.Kind = c.kind;
        SetEntryName(entry, c.name);
        EXPECT_EQ(core.InitialPosition(entry), c.position) << static_cast<int>(c.kind);
    }
    MacroLibrary empty;
    // An empty library has no first macro to fall back on, so the answer is -1 and not 0.
    EXPECT_EQ(MacroEditorCore(empty).InitialPosition(MacroKeyInfo{}), -1);
}

}  // namespace
}  // namespace kestrava
