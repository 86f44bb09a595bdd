#pragma once
// The keyboard's built-in cell tables: which virtual key sits at each of the 160 cells of its key
// matrix, what each cell does by default, and what it does as the target of a remap.

#include <array>
#include <cstdint>

namespace kestrava {

constexpr int kCellCount = 160;
constexpr int kKeyCellCount = 144;  // cells 144-159 hold no key
using CellAction = std::array<uint8_t, 4>;

// The cells of macro keys 0 to 5.
constexpr std::array<uint8_t, 6> kMacroKeyCells = {10, 22, 63, 106, 111, 135};

// Virtual-key code of the key at each cell, 0 where no key is.
extern const uint8_t kCellKeyCodes[kCellCount];
extern const CellAction kDefaultCellActions[kCellCount];
// The action a key produces when another key is remapped to it.
CellAction TargetCellAction(int cell);
// First key cell whose virtual key is vk; -1 for none (vk 0 matches no cell).
int FindCellOfVirtualKey(uint32_t vk);
bool IsMacroKeyCell(int cell);

}  // namespace kestrava
