#pragma once
// What the keyboard knows about its own key matrix: which key sits at each cell, what each cell
// does out of the box, and names for the codes it receives, for the decoded state.

#include <array>
#include <cstdint>
#include <string>

namespace kestrava::sim {

constexpr size_t kCells = 160;
constexpr size_t kMacroKeys = 6;
constexpr size_t kProfiles = 4;
constexpr size_t kDefinedSlots = 32;

// Windows virtual-key code of the key at each cell (0: no key there).
extern const std::array<uint8_t, kCells> kCellVirtualKeys;
// The action each cell has before any remapping.
extern const std::array<std::array<uint8_t, 4>, kCells> kDefaultCellActions;
// Cells of macro keys 0 to 5.
constexpr std::array<uint8_t, kMacroKeys> kMacroKeyCells = {10, 22, 63, 106, 111, 135};

// "A", "F5", "Left Ctrl"...; "VK 0x.." for codes without a name.
std::string VirtualKeyName(uint8_t vk);
// Name of a HID keyboard usage: "A", "Enter", "Left Shift"...; "usage 0x.." otherwise.
std::string UsageName(uint8_t usage);

}  // namespace kestrava::sim
