/*
 * Checks how a profile becomes the byte tables for the keyboard. BuildKeyMatrix gives every cell
 * an action and assigns slots to the six macro keys and then to remapped keys. BuildDefinedKeys
 * takes that result and fills in each slot: a macro key's slot names a stream, a remapped key's
 * slot holds the target's action. BuildMacroKeyStream writes the stream for one macro key
 * according to its Kind, and EncodeMacroEvents packs recorded events into it. Expected bytes are
 * spelled out in full, so a change of layout shows up here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "monitor/link/Encoders.h"
#include "settings/KeyCodes.h"

namespace kestrava {
namespace {

using Bytes = std::vector<uint8_t>;

// A profile with no remaps: standardkey equals the default matrix, and all macro keys have Kind 3
// (recorded macro) with no events. Tests then change only the fields they are about.
std::unique_ptr<ProfileBlock> FreshProfile() {
    auto profile = std::make_unique<ProfileBlock>();
    std::memset(profile.get(), 0, sizeof(ProfileBlock));
    std::memcpy(profile->standardkey, kDefaultKeyMatrix, kKeyMatrixSize);
    for (int i = 0; i < kMacroKeyCount; ++i) profile->MacroKeyInfo[i].Kind = 3;
    return profile;
}

// Reads the index-th group of four bytes from a flat table; index 3 gives bytes 12 to 15. There is
// no range check, so callers must pass a valid index.
template <size_t N>
CellAction FourAt(const std::array<uint8_t, N>& bytes, int index) {
    CellAction action{};
    std::copy_n(bytes.begin() + index * 4, 4, action.begin());
    return action;
}

CellAction CellAt(const KeyMatrixBuild& build, int cell) {
    return FourAt(build.cells, cell);
}

CellAction SlotAt(const DefinedKeyTable& table, int slot) {
    return FourAt(table, slot);
}

// Finds the first position in the default matrix that holds the usage. It returns -1 if there is
// none, so use it as an index only for usages the matrix contains.
int PositionOfUsage(uint8_t usage) {
    for (int k = 0; k < kKeyMatrixSize; ++k)
        if (kDefaultKeyMatrix[k] == usage) return k;
    return -1;
}

// Goes from usage to virtual key to cell. A cell number is not a matrix position: cells index the
// action table, positions index standardkey.
int CellOfUsage(uint8_t usage) {
    return FindCellOfVirtualKey(VirtualKeyFromUsage(usage).code);
}

TEST(CellTables, MacroKeyCellsAndKeylessCells) {
    for (int key = 0; key < 6; ++key) {
        int cell = kMacroKeyCells[key];
        // By default a macro key's cell points to a slot: 12 03, then the slot number, which
        // equals the key number. Remapped keys use the same form with higher slots.
        EXPECT_EQ(kDefaultCellActions[cell], (CellAction{0x12, 0x03, static_cast<uint8_t>(key), 0x00}));
        EXPECT_EQ(TargetCellAction(cell), (CellAction{0x0F, 0x80, static_cast<uint8_t>(key), 0x00}));
    }
    // Cells from 144 up have no key, so both their key code and their default action must be zero.
    for (int cell = 144; cell < kCellCount; ++cell) {
        EXPECT_EQ(kCellKeyCodes[cell], 0);
        EXPECT_EQ(kDefaultCellActions[cell], (CellAction{}));
    }
    EXPECT_EQ(kDefaultCellActions[143], (CellAction{0x03, 0x00, 0xB7, 0x00}));
    // Keyless cells store code 0, so a plain search for 0 would hit one of them. The lookup has to
    // answer -1 instead.
    EXPECT_EQ(FindCellOfVirtualKey(0), -1);
}

TEST(BuildKeyMatrix, UnchangedProfileUsesOnlyTheMacroSlots) {
    for (int p = 0; p < 4; ++p) {
        auto profile = FreshProfile();
        KeyMatrixBuild matrix = BuildKeyMatrix(*profile);
        for (int cell = 0; cell < kCellCount; ++cell)
            EXPECT_EQ(CellAt(matrix, cell), kDefaultCellActions[cell]) << cell;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            // 0xFF marks a slot without a cell. In slotKeys the macro slots hold 0xFF as well,
            // since they do not come from a changed matrix position.
            EXPECT_EQ(matrix.slotCells[slot], slot < 6 ? kMacroKeyCells[slot] : 0xFF);
            EXPECT_EQ(matrix.slotKeys[slot], 0xFF);
        }
        DefinedKeyTable table = BuildDefinedKeys(*profile, p, matrix);
        for (int slot = 0; slot < kSlotCount; ++slot) {
            CellAction expected =
                slot < 6 ? CellAction{0x0F, 0x00, static_cast<uint8_t>(6 * p + slot), 0x00} : CellAction{};
            EXPECT_EQ(SlotAt(table, slot), expected) << "profile " << p << " slot " << slot;
        }
    }
}

// In profile 2 the macro keys own streams 12 to 17. Key 1 has a menu code, so its slot stays zero,
// yet key 2 still gets 14: numbers are not closed up.
TEST(BuildDefinedKeys, SpecialFunctionKeyLeavesItsSlotEmptyButUsesItsStream) {
    auto profile = FreshProfile();
    profile->MacroKeyInfo[1].Kind = 6;
    profile->MacroKeyInfo[1].MenuCode = 28;
    DefinedKeyTable table = BuildDefinedKeys(*profile, 2, BuildKeyMatrix(*profile));
    EXPECT_EQ(SlotAt(table, 0), (CellAction{0x0F, 0x00, 12, 0x00}));
    EXPECT_EQ(SlotAt(table, 1), (CellAction{}));
    EXPECT_EQ(SlotAt(table, 2), (CellAction{0x0F, 0x00, 14, 0x00}));
}

struct Remap {
    const char* name;
    uint8_t from;       // the key's own usage
    uint8_t to;         // what it sends after the remap
    CellAction target;  // the slot's action
};

// A plain target carries its usage in the third byte. Up arrow and Insert instead have 12 01
// actions with 0x0D and 0x10, not their usages 0x52 and 0x49, so copying the usage would fail
// here.
TEST(BuildDefinedKeys, RemappedKeysGetTheTargetsAction) {
    const Remap remaps[] = {
        {"A to left Windows", 0x04, 0xE3, {0x00, 0x00, 0xE3, 0x00}},
        {"B to up arrow", 0x05, 0x52, {0x12, 0x01, 0x0D, 0x00}},
        {"C to Insert", 0x06, 0x49, {0x12, 0x01, 0x10, 0x00}},
        {"D to Z", 0x07, 0x1D, {0x00, 0x00, 0x1D, 0x00}},
        {"Esc to Caps Lock", 0x29, 0x39, {0x00, 0x00, 0x39, 0x00}},
    };
    auto profile = FreshProfile();
    // The position says which key is changed, the value stored there says what it sends.
    for (const Remap& r : remaps) profile->standardkey[PositionOfUsage(r.from)] = r.to;
    KeyMatrixBuild matrix = BuildKeyMatrix(*profile);
    DefinedKeyTable table = BuildDefinedKeys(*profile, 0, matrix);

    // Slots follow key positions.
    std::vector<const Remap*> byPosition;
    for (const Remap& r : remaps) byPosition.push_back(&r);
    // Slots are handed out while the matrix is scanned, so the order of the table above must not
    // matter.
    std::sort(byPosition.begin(), byPosition.end(), [](const Remap* a, const Remap* b) {
        return PositionOfUsage(a->from) < PositionOfUsage(b->from);
    });
    for (int i = 0; i < 5; ++i) {
        const Remap& r = *byPosition[i];
        // Slots 0 to 5 belong to the macro keys; the five remaps take 6 to 10, and slot 11 must
        // remain free.
        int slot = 6 + i;
        int cell = CellOfUsage(r.from);
        // A cell of -1 would make CellAt read in front of the table, so the test stops here in
        // that case.
        ASSERT_GE(cell, 0) << r.name;
        EXPECT_EQ(CellAt(matrix, cell), (CellAction{0x12, 0x03, static_cast<uint8_t>(slot), 0x00})) << r.name;
        EXPECT_EQ(matrix.slotCells[slot], cell) << r.name;
        EXPECT_EQ(matrix.slotKeys[slot], PositionOfUsage(r.from)) << r.name;
        EXPECT_EQ(SlotAt(table, slot), r.target) << r.name;
    }
    EXPECT_EQ(matrix.slotCells[11], 0xFF);
}

// The changed key still claims slot 6, but its target has no cell to take an action from, so the
// slot stays zero.
TEST(BuildDefinedKeys, RemapToAKeyWithoutCellStoresNothing) {
    ASSERT_EQ(CellOfUsage(0x70), -1);
    auto profile = FreshProfile();
    profile->standardkey[PositionOfUsage(0x04)] = 0x70;
    KeyMatrixBuild matrix = BuildKeyMatrix(*profile);
    EXPECT_EQ(matrix.slotKeys[6], PositionOfUsage(0x04));
    EXPECT_EQ(SlotAt(BuildDefinedKeys(*profile, 0, matrix), 6), (CellAction{}));
}

// With 32 slots and six of them taken by macro keys, 26 remain. The test remaps one key more than
// fits.
TEST(BuildKeyMatrix, AtMost26RemappedKeys) {
    auto profile = FreshProfile();
    std::vector<int> remappedCells;
    for (int k = 0; k < kKeyMatrixSize && remappedCells.size() < 27; ++k) {
        int cell = CellOfUsage(kDefaultKeyMatrix[k]);
        // Leaves out positions without a cell, and the key that already sends 0x1D, because
        // storing the same value would not be a remap.
        if (cell < 0 || kDefaultKeyMatrix[k] == 0x1D) continue;
        profile->standardkey[k] = 0x1D;
        remappedCells.push_back(cell);
    }
    ASSERT_EQ(remappedCells.size(), 27u);
    KeyMatrixBuild matrix = BuildKeyMatrix(*profile);
    // Slot 6 pairs with the first remapped cell and slot 31 with the 26th, index 25. Index 26 is
    // the one left over.
    for (int slot = 6; slot < 32; ++slot) EXPECT_EQ(matrix.slotCells[slot], remappedCells[slot - 6]);
    int last = remappedCells.back();
    EXPECT_EQ(CellAt(matrix, last), kDefaultCellActions[last]) << "the 27th keeps its default action";
}

Bytes Head(const MacroKeyStream& stream, size_t n) {
    return {stream.begin(), stream.begin() + static_cast<long>(n)};
}

// Companion to Head: one checks the expected start, the other that nothing follows it, so together
// they cover the whole stream.
bool ZeroFrom(const MacroKeyStream& stream, size_t from) {
    return std::all_of(stream.begin() + static_cast<long>(from), stream.end(),
                       [](uint8_t b) { return b == 0; });
}

// In modifiers, bit n stands for usage 0xE0 + n: 1 is Ctrl, 2 Shift, 4 Alt, 8 Windows. So 0x05
// presses E0 and E2, and 0x10 presses none.
struct StreamCase {
    const char* name;
    uint8_t kind;
    uint8_t modifiers;
    uint16_t keyCode;
    Bytes expected;  // the rest of the stream is zero
};

// After the 00 01 head come pairs: 01 and a usage to press, 81 and a usage to release. The two
// kinds let go differently: Kind 2 releases the modifiers in reverse order and then the key, Kind
// 9 releases the key before its modifier.
TEST(BuildMacroKeyStream, KindsOtherThanMacros) {
    // The stream for anything that cannot be sent: the head with no events after it.
    const Bytes empty = {0x00, 0x01};
    const StreamCase cases[] = {
        {"Ctrl+A", 2, 0x01, 0x04, {0x00, 0x01, 0x01, 0xE0, 0x01, 0x04, 0x81, 0xE0, 0x81, 0x04}},
        {"Shift+A", 2, 0x02, 0x04, {0x00, 0x01, 0x01, 0xE1, 0x01, 0x04, 0x81, 0xE1, 0x81, 0x04}},
        {"Ctrl+Shift+G: both held, let go in reverse",
         2,
         0x03,
         0x0A,
         {0x00, 0x01, 0x01, 0xE0, 0x01, 0xE1, 0x01, 0x0A, 0x81, 0xE1, 0x81, 0xE0, 0x81, 0x0A}},
        {"Ctrl+Alt: the key's high byte is not sent",
         2,
         0x05,
         0x104,
         {0x00, 0x01, 0x01, 0xE0, 0x01, 0xE2, 0x01, 0x04, 0x81, 0xE2, 0x81, 0xE0, 0x81, 0x04}},
        {"all four modifiers", 2, 0x0F, 0x2C, {0x00, 0x01, 0x01, 0xE0, 0x01, 0xE1, 0x01, 0xE2,
                                               0x01, 0xE3, 0x01, 0x2C, 0x81, 0xE3, 0x81, 0xE2,
                                               0x81, 0xE1, 0x81, 0xE0, 0x81, 0x2C}},
        {"Windows alone", 2, 0x08, 0x2C, {0x00, 0x01, 0x01, 0xE3, 0x01, 0x2C, 0x81, 0xE3, 0x81, 0x2C}},
        {"no modifier: the key alone", 2, 0x10, 0x2C, {0x00, 0x01, 0x01, 0x2C, 0x81, 0x2C}},
        {"Ctrl+Z shortcut", 9, 1, 0x1D, {0x00, 0x01, 0x01, 0xE0, 0x01, 0x1D, 0x81, 0x1D, 0x81, 0xE0}},
        {"Alt+F4 shortcut", 9, 4, 0x3D, {0x00, 0x01, 0x01, 0xE2, 0x01, 0x3D, 0x81, 0x3D, 0x81, 0xE2}},
        {"Windows+E shortcut", 9, 8, 0x07, {0x00, 0x01, 0x01, 0xE3, 0x01, 0x07, 0x81, 0x07, 0x81, 0xE3}},
        {"Ctrl+F4 is no shortcut", 9, 1, 0x3D, empty},
        {"Shift modifier is no shortcut", 9, 2, 0x1D, empty},
        {"unknown kind", 7, 1, 0x04, empty},
        {"kind 0", 0, 0, 0, empty},
    };
    for (const StreamCase& c : cases) {
        auto profile = FreshProfile();
        MacroKeyInfo& entry = profile->MacroKeyInfo[2];
        entry.Kind = c.kind;
        entry.Modifiers = c.modifiers;
        entry.KeyCode = c.keyCode;
        MacroKeyStream stream = BuildMacroKeyStream(*profile, 2);
        EXPECT_EQ(Head(stream, c.expected.size()), c.expected) << c.name;
        EXPECT_TRUE(ZeroFrom(stream, c.expected.size())) << c.name;
    }
}

// Tries all 256 low key codes with each of the four modifiers, so a pair accepted by mistake is
// found too. Shift (2) is missing from the list and must never be accepted.
TEST(BuildMacroKeyStream, EveryShortcutPair) {
    const std::pair<uint8_t, std::vector<uint16_t>> pairs[] = {
        {1, {0x1B, 0x06, 0x19, 0x04, 0x09, 0x11, 0x13, 0x16, 0x1D}},
        {4, {0x2B, 0x3D}},
        {8, {0x0F, 0x15, 0x07}}};
    int accepted = 0;
    for (uint8_t mod : {1, 2, 4, 8}) {
        for (uint16_t key = 0; key < 0x100; ++key) {
            auto profile = FreshProfile();
            profile->MacroKeyInfo[0] = {};
            profile->MacroKeyInfo[0].Kind = 9;
            profile->MacroKeyInfo[0].Modifiers = mod;
            profile->MacroKeyInfo[0].KeyCode = key;
            // Byte 2 is the first press marker if the shortcut is sent, and zero in the empty
            // stream.
            bool sent = BuildMacroKeyStream(*profile, 0)[2] == 0x01;
            bool listed = false;
            for (const auto& [m, keys] : pairs)
                listed |= m == mod && std::find(keys.begin(), keys.end(), key) != keys.end();
            EXPECT_EQ(sent, listed) << int(mod) << " " << key;
            accepted += sent;
        }
    }
    // Nine Ctrl, two Alt and three Windows shortcuts.
    EXPECT_EQ(accepted, 14);
}

TEST(BuildMacroKeyStream, CtrlDigitFollowsTheMacroKey) {
    for (int key = 0; key < 6; ++key) {
        auto profile = FreshProfile();
        profile->MacroKeyInfo[key].Kind = 10;
        // Usage 0x1E is digit 1, so macro key 0 sends Ctrl+1 and macro key 5 sends Ctrl+6 (0x23).
        // The profile's own KeyCode is left at 0 and plays no part.
        auto d = static_cast<uint8_t>(0x1E + key);
        EXPECT_EQ(Head(BuildMacroKeyStream(*profile, key), 10),
                  (Bytes{0x00, 0x01, 0x01, 0xE0, 0x01, d, 0x81, d, 0x81, 0xE0}));
    }
}

// Key functions use the 00 01 head with press and release pairs; others start with 03 00 and two
// more bytes, and 0xC3 alone starts with 00 04. Gaps such as 0xB5 give the empty stream. So does
// 0x1B4: all 16 bits are compared, although its low byte B4 is in the table.
TEST(BuildMacroKeyStream, SpecialFunctionTable) {
    const std::pair<uint16_t, Bytes> table[] = {
        {0xB0, {0x00, 0x01, 0x01, 0xE9, 0x81, 0xE9}},
        {0xB1, {0x00, 0x01, 0x01, 0xEA, 0x81, 0xEA}},
        {0xB2, {0x00, 0x01, 0x01, 0xE2, 0x81, 0xE2}},
        {0xB3, {0x00, 0x01, 0x01, 0x3C, 0x81, 0x3C}},
        {0xB4, {0x03, 0x00, 0x23, 0x02}},
        {0xB7, {0x03, 0x00, 0x8A, 0x01}},
        {0xB8, {0x00, 0x01, 0x01, 0xE2, 0x81, 0xE2}},
        {0xB9, {0x03, 0x00, 0xB5, 0x00}},
        {0xBA, {0x03, 0x00, 0xCD, 0x00}},
        {0xBB, {0x03, 0x00, 0xB6, 0x00}},
        {0xBD, {0x03, 0x00, 0x24, 0x02}},
        {0xBE, {0x03, 0x00, 0x25, 0x02}},
        {0xBF, {0x03, 0x00, 0x26, 0x00}},
        {0xC1, {0x03, 0x00, 0x2A, 0x02}},
        {0xC2, {0x03, 0x00, 0x94, 0x01}},
        {0xC3, {0x00, 0x04, 0x2C, 0x1B}},
        {0xC4, {0x03, 0x00, 0x83, 0x01}},
        {0xC5, {0x00, 0x01, 0x01, 0xE3, 0x01, 0x08, 0x81, 0x08, 0x81, 0xE3}},
        {0xC7, {0x00, 0x01, 0x01, 0x3E, 0x81, 0x3E}},
        {0xB5, {0x00, 0x01}},
        {0xB6, {0x00, 0x01}},
        {0xBC, {0x00, 0x01}},
        {0xC0, {0x00, 0x01}},
        {0xC6, {0x00, 0x01}},
        {0x04, {0x00, 0x01}},
        {0x1B4, {0x00, 0x01}},
    };
    for (const auto& [code, expected] : table) {
        auto profile = FreshProfile();
        profile->MacroKeyInfo[4].Kind = 6;
        profile->MacroKeyInfo[4].KeyCode = code;
        MacroKeyStream stream = BuildMacroKeyStream(*profile, 4);
        EXPECT_EQ(Head(stream, expected.size()), expected) << std::hex << code;
        EXPECT_TRUE(ZeroFrom(stream, expected.size())) << std::hex << code;
    }
}

// Builds a recorded macro from events given as usage, action and delay in milliseconds. An entry
// has room for 50 events and the loop does not check, so keep the lists short.
MacroKeyInfo Macro(std::initializer_list<MacroEvent> events, int32_t repeat = 1) {
    MacroKeyInfo entry{};
    entry.Kind = 3;
    entry.RepeatCount = repeat;
    int i = 0;
    for (const MacroEvent& e : events) entry.Events[i++] = e;
    entry.EventCount = static_cast<uint16_t>(i);
    return entry;
}

// Returns only the bytes reported as used, so an event that writes nothing gives an empty result
// and not zeros.
Bytes Encode(const MacroKeyInfo& entry) {
    std::array<uint8_t, kMacroEventArea> area{};
    size_t used = EncodeMacroEvents(entry, area);
    return {area.begin(), area.begin() + static_cast<long>(used)};
}

TEST(MacroEncoding, TheWorkedExample) {
    MacroKeyInfo entry = Macro({{0x04, 1, 50}, {0x04, 2, 0}, {0x05, 1, 2000}});
    // 50 ms is five steps of 10, stored as 0x85 after the press. The release follows that delay,
    // so it has no marker, just 04. It has no delay itself, so the next press gets 01 again. 2000
    // ms needs the long form: 00 03, then 00 14 for 20 hundreds, then 80.
    EXPECT_EQ(Encode(entry), (Bytes{0x01, 0x04, 0x85, 0x04, 0x01, 0x05, 0x00, 0x03, 0x00, 0x14, 0x80}));
}

TEST(MacroEncoding, DelayForms) {
    struct Case {
        const char* name;
        MacroEvent event;
        Bytes expected;
    };
    // Up to 1269 ms the delay is one byte of 10 ms steps, with the top bit set for a press: 306 ms
    // after a release is 30, or 1E, and 1269 after a press is 126 + 0x80 = FE. From 1270 on it is
    // 00 03, the hundreds in two bytes, high byte first, and the rest with the same press bit:
    // 65535 gives 655 (02 8F) and 35 + 0x80 = A3.
    const Case cases[] = {
        {"press, no delay", {0x04, 1, 0}, {0x01, 0x04}},
        {"action 0 is a press", {0x04, 0, 10}, {0x01, 0x04, 0x81}},
        {"release, 9 ms plays as none", {0x04, 2, 9}, {0x81, 0x04}},
        {"press, 10 ms", {0x04, 1, 10}, {0x01, 0x04, 0x81}},
        {"release, 306 ms", {0x04, 2, 306}, {0x81, 0x04, 0x1E}},
        {"press, 1269 ms", {0x04, 1, 1269}, {0x01, 0x04, 0xFE}},
        {"release, 1270 ms", {0x04, 2, 1270}, {0x81, 0x04, 0x00, 0x03, 0x00, 0x0C, 0x46}},
        {"press, 65535 ms", {0x04, 1, 65535}, {0x01, 0x04, 0x00, 0x03, 0x02, 0x8F, 0xA3}},
        {"unknown action writes nothing", {0x04, 3, 100}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Encode(Macro({c.event})), c.expected) << c.name;
}

TEST(MacroEncoding, MarkerFollowsThePreviousDelay) {
    // The first event looks at the high half of RepeatCount, as the keyboard would play it.
    EXPECT_EQ(Encode(Macro({{0x04, 1, 0}}, 0x000A0001)), (Bytes{0x04}));
    // The high half is now 9, less than one step, so it counts as no delay and the marker is back.
    EXPECT_EQ(Encode(Macro({{0x04, 1, 0}}, 0x00090001)), (Bytes{0x01, 0x04}));
    // An event the encoding skips still sets the previous delay.
    EXPECT_EQ(Encode(Macro({{0x04, 7, 30}, {0x05, 1, 0}})), (Bytes{0x05}));
}

// Quick taps and key rollover, recorded: delays under the keyboard's 10 ms step play as none, so
// the next event carries its marker and the stream stays readable.
TEST(MacroEncoding, DelaysUnderTenMsPlayAsNone) {
    EXPECT_EQ(Encode(Macro({{0x04, 1, 3}, {0x16, 1, 6}, {0x04, 2, 4}, {0x16, 2, 0}})),
              (Bytes{0x01, 0x04, 0x01, 0x16, 0x81, 0x04, 0x81, 0x16}));
    // The reference is 01 04 81 04 02 05: the 20 ms release delay becomes 02 and removes the
    // marker from the last press. Every delay from 1 to 9 ms must give these same bytes.
    const Bytes none = Encode(Macro({{0x04, 1, 0}, {0x04, 2, 20}, {0x05, 1, 0}}));
    for (uint16_t d = 1; d < 10; ++d)
        EXPECT_EQ(Encode(Macro({{0x04, 1, d}, {0x04, 2, 20}, {0x05, 1, d}})), none) << d << " ms";
}

// Each event without delay takes two bytes, so 50 events make 100. A count of 0xFFFF is cut to 50,
// which keeps the encoder inside the Events array.
TEST(MacroEncoding, EventCountIsBoundedTo50) {
    MacroKeyInfo entry{};
    entry.Kind = 3;
    for (auto& e : entry.Events) e = {0x04, 1, 0};
    entry.EventCount = 50;
    Bytes fifty = Encode(entry);
    entry.EventCount = 0xFFFF;
    EXPECT_EQ(Encode(entry), fifty);
    EXPECT_EQ(fifty.size(), 100u);
}

TEST(MacroEncoding, StopsAt256Bytes) {
    MacroKeyInfo entry{};
    entry.Kind = 3;
    for (int i = 0; i < 50; ++i)
        entry.Events[i] = {static_cast<uint8_t>(4 + i), static_cast<uint8_t>(1 + i % 2), 5000};
    entry.EventCount = 50;
    Bytes bytes = Encode(entry);
    // 50 events would need 7 + 49 * 6 = 301 bytes. The first 42 end at byte 253, so only three
    // bytes of the next one fit.
    EXPECT_EQ(bytes.size(), 256u);
    // Each event takes 6 bytes (no marker after a delay; the first has one): cut inside event 42.
    EXPECT_EQ(bytes[1], 0x04);
    EXPECT_EQ(bytes[7], 0x05);

    auto profile = FreshProfile();
    profile->MacroKeyInfo[0] = entry;
    // Only the low byte 03 reaches the stream. The high half stays 0, so the first event keeps its
    // marker and the events match the bytes encoded above.
    profile->MacroKeyInfo[0].RepeatCount = 0x103;
    MacroKeyStream stream = BuildMacroKeyStream(*profile, 0);
    EXPECT_EQ(stream[0], 0x00);
    EXPECT_EQ(stream[1], 0x03) << "the low byte of RepeatCount";
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), stream.begin() + 2));
    // Two head bytes and 256 event bytes fill 0 to 257; what lies behind them must not be touched.
    EXPECT_EQ(stream[258], 0);
    EXPECT_EQ(stream[259], 0);
}

// Valid macro keys are 0 to 5. One step outside on either side gives the empty stream.
TEST(BuildMacroKeyStream, OutOfRangeMacroKeyGivesTheEmptyStream) {
    auto profile = FreshProfile();
    EXPECT_EQ(Head(BuildMacroKeyStream(*profile, 6), 2), (Bytes{0x00, 0x01}));
    EXPECT_EQ(Head(BuildMacroKeyStream(*profile, -1), 2), (Bytes{0x00, 0x01}));
}

}  // namespace
}  // namespace kestrava
