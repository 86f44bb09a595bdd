#pragma once
// The physical key of a Linux key event: evdev key codes (X and Wayland key codes are the evdev
// code + 8) as Windows set-1 scan codes with the E0 flag.

#include <cstdint>
#include <optional>

namespace kestrava {

struct ScanCode {
    uint32_t code = 0;
    bool extended = false;
    friend bool operator==(const ScanCode&, const ScanCode&) = default;
};

std::optional<ScanCode> ScanCodeFromEvdev(uint32_t evdevCode);
// An X or Wayland (xkb) key code.
std::optional<ScanCode> ScanCodeFromXkbKeycode(uint32_t keycode);

}  // namespace kestrava
