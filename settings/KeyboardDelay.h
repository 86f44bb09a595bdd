#pragma once
// The delay the keyboard plays for a stored one: below 1270 ms it counts in 10 ms steps, cutting
// the rest (so 1 to 9 ms play as none); from there in whole milliseconds.

#include <cstdint>

namespace kestrava {

constexpr uint16_t kKeyboardDelayStep = 10;

constexpr uint16_t KeyboardDelay(uint16_t ms) {
    return ms < 1270 ? static_cast<uint16_t>(ms - ms % kKeyboardDelayStep) : ms;
}

}  // namespace kestrava
