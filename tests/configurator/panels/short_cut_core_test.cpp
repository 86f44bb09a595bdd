// What the key combination dialog makes of captured keys and of its five options.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configurator/panels/ShortCutCore.h"
#include "tests/configurator/panels/PanelsTestData.h"

namespace kestrava {
namespace {

using Event = testing::HookedKey;

// An empty field does not mean an empty key: 0x32 has no text to show, yet the combination still
// holds 0x32. That is why the loop checks the text and the code separately.
TEST(ShortCutCore, StartsFromTheEntrysKey) {
    const struct {
        uint8_t code;
        std::string field;
    } cases[] = {{0x1E, "1"}, {0x58, "Num Enter"}, {0x0A, "G"}, {0x00, ""}, {0x32, ""}, {0xF2, "M-Button"}};
    for (const auto& c : cases) {
        const ShortCutCore core(KeyCombination{c.code});
        EXPECT_EQ(core.FieldText(), c.field) << int(c.code);
        EXPECT_EQ(core.Combination().keyCode, c.code);
    }
}

// A release sets the key just as a press does, so after Shift down, G down, G up, Shift up the
// result is 0xE1, not G's 0x0A. The second number of an event holds the hook flags: 0x80 marks a
// release and 0x01 an extended key, which is what separates keypad Enter (0x58) from main Enter
// (0x28) under the same virtual key 0x0D.
TEST(ShortCutCore, CapturedKeysSetTheKey) {
    const struct {
        const char* name;
        std::vector<Event> events;
        uint8_t code;
        std::string field;
    } cases[] = {
        {"nothing pressed", {}, 0x1E, "1"},
        {"F5 pressed and released", {{0x74, 0}, {0x74, 0x80}}, 0x3E, "F5"},
        {"keypad Enter", {{0x0D, 0x01}, {0x0D, 0x81}}, 0x58, "Num Enter"},
        {"main Enter", {{0x0D, 0x00}, {0x0D, 0x80}}, 0x28, "Enter"},
        {"the last event wins", {{0xA0, 0}, {0x47, 0}, {0x47, 0x80}, {0xA0, 0x80}}, 0xE1, "Shift"},
        {"a key without usage gives 0", {{0x47, 0}, {0x07, 0}}, 0x00, ""},
    };
    for (const auto& c : cases) {
        // Ctrl starts checked so that the last check of the loop can notice a captured key
        // clearing it.
        ShortCutCore core(KeyCombination{0x1E, false, true});
        for (const Event& e : c.events) core.OnHookedKey(e.vk, e.flags);
        EXPECT_EQ(core.Combination().keyCode, c.code) << c.name;
        EXPECT_EQ(core.FieldText(), c.field) << c.name;
        EXPECT_TRUE(core.Combination().ctrl) << c.name << ": keys leave the options alone";
    }
}

// The buttons' states as a string: per option "x" checked, "o" unchecked, "-" disabled.
std::string Shown(const ShortCutCore& core) {
    // Enabled is tested before checked, so an option that is disabled but still checked shows as
    // "-". Positions follow the option numbers: no modifier, Ctrl, Shift, Alt, Windows.
    std::string out;
    for (int i = 0; i < ShortCutCore::kOptionCount; ++i)
        out += !core.OptionEnabled(i) ? '-' : core.OptionChecked(i) ? 'x' : 'o';
    return out;
}

TEST(ShortCutCore, Options) {
    using C = ShortCutCore;
    // Ctrl counts 1 and Shift 2 in the modifier byte, and all four give 15. While no modifier is
    // checked the byte is 0, whatever the other options hold.
    const struct {
        const char* name;
        KeyCombination start;
        std::vector<std::pair<int, bool>> clicks;
        std::string shown;
        uint8_t modifiers;
    } cases[] = {
        {"Ctrl from the entry", {0x1E, false, true}, {}, "oxooo", 1},
        {"Shift added", {0x1E, false, true}, {{C::kShift, true}}, "oxxoo", 3},
        {"all four",
         {},
         {{C::kCtrl, true}, {C::kShift, true}, {C::kAlt, true}, {C::kWindows, true}},
         "oxxxx",
         15},
        {"Ctrl taken away", {0x1E, false, true}, {{C::kCtrl, false}}, "ooooo", 0},
        {"no modifier hides the four",
         {0x1E, false, true, true, true, true},
         {{C::kNoModifier, true}},
         "x----",
         0},
        {"and brings them back",
         {},
         {{C::kShift, true}, {C::kNoModifier, true}, {C::kNoModifier, false}},
         "ooxoo",
         2},
        {"started without modifier", {0x1E, true, true}, {}, "x----", 0},
        {"an option number beyond the five", {}, {{7, true}}, "ooooo", 0},
    };
    for (const auto& c : cases) {
        ShortCutCore core(c.start);
        for (const auto& [option, checked] : c.clicks) core.SetOption(option, checked);
        EXPECT_EQ(Shown(core), c.shown) << c.name;
        EXPECT_EQ(core.Combination().Modifiers(), c.modifiers) << c.name;
    }
}

// Compares the stored fields rather than the modifier byte: Ctrl and Alt stay true beside the no
// modifier flag, which is what lets them come back when it is unchecked.
TEST(ShortCutCore, NoModifierForgetsNothing) {
    ShortCutCore core(KeyCombination{0x1E, false, true, false, true});
    core.SetOption(ShortCutCore::kNoModifier, true);
    EXPECT_EQ(core.Combination(), (KeyCombination{0x1E, true, true, false, true, false}));
}

}  // namespace
}  // namespace kestrava
