#pragma once
// What the panel tests put in: keys by position and X key code, captured key events, and the
// settings' fixed UTF-16 fields.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "settings/SettingsJson.h"

namespace kestrava::testing {

// Position 45 is A (default usage 0x04).
constexpr int kPositionA = 45;

// X key codes of the US layout the test servers run.
constexpr int kXEscape = 9, kXReturn = 36, kXKeypadEnter = 104, kXA = 38, kXB = 56, kXG = 42,
              kXShiftL = 50, kXAltR = 108, kXF5 = 71;

// A key as the keyboard capture hands it over.
struct HookedKey {
    uint32_t vk;
    uint32_t flags;
};

// Keeps the terminator, as the files' fields do.
template <std::size_t N>
void Put(char16_t (&field)[N], std::u16string_view text) {
    std::fill(std::begin(field), std::end(field), u'\0');
    std::copy_n(text.begin(), std::min(text.size(), N - 1), field);
}

template <std::size_t N>
std::u16string Read(const char16_t (&field)[N]) {
    return std::u16string(FieldText(field, N));
}

}  // namespace kestrava::testing
