#include "settings/CapturedKeyCodes.h"

namespace kestrava {
namespace {

struct FixedKey {
    uint32_t scanCode;
    uint32_t vk;
};

// clang-format off
constexpr FixedKey kExtendedKeys[] = {
    {0x1C, 0x0D}, {0x1D, 0xA3}, {0x35, 0x6F}, {0x37, 0x2C}, {0x38, 0xA5},  // KP Enter RCtrl KP/ PrtSc RAlt
    {0x45, 0x90},                                                          // NumLock
    {0x47, 0x24}, {0x48, 0x26}, {0x49, 0x21}, {0x4B, 0x25}, {0x4D, 0x27},  // Home Up PgUp Left Right
    {0x4F, 0x23}, {0x50, 0x28}, {0x51, 0x22}, {0x52, 0x2D}, {0x53, 0x2E},  // End Down PgDn Ins Del
    {0x5B, 0x5B}, {0x5C, 0x5C}, {0x5D, 0x5D},                              // LWin RWin Menu
    {0x20, 0xAD}, {0x2E, 0xAE}, {0x30, 0xAF},                              // Mute Vol- Vol+
    {0x19, 0xB0}, {0x10, 0xB1}, {0x24, 0xB2}, {0x22, 0xB3},                // Next Prev Stop Play
};

// Keys without the E0 flag that no layout moves.
constexpr FixedKey kPlainKeys[] = {
    {0x47, 0x67}, {0x48, 0x68}, {0x49, 0x69}, {0x4A, 0x6D},                // KP 7 8 9 -
    {0x4B, 0x64}, {0x4C, 0x65}, {0x4D, 0x66}, {0x4E, 0x6B},                // KP 4 5 6 +
    {0x4F, 0x61}, {0x50, 0x62}, {0x51, 0x63}, {0x52, 0x60}, {0x53, 0x6E},  // KP 1 2 3 0 .
    {0x37, 0x6A}, {0x45, 0x13}, {0x46, 0x91},                              // KP* Pause ScrollLock
    {0x73, 0xC1}, {0x7E, 0xC2}, {0x7D, 0xFF},                              // this system's three extra keys
};
// clang-format on

template <std::size_t N>
uint32_t Find(const FixedKey (&keys)[N], uint32_t scanCode) {
    for (const FixedKey& key : keys)
        if (key.scanCode == scanCode) return key.vk;
    return 0;
}

}  // namespace

uint32_t VirtualKeyFromScanCode(uint32_t scanCode, bool extended, const KeyboardLayout& layout) {
    if (extended) return Find(kExtendedKeys, scanCode);
    const uint32_t fixed = Find(kPlainKeys, scanCode);
    return fixed != 0 ? fixed : layout.VirtualKeyFromScanCode(scanCode);
}

uint32_t VirtualKeyFromScanCode(uint32_t scanCode, bool extended) {
    return VirtualKeyFromScanCode(scanCode, extended, CurrentKeyboardLayout());
}

HookedKey ToHookedKey(uint32_t scanCode, bool extended, bool released, const KeyboardLayout& layout) {
    return {VirtualKeyFromScanCode(scanCode, extended, layout),
            (extended ? kHookedKeyExtended : 0u) | (released ? kHookedKeyReleased : 0u)};
}

}  // namespace kestrava
