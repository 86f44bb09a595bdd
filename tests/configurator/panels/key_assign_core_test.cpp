// What the key assignment dialog makes of captured keys and of its default button.

#include <gtest/gtest.h>

#include <vector>

#include "configurator/panels/KeyAssignCore.h"
#include "settings/SettingsRecord.h"
#include "tests/configurator/panels/PanelsTestData.h"

namespace kestrava {
namespace {

using testing::kPositionA;

using Event = testing::HookedKey;

// The events are fed in order as virtual key and flags. In the flags 0x80 marks a release and 0x01
// an extended key, so {0x0D, 0x81} is the keypad Enter going up. A chosen of 0 means no choice
// yet, and the field then still names the current key, B.
struct Case {
    const char* name;
    std::vector<Event> events;
    uint8_t chosen;
    std::string field;
};

// A currently sends B.
constexpr uint8_t kCodeB = 0x05;

// Releases choose a key just as presses do: in the Alt+F4 row the final event is Alt's release, so
// 0xE2 is left. A key without a usage neither chooses nor clears, so C's 0x06 survives the 0x07
// after it.
TEST(KeyAssignCore, CapturedKeysChooseTheirUsage) {
    const Case cases[] = {
        {"nothing pressed", {}, 0, "B"},
        {"main Enter pressed and released", {{0x0D, 0x00}, {0x0D, 0x80}}, 0x28, "Enter"},
        {"keypad Enter pressed and released", {{0x0D, 0x01}, {0x0D, 0x81}}, 0x58, "Num Enter"},
        {"Escape", {{0x1B, 0x00}, {0x1B, 0x80}}, 0x29, "Esc"},
        {"Alt+F4: the last key wins", {{0xA4, 0}, {0x73, 0}, {0x73, 0x80}, {0xA4, 0x80}}, 0xE2, "Alt"},
        {"right Ctrl", {{0xA3, 0x01}}, 0xE4, "Right Ctrl"},
        {"a key without usage keeps the choice", {{0x43, 0}, {0x07, 0}}, 0x06, "C"},
        {"only keys without usage", {{0x07, 0}, {0x00, 0}}, 0, "B"},
        {"keypad digit", {{0x61, 0}}, 0x59, "Num 1"},
    };
    for (const Case& c : cases) {
        KeyAssignCore core(kPositionA, kCodeB, UsKeyboardLayout());
        for (const Event& e : c.events) core.OnHookedKey(e.vk, e.flags);
        EXPECT_EQ(core.ChosenCode(), c.chosen) << c.name;
        EXPECT_EQ(core.FieldText(), c.field) << c.name;
        EXPECT_EQ(core.CurrentKeyName(), "B") << c.name;
    }
}

// Default goes by the position and not by the current code B: position 103 gives 0x58. Where there
// is no built-in code it returns false and leaves an earlier capture standing, like Space's 0x2C
// at position 110.
TEST(KeyAssignCore, DefaultPutsBackThePositionsBuiltInCode) {
    const struct {
        int position;
        bool keyFirst;
        bool found;
        uint8_t chosen;
        std::string field;
    } cases[] = {
        {kPositionA, false, true, 0x04, "A"},
        {kPositionA, true, true, 0x04, "A"},  // after another key was captured
        {103, false, true, 0x58, "Num Enter"},
        {0, false, true, 0x29, "Esc"},
        {110, false, false, 0, "B"},  // a position without a key: nothing changes
        {110, true, false, 0x2C, "Space"},
        {-1, false, false, 0, "B"},
        {kKeyMatrixSize, false, false, 0, "B"},
    };
    for (const auto& c : cases) {
        KeyAssignCore core(c.position, kCodeB, UsKeyboardLayout());
        if (c.keyFirst) core.OnHookedKey(0x20, 0);
        EXPECT_EQ(core.OnDefault(), c.found) << c.position;
        EXPECT_EQ(core.ChosenCode(), c.chosen) << c.position;
        EXPECT_EQ(core.FieldText(), c.field) << c.position;
    }
}

// A filled field is not a choice: ChosenCode stays 0 although the field shows the current key.
// 0xF1 and 0xF2 keep their names but start with an empty field, unlike 0xF0.
TEST(KeyAssignCore, FieldStartsWithTheCurrentKeyUnlessItIsAPointerButton) {
    const struct {
        uint8_t current;
        std::string name;
        std::string field;
    } cases[] = {
        {0x04, "A", "A"},       {0x58, "Num Enter", "Num Enter"}, {0xF0, "L-Button", "L-Button"},
        {0xF1, "R-Button", ""}, {0xF2, "M-Button", ""},           {0x00, "", ""},
    };
    for (const auto& c : cases) {
        const KeyAssignCore core(kPositionA, c.current, UsKeyboardLayout());
        // The cast makes a failure print the code as a number; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(core.CurrentKeyName(), c.name) << int(c.current);
        EXPECT_EQ(core.FieldText(), c.field) << int(c.current);
        EXPECT_EQ(core.ChosenCode(), 0) << int(c.current);
    }
}

}  // namespace
}  // namespace kestrava
