// Every key of the keyboard picture, pressed on a Linux keyboard, names the code its position
// sends by default: evdev code -> scan code + E0 flag -> virtual key -> usage.

#include <gtest/gtest.h>

#include "configurator/panels/KeyAssignCore.h"
#include "platform/linux/EvdevScanCodes.h"
#include "settings/CapturedKeyCodes.h"
#include "settings/KeyCodes.h"
#include "settings/SettingsRecord.h"

namespace kestrava {
namespace {

struct PictureKey {
    int position;
    uint32_t evdev;
};

// clang-format off
constexpr PictureKey kPictureKeys[] = {
    {0, 1},                                                                             // Esc
    {1, 59}, {2, 60}, {3, 61}, {4, 62}, {5, 63}, {6, 64}, {7, 65}, {8, 66}, {9, 67}, {10, 68},
    {11, 87}, {12, 88},                                                                 // F1..F12
    {13, 99}, {14, 70}, {15, 119},                                                      // PrtSc ScrLk Pause
    {16, 41},                                                                           // `
    {17, 2}, {18, 3}, {19, 4}, {20, 5}, {21, 6}, {22, 7}, {23, 8}, {24, 9}, {25, 10}, {26, 11},
    {27, 12}, {28, 13}, {29, 14}, {30, 15},                                             // - = BS Tab
    {31, 16}, {32, 17}, {33, 18}, {34, 19}, {35, 20}, {36, 21}, {37, 22}, {38, 23}, {39, 24}, {40, 25},
    {41, 26}, {42, 27}, {43, 28}, {44, 58},                                             // [ ] Enter Caps
    {45, 30}, {46, 31}, {47, 32}, {48, 33}, {49, 34}, {50, 35}, {51, 36}, {52, 37}, {53, 38},
    {54, 39}, {55, 40}, {56, 43}, {57, 42},                                             // ; ' \ LShift
    {58, 44}, {59, 45}, {60, 46}, {61, 47}, {62, 48}, {63, 49}, {64, 50},
    {65, 51}, {66, 52}, {67, 53}, {68, 54},                                             // , . / RShift
    {69, 29}, {70, 125}, {71, 56}, {72, 57}, {73, 100}, {74, 126}, {75, 127}, {76, 97}, // bottom row
    {77, 110}, {78, 111}, {79, 105}, {80, 102}, {81, 107}, {82, 103}, {83, 108}, {84, 104},
    {85, 109}, {86, 106},                                                               // navigation
    {87, 69}, {88, 71}, {89, 75}, {90, 79}, {91, 82},                                   // NumLock KP7 KP4 KP1 KP0
    {92, 98}, {93, 72}, {94, 76}, {95, 80}, {96, 55},                                   // KP/ KP8 KP5 KP2 KP*
    {97, 73}, {98, 77}, {99, 81}, {100, 83}, {101, 74}, {102, 78}, {103, 96},           // KP9 .. KP Enter
    {104, 86}, {105, 121}, {106, 124}, {107, 89},                                       // extra keys
};
// clang-format on
constexpr int kPositionsWithKeys = 108;
static_assert(std::size(kPictureKeys) == kPositionsWithKeys);

const KeyCodeRow* RowOfUsage(uint32_t usage) {
    for (const KeyCodeRow& row : KeyCodeTable())
        if (row.Usage == usage) return &row;
    return nullptr;
}

TEST(KeyTranslation, EveryPictureKeyNamesItsDefaultCode) {
    for (const PictureKey& key : kPictureKeys) {
        SCOPED_TRACE(::testing::Message() << "position " << key.position << ", evdev " << key.evdev);
        const std::optional<ScanCode> scan = ScanCodeFromEvdev(key.evdev);
        ASSERT_TRUE(scan.has_value());
        EXPECT_EQ(ScanCodeFromXkbKeycode(key.evdev + 8), scan);
        const HookedKey hooked = ToHookedKey(scan->code, scan->extended, false, UsKeyboardLayout());
        ASSERT_NE(hooked.vk, 0u);
        const uint8_t expected = kDefaultKeyMatrix[key.position];
        const KeyCodeRow* row = RowOfUsage(expected);
        ASSERT_NE(row, nullptr) << "the default code is in the key code table";
        // The keypad Enter shares the main Enter's virtual key and is told apart by its flag.
        if (expected != 0x58) {
            EXPECT_EQ(hooked.vk, row->VirtualKey);
        }

        KeyAssignCore dialog(key.position, expected, UsKeyboardLayout());
        ASSERT_TRUE(dialog.OnHookedKey(hooked.vk, hooked.flags));
        EXPECT_EQ(dialog.ChosenCode(), expected);
        EXPECT_FALSE(dialog.FieldText().empty());
    }
}

TEST(KeyTranslation, PositionsWithoutAKeyHaveNoDefaultCode) {
    for (int position = kPositionsWithKeys; position < kKeyMatrixSize; ++position)
        EXPECT_EQ(kDefaultKeyMatrix[position], 0) << position;
}

TEST(KeyTranslation, ReleasesAndExtendedKeysCarryTheirFlags) {
    const struct {
        uint32_t evdev;
        bool released;
        HookedKey expected;
    } cases[] = {
        {30, false, {0x41, 0x00}},                              // A
        {30, true, {0x41, 0x80}},   {28, false, {0x0D, 0x00}},  // Enter
        {96, false, {0x0D, 0x01}},                              // keypad Enter
        {96, true, {0x0D, 0x81}},   {97, false, {0xA3, 0x01}},  // right Ctrl
        {29, false, {0xA2, 0x00}},                              // left Ctrl
        {54, true, {0xA1, 0x80}},                               // right Shift has no E0
        {69, false, {0x90, 0x01}},                              // NumLock
        {119, false, {0x13, 0x00}},                             // Pause
        {79, false, {0x61, 0x00}},                              // keypad 1, whatever NumLock says
        {107, false, {0x23, 0x01}},                             // End
        {117, false, {0x00, 0x00}},                             // keypad = has no virtual key
    };
    for (const auto& c : cases) {
        const std::optional<ScanCode> scan = ScanCodeFromEvdev(c.evdev);
        ASSERT_TRUE(scan.has_value()) << c.evdev;
        EXPECT_EQ(ToHookedKey(scan->code, scan->extended, c.released, UsKeyboardLayout()), c.expected)
            << "evdev " << c.evdev;
    }
}

TEST(KeyTranslation, CodesOutsideTheKeyboardGiveNothing) {
    for (uint32_t evdev : {0u, 84u, 240u, 600u}) EXPECT_FALSE(ScanCodeFromEvdev(evdev).has_value()) << evdev;
    for (uint32_t keycode : {0u, 7u}) EXPECT_FALSE(ScanCodeFromXkbKeycode(keycode).has_value()) << keycode;
}

// A layout that moves letters: the French one puts A where the US layout has Q.
TEST(KeyTranslation, TypingBlockFollowsTheLayoutAndTheRestDoesNot) {
    const LayoutKey azerty[] = {{0x10, 0x41}, {0x1E, 0x51}, {0x2C, 0x57}, {0x11, 0x5A}};
    const TableKeyboardLayout layout{azerty};
    EXPECT_EQ(VirtualKeyFromScanCode(0x10, false, layout), 0x41u);
    EXPECT_EQ(VirtualKeyFromScanCode(0x1E, false, layout), 0x51u);
    EXPECT_EQ(VirtualKeyFromScanCode(0x48, true, layout), 0x26u) << "Up is fixed";
    EXPECT_EQ(VirtualKeyFromScanCode(0x4F, false, layout), 0x61u) << "keypad 1 is fixed";
    EXPECT_EQ(VirtualKeyFromScanCode(0x30, false, layout), 0u) << "no key at B's place in this layout";
}

}  // namespace
}  // namespace kestrava
