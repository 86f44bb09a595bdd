// Reading payloads back: key remaps and macro keys from a hand-built matrix and defined-key
// table, macro streams from their byte encoding.

#include "sim/Decode.h"

#include <gtest/gtest.h>

namespace kestrava::sim {
namespace {

// Each cell takes four bytes, so cell 36 fills bytes 144 to 147. The caller must stay below
// kCells, as nothing here checks it.
void SetCell(ProfileState& p, size_t cell, Action a) {
    std::copy(a.begin(), a.end(), p.keyMatrix.begin() + cell * 4);
}
void SetSlot(ProfileState& p, size_t slot, Action a) {
    std::copy(a.begin(), a.end(), p.definedKeys.begin() + slot * 4);
}

ProfileState DefaultProfile() {
    ProfileState p;
    for (size_t cell = 0; cell < kCells; ++cell) SetCell(p, cell, kDefaultCellActions[cell]);
    p.keyMatrixReceived = p.definedKeysReceived = true;
    return p;
}

TEST(KeyTables, MatchTheKeyboardLayout) {
    EXPECT_EQ(kCellVirtualKeys[24], 0x0D);
    EXPECT_EQ(kCellVirtualKeys[36], 0x47);
    EXPECT_EQ(kCellVirtualKeys[143], 0x00);
    EXPECT_EQ(kCellVirtualKeys[144], 0x00);
    EXPECT_EQ(kDefaultCellActions[27], (Action{0x13, 0x03, 0x1A, 0x52}));
    EXPECT_EQ(kDefaultCellActions[135], (Action{0x12, 0x03, 0x05, 0x00}));
    EXPECT_EQ(kDefaultCellActions[159], (Action{}));
    // A macro key's default action is 12 03 i 00, which points to slot i. The next tests use the
    // same form to send other keys to slots 6 and 7.
    for (size_t i = 0; i < kMacroKeys; ++i)
        EXPECT_EQ(kDefaultCellActions[kMacroKeyCells[i]], (Action{0x12, 0x03, uint8_t(i), 0x00}));
}

TEST(DecodeKeyMatrix, AnUntouchedMatrixHasNoRemaps) {
    EXPECT_TRUE(DecodeRemaps(DefaultProfile()).empty());
}

// G and Caps Lock lead to slots, and the action in the slot decides what is sent. Enter carries
// its action in the cell itself, so its slot is reported as -1.
TEST(DecodeKeyMatrix, RemappedKeysAndMacroKeysResolveThroughTheirSlots) {
    ProfileState p = DefaultProfile();
    SetCell(p, 36, {0x12, 0x03, 0x06, 0x00});  // G -> slot 6
    SetSlot(p, 6, {0x00, 0x00, 0x2C, 0x00});   // Space
    SetCell(p, 37, {0x12, 0x03, 0x07, 0x00});  // Caps Lock -> slot 7
    SetSlot(p, 7, {0x00, 0x00, 0xE3, 0x00});   // left Windows key's target action
    SetCell(p, 24, {0x03, 0x00, 0xE9, 0x00});  // Enter -> volume up, without a slot
    // Stream 6 being profile 1, macro key 0 means six streams to a profile, both counted from
    // zero: 1 * 6 + 0.
    SetSlot(p, 0, {0x0F, 0x00, 0x06, 0x00});   // macro key 0 of profile 1 plays stream 6
    SetSlot(p, 1, {0x12, 0x01, 0x0D, 0x00});   // a built-in action
    // Slot 2 stays empty: a special-function macro key.

    auto remaps = DecodeRemaps(p);
    // Macro key cells still hold their default action, so they are no remaps although slots 0 and
    // 1 are filled. Results come in cell order, 24, 36, 37, not in the order set above.
    ASSERT_EQ(remaps.size(), 3u);
    EXPECT_EQ(remaps[0].cell, 24);
    EXPECT_EQ(remaps[0].key, "Enter");
    EXPECT_EQ(remaps[0].slot, -1);
    EXPECT_EQ(remaps[0].sends, "consumer 0x00e9");
    EXPECT_EQ(remaps[1].key, "G");
    EXPECT_EQ(remaps[1].slot, 6);
    EXPECT_EQ(remaps[1].sends, "key Space (usage 0x2c)");
    EXPECT_EQ(remaps[2].key, "Caps Lock");
    EXPECT_EQ(remaps[2].sends, "key Left Windows (usage 0xe3)");

    auto macroKeys = DecodeMacroKeys(p);
    ASSERT_EQ(macroKeys.size(), kMacroKeys);
    EXPECT_EQ(macroKeys[0].cell, 10);
    EXPECT_EQ(macroKeys[0].slot, 0);
    EXPECT_EQ(macroKeys[0].sends, "macro stream 6 (profile 1, macro key 0)");
    EXPECT_EQ(macroKeys[1].sends, "built-in 12 01 0d 00");
    EXPECT_EQ(macroKeys[2].slot, 2);
    EXPECT_EQ(macroKeys[2].sends, "nothing");
}

std::array<uint8_t, kMacroStreamBytes> Stream(std::initializer_list<uint8_t> bytes) {
    std::array<uint8_t, kMacroStreamBytes> s{};
    std::copy(bytes.begin(), bytes.end(), s.begin());
    return s;
}

// Turns events into short text: +4/50 is a press of code 4 followed by 50 ms, and the delay is
// left out when zero. Each event ends in a space, as do the expected texts.
std::string Events(const DecodedMacro& m) {
    std::string text;
    for (const auto& e : m.events)
        text += (e.press ? "+" : "-") + std::to_string(e.code) +
                (e.delayMs ? "/" + std::to_string(e.delayMs) : "") + " ";
    return text;
}

// Byte 1 is the repeat count in each case. A marker precedes each code: bit 0x80 means release,
// and the low seven bits hold the previous event's delay in steps of 10 ms, with 1 for none. So 85
// 04 releases code 4 after 50 ms. Longer delays are 00 03 00, a byte of hundreds, then a marker
// with the rest in single milliseconds: 0D 05 is 13 * 100 + 5 = 1305.
TEST(DecodeMacroStream, ReadsEachKindOfStream) {
    struct Case {
        const char* what;
        std::array<uint8_t, kMacroStreamBytes> stream;
        DecodedMacro::Kind kind;
        int repeat;
        std::string events;
        Action action;
    } cases[] = {
        {"the encoding example, repeated 3 times",
         Stream({0x00, 0x03, 0x01, 0x04, 0x85, 0x04, 0x01, 0x05, 0x00, 0x03, 0x00, 0x14, 0x80}),
         DecodedMacro::Kind::Events,
         3,
         "+4/50 -4 +5/2000 ",
         {}},
        {"key with modifier",
         Stream({0x00, 0x01, 0x01, 0xE0, 0x01, 0x04, 0x81, 0xE0, 0x81, 0x04}),
         DecodedMacro::Kind::Events,
         1,
         "+224 +4 -224 -4 ",
         {}},
        {"delays on every event",
         Stream({0x00, 0x01, 0x01, 0x04, 0x8A, 0x04, 0x0A, 0x05, 0x8A, 0x05}),
         DecodedMacro::Kind::Events,
         1,
         "+4/100 -4/100 +5/100 -5 ",
         {}},
        {"a long release delay",
         Stream({0x00, 0x01, 0x81, 0x04, 0x00, 0x03, 0x00, 0x0D, 0x05}),
         DecodedMacro::Kind::Events,
         1,
         "-4/1305 ",
         {}},
        {"release half of Alt with Home",
         Stream({0x00, 0x01, 0x81, 0x4A, 0x81, 0xE2}),
         DecodedMacro::Kind::Events,
         1,
         "-74 -226 ",
         {}},
        {"consumer action from byte 0",
         Stream({0x03, 0x00, 0xB6, 0x00}),
         DecodedMacro::Kind::Action,
         0,
         "",
         {0x03, 0x00, 0xB6, 0x00}},
        {"built-in action from byte 0",
         Stream({0x00, 0x04, 0x2C, 0x1B}),
         DecodedMacro::Kind::Action,
         4,
         "",
         {0x00, 0x04, 0x2C, 0x1B}},
        {"nothing to play", Stream({0x00, 0x01}), DecodedMacro::Kind::Empty, 1, "", {}},
        {"never sent", Stream({}), DecodedMacro::Kind::Empty, 0, "", {}},
        {"no marker where one is due",
         Stream({0x00, 0x01, 0x05, 0x06, 0x07, 0x08, 0x09}),
         DecodedMacro::Kind::Unreadable,
         1,
         "",
         {0x00, 0x01, 0x05, 0x06}},
    };
    for (const auto& c : cases) {
        DecodedMacro m = DecodeMacroStream(c.stream);
        EXPECT_EQ(m.kind, c.kind) << c.what;
        EXPECT_EQ(m.repeat, c.repeat) << c.what;
        EXPECT_EQ(Events(m), c.events) << c.what;
        // For an action or an unreadable stream this is the first four bytes. An empty stream
        // gives zeros even when its repeat count is set.
        if (c.kind != DecodedMacro::Kind::Events) {
            EXPECT_EQ(m.action, c.action) << c.what;
        }
        EXPECT_FALSE(m.truncated) << c.what;
    }
}

TEST(DecodeMacroStream, AStreamCutAt128BytesKeepsTheEventsBeforeTheCut) {
    std::array<uint8_t, kMacroStreamBytes> s{};
    s[1] = 1;
    size_t n = 2;
    s[n++] = 0x01;  // first press carries its marker
    // Codes land on odd positions and markers on even ones, so byte 127 is a code whose following
    // marker no longer fits. Bytes 3 to 127 give 63 codes.
    for (int i = 0; n < s.size(); ++i) {
        if (i > 0) s[n++] = 0x04;
        if (n == s.size()) break;
        if (i == 0) s[n++] = 0x04;
        if (n < s.size()) s[n++] = i % 2 == 0 ? 0x8A : 0x0A;  // 100 ms, alternating press and release
    }
    DecodedMacro m = DecodeMacroStream(s);
    ASSERT_EQ(m.kind, DecodedMacro::Kind::Events);
    EXPECT_TRUE(m.truncated);
    EXPECT_GE(m.events.size(), 60u);
    // Leaves out the last event, whose delay would have been in the marker that was cut off.
    for (size_t i = 0; i + 1 < m.events.size(); ++i) {
        EXPECT_EQ(m.events[i].press, i % 2 == 0) << i;
        EXPECT_EQ(m.events[i].delayMs, 100) << i;
    }
}

// Backtracking must neither blow up nor leave events of abandoned readings behind.
TEST(DecodeMacroStream, AnyBytesDecodeToAtMostOneEventPerByte) {
    std::array<uint8_t, kMacroStreamBytes> s{};
    // The fixed seed yields the same bytes on every run, so a failing round can be repeated.
    uint32_t seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        for (auto& b : s) {
            seed = seed * 1103515245u + 12345u;
            b = uint8_t(seed >> 16);
        }
        // A non-zero first byte can make the stream a plain action, as in the consumer case above.
        // Clearing it, and starting odd rounds with a press marker, steers the bytes towards the
        // event reader.
        s[0] = 0;
        if (round % 2) s[2] = 0x01;
        DecodedMacro m = DecodeMacroStream(s);
        EXPECT_LE(m.events.size(), kMacroStreamBytes - 2);
        for (const auto& e : m.events) EXPECT_NE(e.code, 0);
    }
}

}  // namespace
}  // namespace kestrava::sim
