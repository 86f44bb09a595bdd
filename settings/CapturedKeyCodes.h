#pragma once
// Which virtual key a captured physical key is: the set-1 scan code and its E0 flag, as the
// key capture reports them, turned into the virtual key and the flags the capturing windows get.

#include <cstdint>

#include "settings/KeyboardLayout.h"

namespace kestrava {

// Flags of a captured key event.
constexpr uint32_t kHookedKeyExtended = 0x01;
constexpr uint32_t kHookedKeyReleased = 0x80;

struct HookedKey {
    uint32_t vk = 0;     // 0 when the key has no virtual key
    uint32_t flags = 0;  // kHookedKeyExtended | kHookedKeyReleased
    friend bool operator==(const HookedKey&, const HookedKey&) = default;
};

// The keypad, the navigation block and the right-hand modifiers are fixed; the typing block
// follows the layout. NumLock is 0x45 with the E0 flag and Pause 0x45 without it, as the
// Windows keyboard hook reports them. The keypad gives its digits whatever NumLock says.
uint32_t VirtualKeyFromScanCode(uint32_t scanCode, bool extended, const KeyboardLayout& layout);
uint32_t VirtualKeyFromScanCode(uint32_t scanCode, bool extended);  // current layout

HookedKey ToHookedKey(uint32_t scanCode, bool extended, bool released, const KeyboardLayout& layout);

}  // namespace kestrava
