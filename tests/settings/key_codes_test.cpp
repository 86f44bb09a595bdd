/*
 * Checks the translation between Windows virtual keys and HID usages, which goes through the scan
 * code of a keyboard layout for the keys a layout can move. The table tests establish the rules of
 * the rows first, and the translation tests then run the same functions with the US layout and
 * with a French one built here. The two directions are not exact inverses on the French layout,
 * because punctuation usages keep their US virtual keys. The current layout and the debug sink are
 * shared by the whole process, so the tests that set them put them back.
 */
#include "settings/KeyCodes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/base/DebugOut.h"

namespace kestrava {
namespace {

// French AZERTY: A/Q and Z/W swapped, M beside L, the comma where US has M, no minus key.
constexpr LayoutKey kFrenchKeys[] = {
    {0x01, 0x1B}, {0x02, 0x31}, {0x03, 0x32}, {0x04, 0x33}, {0x05, 0x34}, {0x06, 0x35}, {0x07, 0x36},
    {0x08, 0x37}, {0x09, 0x38}, {0x0A, 0x39}, {0x0B, 0x30}, {0x0C, 0xDB}, {0x0D, 0xBB}, {0x0E, 0x08},
    {0x0F, 0x09}, {0x10, 0x41}, {0x11, 0x5A}, {0x12, 0x45}, {0x13, 0x52}, {0x14, 0x54}, {0x15, 0x59},
    {0x16, 0x55}, {0x17, 0x49}, {0x18, 0x4F}, {0x19, 0x50}, {0x1A, 0xDD}, {0x1B, 0xBA}, {0x1C, 0x0D},
    {0x1E, 0x51}, {0x1F, 0x53}, {0x20, 0x44}, {0x21, 0x46}, {0x22, 0x47}, {0x23, 0x48}, {0x24, 0x4A},
    {0x25, 0x4B}, {0x26, 0x4C}, {0x27, 0x4D}, {0x28, 0xC0}, {0x29, 0xDE}, {0x2B, 0xDC}, {0x2C, 0x57},
    {0x2D, 0x58}, {0x2E, 0x43}, {0x2F, 0x56}, {0x30, 0x42}, {0x31, 0x4E}, {0x32, 0xBC}, {0x33, 0xBE},
    {0x34, 0xBF}, {0x35, 0xDF}, {0x39, 0x20}, {0x3A, 0x14}, {0x3B, 0x70}, {0x57, 0x7A}, {0x58, 0x7B},
};
// Each pair is a scan code followed by the virtual key that the layout gives it.
const TableKeyboardLayout kFrench{kFrenchKeys};

// One shape serves both directions: in is a virtual key or a usage depending on the test, and out
// is the opposite. A result of {false, 0} means that no translation exists.
struct Case {
    const char* what;
    uint32_t in;
    KeyCodeResult out;
};

std::string Name(const Case& c) {
    return c.what;
}

TEST(KeyCodeTable, RowsAreUniqueAndOnlyLayoutKeysHaveScanCodes) {
    std::set<uint32_t> vks, usages, scans;
    for (const KeyCodeRow& row : KeyCodeTable()) {
        EXPECT_TRUE(vks.insert(row.VirtualKey).second) << std::hex << row.VirtualKey;
        EXPECT_TRUE(usages.insert(row.Usage).second) << std::hex << row.Usage;
        // A nonzero scan code and a layout-dependent usage must go together; a row with only one
        // of them would be translated by the wrong path.
        EXPECT_EQ(row.ScanCode != 0, IsLayoutDependentUsage(row.Usage)) << std::hex << row.Usage;
        // Zero means no scan code and is shared by many rows, so it is left out of the uniqueness
        // check.
        if (row.ScanCode) {
            EXPECT_TRUE(scans.insert(row.ScanCode).second) << std::hex << row.ScanCode;
        }
    }
    EXPECT_EQ(vks.size(), 131u);
    EXPECT_EQ(usages.count(0x32), 0u) << "non-US hash has no row";
}

TEST(KeyCodeTable, UsLayoutAgreesWithTableBothWays) {
    for (const KeyCodeRow& row : KeyCodeTable()) {
        EXPECT_EQ(UsageFromVirtualKey(row.VirtualKey, UsKeyboardLayout()), (KeyCodeResult{true, row.Usage}))
            << std::hex << row.VirtualKey;
        EXPECT_EQ(VirtualKeyFromUsage(row.Usage, UsKeyboardLayout()), (KeyCodeResult{true, row.VirtualKey}))
            << std::hex << row.Usage;
    }
}

TEST(KeyCodes, UsageFromVirtualKey) {
    const Case us[] = {
        {"letter A", 0x41, {true, 0x04}},
        {"left Ctrl skips the layout", 0xA2, {true, 0xE0}},
        {"volume mute is this system's code", 0xAD, {true, 0x77}},
        {"no row", 0x07, {false, 0}},
        {"middle button", 0xF2, {true, 0xF2}},
        {"extra key FF", 0xFF, {true, 0x89}},
        {"key beside left Shift", 0xE2, {true, 0x64}},
        {"F12", 0x7B, {true, 0x45}},
        {"Print Screen", 0x2C, {true, 0x46}},
    };
    for (const Case& c : us) EXPECT_EQ(UsageFromVirtualKey(c.in, UsKeyboardLayout()), c.out) << Name(c);

    // The key is looked up on the layout and its scan code names the position: A has scan code 10
    // here, the US Q position, so the usage is 14. A key absent from the layout, such as minus,
    // falls back to the usage in its own row.
    const Case french[] = {
        {"A sits in the Q position", 0x41, {true, 0x14}},
        {"Q sits in the A position", 0x51, {true, 0x04}},
        {"W sits in the Z position", 0x57, {true, 0x1D}},
        {"M sits in the semicolon position", 0x4D, {true, 0x33}},
        {"OEM_1 sits in the right bracket position", 0xBA, {true, 0x30}},
        {"minus is not on the layout: its own usage, not a scanless row", 0xBD, {true, 0x2D}},
        {"digits do not move", 0x31, {true, 0x1E}},
        {"right Shift skips the layout", 0xA1, {true, 0xE5}},
    };
    for (const Case& c : french) EXPECT_EQ(UsageFromVirtualKey(c.in, kFrench), c.out) << Name(c);
}

TEST(KeyCodes, VirtualKeyFromUsage) {
    const Case us[] = {
        {"minus", 0x2D, {true, 0xBD}},
        {"A", 0x04, {true, 0x41}},
        {"non-US hash has no row", 0x32, {false, 0}},
        {"right Shift", 0xE5, {true, 0xA1}},
        {"middle button", 0xF2, {true, 0xF2}},
        {"unknown usage above the layout range", 0x90, {false, 0}},
        {"Caps Lock", 0x39, {true, 0x14}},
        {"keypad 7", 0x5F, {true, 0x67}},
    };
    for (const Case& c : us) EXPECT_EQ(VirtualKeyFromUsage(c.in, UsKeyboardLayout()), c.out) << Name(c);

    // Usage 04 leads to scan code 1E, where the French layout has Q, hence 51. Punctuation ignores
    // the layout: usage 33 stays BA although scan code 27 carries M, so M translated to a usage
    // and back does not return as M. F2 follows the layout, which has no entry for it, and
    // therefore fails.
    const Case french[] = {
        {"A position gives Q", 0x04, {true, 0x51}},
        {"Q position gives A", 0x14, {true, 0x41}},
        {"minus stays US on every layout", 0x2D, {true, 0xBD}},
        {"semicolon stays US though the layout prints M there", 0x33, {true, 0xBA}},
        {"M position follows the layout", 0x10, {true, 0xBC}},
        {"backslash stays US", 0x31, {true, 0xDC}},
        {"F2 is not on the layout", 0x3B, {false, 0}},
    };
    for (const Case& c : french) EXPECT_EQ(VirtualKeyFromUsage(c.in, kFrench), c.out) << Name(c);
}

TEST(KeyCodes, CurrentLayoutIsUsedWhenNoneIsPassed) {
    EXPECT_EQ(UsageFromVirtualKey(0x41).code, 0x04u);
    SetCurrentKeyboardLayout(&kFrench);
    EXPECT_EQ(UsageFromVirtualKey(0x41).code, 0x14u);
    EXPECT_EQ(VirtualKeyFromUsage(0x04).code, 0x51u);
    // A null pointer brings back the US layout, which later tests in the process rely on.
    SetCurrentKeyboardLayout(nullptr);
    EXPECT_EQ(VirtualKeyFromUsage(0x04).code, 0x41u);
}

// Collects debug lines for as long as it lives. The sink holds the object's address, so the object
// must stay where it was built, and the destructor removes the sink before lines is destroyed.
class DebugCapture {
  public:
    DebugCapture() {
        SetDebugSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~DebugCapture() { SetDebugSink({}); }
    std::vector<std::string> lines;
};

TEST(KeyCodes, VirtualKeyFromUsageWritesItsDebugLineOnlyForLayoutUsages) {
    DebugCapture capture;
    VirtualKeyFromUsage(0x04, UsKeyboardLayout());
    VirtualKeyFromUsage(0x32, UsKeyboardLayout());
    VirtualKeyFromUsage(0xE5, UsKeyboardLayout());
    VirtualKeyFromUsage(0x90, UsKeyboardLayout());
    // Usages 04 and 32 each write a line, 32 even though it has no row and reports zeros. E5 and
    // 90 write nothing.
    ASSERT_EQ(capture.lines.size(), 2u);
    // The numbers are hexadecimal without a prefix, and the last comma and colon are full-width
    // characters, so retyping them in ASCII would break the comparison.
    EXPECT_EQ(capture.lines[0], "TanslateUID2VK UsageID:4,uiScancode:1e，iVirtualKey：41\n");
    EXPECT_EQ(capture.lines[1], "TanslateUID2VK UsageID:32,uiScancode:0，iVirtualKey：0\n");
}

TEST(KeyCodes, KeyDisplayName) {
    const struct {
        uint32_t vk;
        const char* name;
    } cases[] = {
        {0x30, "0"},         {0x39, "9"},          {0x41, "A"},   {0x5A, "Z"},
        {0x60, "Num 0"},     {0x69, "Num 9"},      {0x70, "F1"},  {0x7B, "F12"},
        {0x08, "BackSpace"}, {0x2C, "Prnt Scrn"},  {0x5D, "APP"}, {0x6E, "Num Del"},
        {0xA5, "Right Alt"}, {0xC0, "`"},          {0xC1, "-\\"}, {0xC2, "Num ."},
        {0xDC, "\\"},        {0xFF, "\\"},         {0xE2, "|\\"}, {0xF0, "L-Button"},
        {0xF4, "Button 5"},  {0xF5, ""},           {0x07, ""},    {0x7C, "" /* F13 */},
        {0x3A, ""},          {0x12, "" /* Alt */}, {0x100, ""},
    };
    // Codes without a name give an empty string, including 100, which is beyond a single byte.
    for (const auto& c : cases) EXPECT_EQ(KeyDisplayName(c.vk), c.name) << std::hex << c.vk;
}

}  // namespace
}  // namespace kestrava
