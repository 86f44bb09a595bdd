/*
 * Converts between Windows virtual keys and HID usages, and gives keys their display names. Both
 * conversions start from a row of one table. Usages outside the layout-dependent range are
 * answered from that row alone; the others go through a scan code, the physical position, which a
 * KeyboardLayout relates to a virtual key. The overloads without a layout use the current one.
 * Display names come from separate fixed tables and ask no layout.
 */
#include "settings/KeyCodes.h"

#include <array>
#include <cstdio>

#include "platform/base/DebugOut.h"

namespace kestrava {
namespace {

// clang-format off
constexpr std::array<KeyCodeRow, kKeyCodeRowCount> kRows = {{
    // letters A..Z
    {0x41, 0x04, 0x1E}, {0x42, 0x05, 0x30}, {0x43, 0x06, 0x2E}, {0x44, 0x07, 0x20}, {0x45, 0x08, 0x12},
    {0x46, 0x09, 0x21}, {0x47, 0x0A, 0x22}, {0x48, 0x0B, 0x23}, {0x49, 0x0C, 0x17}, {0x4A, 0x0D, 0x24},
    {0x4B, 0x0E, 0x25}, {0x4C, 0x0F, 0x26}, {0x4D, 0x10, 0x32}, {0x4E, 0x11, 0x31}, {0x4F, 0x12, 0x18},
    {0x50, 0x13, 0x19}, {0x51, 0x14, 0x10}, {0x52, 0x15, 0x13}, {0x53, 0x16, 0x1F}, {0x54, 0x17, 0x14},
    {0x55, 0x18, 0x16}, {0x56, 0x19, 0x2F}, {0x57, 0x1A, 0x11}, {0x58, 0x1B, 0x2D}, {0x59, 0x1C, 0x15},
    {0x5A, 0x1D, 0x2C},
    // digits 1..9, 0
    {0x31, 0x1E, 0x02}, {0x32, 0x1F, 0x03}, {0x33, 0x20, 0x04}, {0x34, 0x21, 0x05}, {0x35, 0x22, 0x06},
    {0x36, 0x23, 0x07}, {0x37, 0x24, 0x08}, {0x38, 0x25, 0x09}, {0x39, 0x26, 0x0A}, {0x30, 0x27, 0x0B},
    // Enter, Esc, Backspace, Tab, Space
    {0x0D, 0x28, 0x1C}, {0x1B, 0x29, 0x01}, {0x08, 0x2A, 0x0E}, {0x09, 0x2B, 0x0F}, {0x20, 0x2C, 0x39},
    // - = [ ] backslash
    {0xBD, 0x2D, 0x0C}, {0xBB, 0x2E, 0x0D}, {0xDB, 0x2F, 0x1A}, {0xDD, 0x30, 0x1B}, {0xDC, 0x31, 0x2B},
    // ; ' ` , . /
    {0xBA, 0x33, 0x27}, {0xDE, 0x34, 0x28}, {0xC0, 0x35, 0x29}, {0xBC, 0x36, 0x33}, {0xBE, 0x37, 0x34},
    {0xBF, 0x38, 0x35},
    // Caps Lock
    {0x14, 0x39, 0x3A},
    // F1..F12
    {0x70, 0x3A, 0x3B}, {0x71, 0x3B, 0x3C}, {0x72, 0x3C, 0x3D}, {0x73, 0x3D, 0x3E}, {0x74, 0x3E, 0x3F},
    {0x75, 0x3F, 0x40}, {0x76, 0x40, 0x41}, {0x77, 0x41, 0x42}, {0x78, 0x42, 0x43}, {0x79, 0x43, 0x44},
    {0x7A, 0x44, 0x57}, {0x7B, 0x45, 0x58},
    // Print Screen, Scroll Lock, Pause
    {0x2C, 0x46, 0}, {0x91, 0x47, 0}, {0x13, 0x48, 0},
    // Insert, Home, Page Up, Delete, End, Page Down
    {0x2D, 0x49, 0}, {0x24, 0x4A, 0}, {0x21, 0x4B, 0}, {0x2E, 0x4C, 0}, {0x23, 0x4D, 0}, {0x22, 0x4E, 0},
    // Right, Left, Down, Up
    {0x27, 0x4F, 0}, {0x25, 0x50, 0}, {0x28, 0x51, 0}, {0x26, 0x52, 0},
    // Num Lock, keypad / * - + Enter
    {0x90, 0x53, 0}, {0x6F, 0x54, 0}, {0x6A, 0x55, 0}, {0x6D, 0x56, 0}, {0x6B, 0x57, 0}, {0x6C, 0x58, 0},
    // keypad 1..5, 7, 6, 8, 9, 0, decimal
    {0x61, 0x59, 0}, {0x62, 0x5A, 0}, {0x63, 0x5B, 0}, {0x64, 0x5C, 0}, {0x65, 0x5D, 0}, {0x67, 0x5F, 0},
    {0x66, 0x5E, 0}, {0x68, 0x60, 0}, {0x69, 0x61, 0}, {0x60, 0x62, 0}, {0x6E, 0x63, 0},
    // the key beside left Shift, Application
    {0xE2, 0x64, 0}, {0x5D, 0x65, 0},
    // left Ctrl, Shift, Alt, Windows; right Ctrl, Shift, Alt, Windows
    {0xA2, 0xE0, 0}, {0xA0, 0xE1, 0}, {0xA4, 0xE2, 0}, {0x5B, 0xE3, 0},
    {0xA3, 0xE4, 0}, {0xA1, 0xE5, 0}, {0xA5, 0xE6, 0}, {0x5C, 0xE7, 0},
    // this system's codes: three extra keys
    {0xC1, 0x86, 0}, {0xC2, 0x85, 0}, {0xFF, 0x89, 0},
    // browser, volume, media and launch keys
    {0xA6, 0x70, 0}, {0xA7, 0x71, 0}, {0xA8, 0x72, 0}, {0xA9, 0x73, 0}, {0xAA, 0x74, 0}, {0xAB, 0x75, 0},
    {0xAC, 0x76, 0}, {0xAD, 0x77, 0}, {0xAE, 0x78, 0}, {0xAF, 0x79, 0}, {0xB0, 0x7A, 0}, {0xB1, 0x7B, 0},
    {0xB2, 0x7C, 0}, {0xB3, 0x7D, 0}, {0xB4, 0x7E, 0}, {0xB5, 0x7F, 0}, {0xB6, 0x80, 0}, {0xB7, 0x81, 0},
    // pointer buttons
    {0xF0, 0xF0, 0}, {0xF1, 0xF1, 0}, {0xF2, 0xF2, 0}, {0xF3, 0xF3, 0}, {0xF4, 0xF4, 0},
}};
// clang-format on
static_assert(kRows.back().VirtualKey == 0xF4, "every row of the table is spelled out");

// Walks the rows in order and returns a pointer into the static table, which stays valid for the
// whole run, or nullptr when no row has this virtual key.
const KeyCodeRow* RowByVirtualKey(uint32_t vk) {
    for (const KeyCodeRow& row : kRows)
        if (row.VirtualKey == vk) return &row;
    return nullptr;
}

// Not each usage in the layout-dependent range has a row: 0x32 lies between 0x31 and 0x33 but
// gives nullptr, so callers must test the result.
const KeyCodeRow* RowByUsage(uint32_t usage) {
    for (const KeyCodeRow& row : kRows)
        if (row.Usage == usage) return &row;
    return nullptr;
}

// Scan code 0 means "no key", so it never matches the rows that have no scan code.
const KeyCodeRow* RowByScanCode(uint32_t scanCode) {
    if (scanCode == 0) return nullptr;
    for (const KeyCodeRow& row : kRows)
        if (row.ScanCode == scanCode) return &row;
    return nullptr;
}

// Punctuation keys keep their US virtual key whatever the layout prints on them.
constexpr LayoutKey kFixedPunctuation[] = {
    {0x0C, 0xBD}, {0x0D, 0xBB}, {0x1A, 0xDB}, {0x1B, 0xDD}, {0x27, 0xBA}, {0x28, 0xDE}, {0x29, 0xC0},
    {0x2B, 0xDC}, {0x33, 0xBC}, {0x34, 0xBE}, {0x35, 0xBF}, {0x73, 0xC1}, {0x7D, 0xFF},
};

// Returns 0 for a scan code that is not in the list, which tells VirtualKeyFromUsage to ask the
// layout instead. Scan code 0x1A gives 0xDB here without the layout being asked; 0x2C gives 0.
uint32_t FixedVirtualKeyForScanCode(uint32_t scanCode) {
    for (const LayoutKey& key : kFixedPunctuation)
        if (key.ScanCode == scanCode) return key.VirtualKey;
    return 0;
}

// The fixed text takes 53 bytes and three 32-bit values in hex at most 24 more, so the line fits
// its buffer with the closing zero.
void WriteTranslateDebugLine(uint32_t usage, uint32_t scanCode, uint32_t vk) {
    char line[128];
    // The full-width comma and colons are part of the line as support knows it.
    std::snprintf(line, sizeof line,
                  "TanslateUID2VK UsageID:%x,uiScancode:%x"
                  "\xEF\xBC\x8C"
                  "iVirtualKey"
                  "\xEF\xBC\x9A"
                  "%x\n",
                  usage, scanCode, vk);
    DebugOut(line);
}

// These four tables are indexed by the distance from the first virtual key of their range, so
// their order must follow the key codes. KeyDisplayName checks the range before it indexes.
constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kKeypadDigits[] = {"Num 0", "Num 1", "Num 2", "Num 3", "Num 4",
                                              "Num 5", "Num 6", "Num 7", "Num 8", "Num 9"};
constexpr std::string_view kFunctionKeys[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                              "F7", "F8", "F9", "F10", "F11", "F12"};

// Names for keys outside the four ranges above. This list is independent of kRows: 0x29 has a name
// but no row, while 0xA6 has a row but no name.
struct NamedKey {
    uint32_t vk;
    std::string_view name;
};

// clang-format off
constexpr NamedKey kNamedKeys[] = {
    {0x08, "BackSpace"}, {0x09, "Tab"},          {0x0D, "Enter"},         {0x13, "Pause"},
    {0x14, "Caps Lock"}, {0x1B, "Esc"},          {0x20, "Space"},         {0x21, "Page Up"},
    {0x22, "Page Down"}, {0x23, "End"},          {0x24, "Home"},          {0x25, "Left"},
    {0x26, "Up"},        {0x27, "Right"},        {0x28, "Down"},          {0x29, "Select"},
    {0x2B, "Execute"},   {0x2C, "Prnt Scrn"},    {0x2D, "Insert"},        {0x2E, "Delete"},
    {0x2F, "Help"},      {0x5B, "Left Windows"}, {0x5C, "Right Windows"}, {0x5D, "APP"},
    {0x6A, "Num *"},     {0x6B, "Num +"},        {0x6C, "Num Enter"},     {0x6D, "Num -"},
    {0x6E, "Num Del"},   {0x6F, "Num /"},        {0x90, "Num Lock"},      {0x91, "Scroll Lock"},
    {0xA0, "Shift"},     {0xA1, "Right Shift"},  {0xA2, "Ctrl"},          {0xA3, "Right Ctrl"},
    {0xA4, "Alt"},       {0xA5, "Right Alt"},    {0xBA, ";"},             {0xBB, "="},
    {0xBC, ","},         {0xBD, "-"},            {0xBE, "."},             {0xBF, "/"},
    {0xC0, "`"},         {0xC1, "-\\"},          {0xC2, "Num ."},         {0xDB, "["},
    {0xDC, "\\"},        {0xDD, "]"},            {0xDE, "'"},             {0xE2, "|\\"},
    {0xF0, "L-Button"},  {0xF1, "R-Button"},     {0xF2, "M-Button"},      {0xF3, "Button 4"},
    {0xF4, "Button 5"},  {0xFF, "\\"},
};
// clang-format on

}  // namespace

std::span<const KeyCodeRow, kKeyCodeRowCount> KeyCodeTable() {
    return kRows;
}

// Finds the usage at the position where the layout puts the key. For a layout with virtual key
// 0x59 on scan code 0x2C, the row for 0x59 has usage 0x1C, which is layout dependent; the row for
// scan code 0x2C then gives 0x1D as the result. With 0x59 on scan code 0x15 the result is 0x1C.
KeyCodeResult UsageFromVirtualKey(uint32_t vk, const KeyboardLayout& layout) {
    const KeyCodeRow* row = RowByVirtualKey(vk);
    // A virtual key without a row is not found, even if the layout knows it.
    if (!row) return {};
    if (!IsLayoutDependentUsage(row->Usage)) return {true, row->Usage};
    const KeyCodeRow* atPosition = RowByScanCode(layout.ScanCodeFromVirtualKey(vk));
    // The layout may give 0 or a scan code no row has; the key's own row then supplies the usage,
    // so a key with a row is always found.
    return {true, atPosition ? atPosition->Usage : row->Usage};
}

KeyCodeResult UsageFromVirtualKey(uint32_t vk) {
    // The current layout is fetched on each call, so a newly set layout counts from the next
    // conversion.
    return UsageFromVirtualKey(vk, CurrentKeyboardLayout());
}

// The reverse direction: usage to row, row to scan code, scan code to virtual key. Usage 0x2F has
// scan code 0x1A, which is fixed punctuation and gives 0xDB on any layout. Usage 0x1D has scan
// code 0x2C, which the layout decides: 0x5A if it has that key there, 0x59 if it has the two
// letters swapped.
KeyCodeResult VirtualKeyFromUsage(uint32_t usage, const KeyboardLayout& layout) {
    const KeyCodeRow* row = RowByUsage(usage);
    // The range is tested on the usage, not on the row, so a usage within it but without a row
    // still reaches the debug line below.
    if (!IsLayoutDependentUsage(usage)) return row ? KeyCodeResult{true, row->VirtualKey} : KeyCodeResult{};
    KeyCodeResult result;
    uint32_t scanCode = 0;
    if (row) {
        scanCode = row->ScanCode;
        // The fixed list must come before the layout, or punctuation would change its virtual key
        // with the layout.
        uint32_t vk = FixedVirtualKeyForScanCode(scanCode);
        if (vk == 0) vk = layout.VirtualKeyFromScanCode(scanCode);
        // A layout without a key at this position gives no key rather than "found, 0".
        if (vk != 0) result = {true, vk};
    }
    // Written for found and missing keys alike, with 0 as the virtual key when there is none.
    // Usages answered straight from the table return earlier and write no line.
    WriteTranslateDebugLine(usage, scanCode, result.code);
    return result;
}

KeyCodeResult VirtualKeyFromUsage(uint32_t usage) {
    return VirtualKeyFromUsage(usage, CurrentKeyboardLayout());
}

std::string_view KeyDisplayName(uint32_t vk) {
    // The views point into string literals, so callers may keep them. Virtual key 0x37 gives index
    // 7 and the name "7".
    if (vk >= 0x30 && vk <= 0x39) return kDigits.substr(vk - 0x30, 1);
    if (vk >= 0x41 && vk <= 0x5A) return kLetters.substr(vk - 0x41, 1);
    if (vk >= 0x60 && vk <= 0x69) return kKeypadDigits[vk - 0x60];
    if (vk >= 0x70 && vk <= 0x7B) return kFunctionKeys[vk - 0x70];
    for (const NamedKey& key : kNamedKeys)
        if (key.vk == vk) return key.name;
    // Keys in none of the tables end here, such as 0x7C, the first code after F12.
    return {};
}

}  // namespace kestrava
