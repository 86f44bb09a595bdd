#pragma once
// The encoders that turn one profile into the keyboard's payloads: the 640-byte cell matrix, the
// 128-byte defined-key table and the stream of each macro key.

#include <array>
#include <cstdint>
#include <span>

#include "monitor/link/CellTables.h"
#include "settings/SettingsRecord.h"

namespace kestrava {

constexpr int kSlotCount = 32;
constexpr uint8_t kNoSlotEntry = 0xFF;
constexpr size_t kMacroStreamSize = 260;
constexpr size_t kMacroEventArea = 256;  // stream bytes 2-257

// The cell matrix and the two slot lists it fills; BuildDefinedKeys reads the lists.
struct KeyMatrixBuild {
    std::array<uint8_t, kCellCount * 4> cells{};
    std::array<uint8_t, kSlotCount> slotCells{};  // slot n's cell, 0xFF when empty
    std::array<uint8_t, kSlotCount> slotKeys{};   // slot n's key position, 0xFF when empty or a macro key
};

using DefinedKeyTable = std::array<uint8_t, kSlotCount * 4>;
using MacroKeyStream = std::array<uint8_t, kMacroStreamSize>;

KeyMatrixBuild BuildKeyMatrix(const ProfileBlock& profile);
// Must follow BuildKeyMatrix of the same profile; profileIndex numbers the macro streams.
DefinedKeyTable BuildDefinedKeys(const ProfileBlock& profile, int profileIndex, const KeyMatrixBuild& matrix);
MacroKeyStream BuildMacroKeyStream(const ProfileBlock& profile, int macroKey);

// The event encoding of a macro entry into a 256-byte area; returns the bytes used. At most 50
// events are read whatever EventCount says, and the encoding is cut at the end of the area.
size_t EncodeMacroEvents(const MacroKeyInfo& entry, std::span<uint8_t, kMacroEventArea> out);

}  // namespace kestrava
