#pragma once
// The one table relating Windows virtual keys, HID keyboard usages and scan codes, the
// conversions built on it, and the fixed key names shown to the user.

#include <cstdint>
#include <span>
#include <string_view>

#include "settings/KeyboardLayout.h"

namespace kestrava {

struct KeyCodeRow {
    uint32_t VirtualKey;
    uint32_t Usage;
    uint32_t ScanCode;  // set-1 make code; 0 where the row has none
};

constexpr int kKeyCodeRowCount = 131;

// The rows in lookup order: the first match wins.
std::span<const KeyCodeRow, kKeyCodeRowCount> KeyCodeTable();

// Usages 0x04..0x45 carry a scan code and follow the keyboard layout.
constexpr bool IsLayoutDependentUsage(uint32_t usage) {
    return usage >= 0x04 && usage <= 0x45;
}

struct KeyCodeResult {
    bool found = false;
    uint32_t code = 0;  // 0 when not found
    friend bool operator==(const KeyCodeResult&, const KeyCodeResult&) = default;
};

// Letters and punctuation are identified by their position on the layout, not by their character.
KeyCodeResult UsageFromVirtualKey(uint32_t vk, const KeyboardLayout& layout);
KeyCodeResult UsageFromVirtualKey(uint32_t vk);  // current layout

// Punctuation maps to the US virtual keys on every layout; letters, digits and F-keys follow it.
KeyCodeResult VirtualKeyFromUsage(uint32_t usage, const KeyboardLayout& layout);
KeyCodeResult VirtualKeyFromUsage(uint32_t usage);  // current layout

// ASCII name of the key, empty for keys without one. Fixed texts, not translated.
std::string_view KeyDisplayName(uint32_t vk);

}  // namespace kestrava
