#pragma once
// Reads the payloads the keyboard holds back into what they mean: which physical key sends what,
// what each macro key plays.

#include "sim/Firmware.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace kestrava::sim {

using Action = std::array<uint8_t, 4>;

// "key A (usage 0x04)", "consumer 0x00e9", "slot 3", "macro stream 7", "macro key 2", ...
std::string DescribeAction(const Action& action);

// A physical key whose cell action differs from the keyboard's default.
struct KeyRemap {
    int cell = 0;
    uint8_t virtualKey = 0;
    std::string key;      // the physical key's name
    Action cellAction{};  // what the key matrix holds for the cell
    int slot = -1;        // defined-key slot it points to, -1 when it points to none
    Action action{};      // what the key does: the slot's action, else the cell action
    std::string sends;    // DescribeAction(action)
};

// A macro key: its cell, slot and the slot's action.
struct MacroKeyBinding {
    int macroKey = 0;
    int cell = 0;
    int slot = -1;
    Action action{};
    std::string sends;
};

struct MacroEvent {
    bool press = true;
    uint8_t code = 0;
    int delayMs = 0;
};

// A macro-key stream read back.
struct DecodedMacro {
    enum class Kind { Empty, Events, Action, Unreadable };
    Kind kind = Kind::Empty;
    int repeat = 0;                  // stream byte 1 for event streams
    std::vector<MacroEvent> events;  // Kind::Events
    Action action{};                 // Kind::Action: stream bytes 0-3
    bool truncated = false;          // the events run up to the end of the 128 bytes
};

std::vector<KeyRemap> DecodeRemaps(const ProfileState& profile);
std::vector<MacroKeyBinding> DecodeMacroKeys(const ProfileState& profile);
// A 128-byte stream. The event area (bytes 2-127) is read with the keyboard's grammar:
// [marker 01/81] code [delay], where the marker appears when the previous event had no delay,
// and a delay is one byte (d/10 | press flag 0x80) or 00 03 hi lo (rest | flag) for d = hi:lo*100+rest.
DecodedMacro DecodeMacroStream(std::span<const uint8_t> stream);

}  // namespace kestrava::sim
