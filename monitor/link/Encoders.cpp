#include "monitor/link/Encoders.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "settings/KeyCodes.h"
#include "settings/KeyboardDelay.h"

namespace kestrava {
namespace {

// Kind 10 reaches the keyboard as Ctrl with the macro key's digit, whatever its KeyCode.
constexpr uint8_t kKindCtrlDigit = kKindKey;

constexpr uint8_t kPress = 0x01;
constexpr uint8_t kRelease = 0x81;

void PutCell(KeyMatrixBuild& build, int cell, const CellAction& action) {
    std::copy(action.begin(), action.end(), build.cells.begin() + cell * 4);
}

// The cell whose key the usage sends on the US layout; -1 when no cell carries it.
int CellOfUsage(uint8_t usage) {
    KeyCodeResult vk = VirtualKeyFromUsage(usage);
    return vk.found ? FindCellOfVirtualKey(vk.code) : -1;
}

void Put(MacroKeyStream& stream, size_t from, std::initializer_list<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), stream.begin() + static_cast<long>(from));
}

// A tap of key with modifier held: 01 mod 01 key, then the releases in the given order.
void PutModifiedTap(MacroKeyStream& stream, uint8_t mod, uint8_t key, bool releaseKeyFirst) {
    if (releaseKeyFirst)
        Put(stream, 2, {kPress, mod, kPress, key, kRelease, key, kRelease, mod});
    else
        Put(stream, 2, {kPress, mod, kPress, key, kRelease, mod, kRelease, key});
}

// Every chosen modifier is held, Ctrl first, and let go in reverse order before the key; with one
// modifier this is the plain 01 mod 01 key 81 mod 81 key tap. The stream is an ordinary event list,
// so more presses are played like any macro's.
void EncodeKeyWithModifier(const MacroKeyInfo& entry, MacroKeyStream& stream) {
    const auto key = static_cast<uint8_t>(entry.KeyCode & 0xFF);
    std::vector<uint8_t> mods;
    for (int bit = 0; bit < 4; ++bit)
        if (entry.Modifiers & (1u << bit)) mods.push_back(static_cast<uint8_t>(0xE0 + bit));
    size_t at = 2;
    auto put = [&](uint8_t marker, uint8_t code) {
        stream[at++] = marker;
        stream[at++] = code;
    };
    for (uint8_t mod : mods) put(kPress, mod);
    put(kPress, key);
    for (auto mod = mods.rbegin(); mod != mods.rend(); ++mod) put(kRelease, *mod);
    put(kRelease, key);
}

void EncodeSpecialFunction(const MacroKeyInfo& entry, MacroKeyStream& stream) {
    switch (entry.KeyCode) {
        case 0xB0:
            Put(stream, 2, {0x01, 0xE9, 0x81, 0xE9});
            break;
        case 0xB1:
            Put(stream, 2, {0x01, 0xEA, 0x81, 0xEA});
            break;
        case 0xB2:
            Put(stream, 2, {0x01, 0xE2, 0x81, 0xE2});
            break;
        case 0xB3:
            Put(stream, 2, {0x01, 0x3C, 0x81, 0x3C});
            break;
        // Browser home, sent like the other browser functions as its consumer-control usage.
        case 0xB4:
            Put(stream, 0, {0x03, 0x00, 0x23, 0x02});
            break;
        case 0xB7:
            Put(stream, 0, {0x03, 0x00, 0x8A, 0x01});
            break;
        case 0xB8:
            Put(stream, 2, {0x01, 0xE2, 0x81, 0xE2});
            break;
        case 0xB9:
            Put(stream, 0, {0x03, 0x00, 0xB5, 0x00});
            break;
        case 0xBA:
            Put(stream, 0, {0x03, 0x00, 0xCD, 0x00});
            break;
        case 0xBB:
            Put(stream, 0, {0x03, 0x00, 0xB6, 0x00});
            break;
        case 0xBD:
            Put(stream, 0, {0x03, 0x00, 0x24, 0x02});
            break;
        case 0xBE:
            Put(stream, 0, {0x03, 0x00, 0x25, 0x02});
            break;
        case 0xBF:
            Put(stream, 0, {0x03, 0x00, 0x26, 0x00});
            break;
        case 0xC1:
            Put(stream, 0, {0x03, 0x00, 0x2A, 0x02});
            break;
        case 0xC2:
            Put(stream, 0, {0x03, 0x00, 0x94, 0x01});
            break;
        case 0xC3:
            Put(stream, 0, {0x00, 0x04, 0x2C, 0x1B});
            break;
        case 0xC4:
            Put(stream, 0, {0x03, 0x00, 0x83, 0x01});
            break;
        case 0xC5:
            Put(stream, 2, {0x01, 0xE3, 0x01, 0x08, 0x81, 0x08, 0x81, 0xE3});
            break;
        case 0xC7:
            Put(stream, 2, {0x01, 0x3E, 0x81, 0x3E});
            break;
        default:
            break;
    }
}

bool IsKnownShortcut(uint8_t modifiers, uint16_t key) {
    static constexpr uint16_t kCtrlKeys[] = {0x1B, 0x06, 0x19, 0x04, 0x09, 0x11, 0x13, 0x16, 0x1D};
    static constexpr uint16_t kAltKeys[] = {0x2B, 0x3D};
    static constexpr uint16_t kWindowsKeys[] = {0x0F, 0x15, 0x07};
    auto in = [key](const auto& list) {
        return std::find(std::begin(list), std::end(list), key) != std::end(list);
    };
    switch (modifiers) {
        case 1:
            return in(kCtrlKeys);
        case 4:
            return in(kAltKeys);
        case 8:
            return in(kWindowsKeys);
        default:
            return false;
    }
}

void EncodeShortcut(const MacroKeyInfo& entry, MacroKeyStream& stream) {
    if (!IsKnownShortcut(entry.Modifiers, entry.KeyCode)) return;
    uint8_t mod = entry.Modifiers == 1 ? 0xE0 : entry.Modifiers == 4 ? 0xE2 : 0xE3;
    PutModifiedTap(stream, mod, static_cast<uint8_t>(entry.KeyCode), true);
}

// Writes bytes into the event area while room is left.
class EventWriter {
  public:
    explicit EventWriter(std::span<uint8_t, kMacroEventArea> out) : out_(out) {}
    void Put(uint8_t byte) {
        if (used_ < out_.size()) out_[used_++] = byte;
    }
    bool Full() const { return used_ >= out_.size(); }
    size_t Used() const { return used_; }

  private:
    std::span<uint8_t, kMacroEventArea> out_;
    size_t used_ = 0;
};

}  // namespace

KeyMatrixBuild BuildKeyMatrix(const ProfileBlock& profile) {
    KeyMatrixBuild build;
    build.slotCells.fill(kNoSlotEntry);
    build.slotKeys.fill(kNoSlotEntry);
    for (int cell = 0; cell < kCellCount; ++cell) PutCell(build, cell, kDefaultCellActions[cell]);

    int slot = 0;
    for (uint8_t cell : kMacroKeyCells) {
        PutCell(build, cell, {0x12, 0x03, static_cast<uint8_t>(slot), 0x00});
        build.slotCells[slot++] = cell;
    }
    for (int k = 0; k < kKeyMatrixSize && slot < kSlotCount; ++k) {
        if (profile.standardkey[k] == kDefaultKeyMatrix[k]) continue;
        int cell = CellOfUsage(kDefaultKeyMatrix[k]);
        if (cell < 0) continue;
        PutCell(build, cell, {0x12, 0x03, static_cast<uint8_t>(slot), 0x00});
        build.slotCells[slot] = static_cast<uint8_t>(cell);
        build.slotKeys[slot] = static_cast<uint8_t>(k);
        ++slot;
    }
    return build;
}

DefinedKeyTable BuildDefinedKeys(const ProfileBlock& profile, int profileIndex,
                                 const KeyMatrixBuild& matrix) {
    DefinedKeyTable table{};
    int macroKey = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        uint8_t* out = table.data() + slot * 4;
        uint8_t cell = matrix.slotCells[slot];
        if (cell != kNoSlotEntry && IsMacroKeyCell(cell)) {
            // Kind 6 plays its function from the stream; its slot stays empty so the keyboard
            // does not act twice.
            if (profile.MacroKeyInfo[slot].Kind != kKindSpecialFunction) {
                const CellAction play{0x0F, 0x00,
                                      static_cast<uint8_t>(profileIndex * kMacroKeyCount + macroKey), 0x00};
                std::copy(play.begin(), play.end(), out);
            }
            ++macroKey;
            continue;
        }
        uint8_t k = matrix.slotKeys[slot];
        if (k == kNoSlotEntry || k >= kKeyMatrixSize) continue;
        uint8_t usage = profile.standardkey[k];
        if (usage == kDefaultKeyMatrix[k]) continue;
        int target = CellOfUsage(usage);
        if (target < 0) continue;
        CellAction action = TargetCellAction(target);
        std::copy(action.begin(), action.end(), out);
    }
    return table;
}

size_t EncodeMacroEvents(const MacroKeyInfo& entry, std::span<uint8_t, kMacroEventArea> out) {
    EventWriter writer(out);
    int count = std::min<int>(entry.EventCount, kMaxMacroEvents);
    // Before the first event the previous delay is the 16 bits in front of the events: the high
    // half of RepeatCount. Delays are taken as the keyboard plays them: one of 1 to 9 ms would
    // write a delay byte of 0 and leave the next event without its marker, which no keyboard can
    // read, so it becomes no delay and the next event gets its marker.
    auto previousDelay = KeyboardDelay(static_cast<uint16_t>(static_cast<uint32_t>(entry.RepeatCount) >> 16));
    for (int i = 0; i < count && !writer.Full(); ++i) {
        const MacroEvent& event = entry.Events[i];
        uint16_t delay = KeyboardDelay(event.Delay);
        uint16_t p = previousDelay;
        previousDelay = delay;
        uint8_t marker = 0;
        uint8_t flag = 0;
        if (event.Action == 0 || event.Action == 1) {
            marker = kPress;
            flag = 0x80;
        } else if (event.Action == 2) {
            marker = kRelease;
        } else {
            continue;
        }
        if (p == 0) writer.Put(marker);
        writer.Put(event.Code);
        if (delay == 0) continue;
        if (delay < 1270) {
            writer.Put(static_cast<uint8_t>((delay / 10) | flag));
        } else {
            unsigned hundreds = delay / 100u;
            writer.Put(0x00);
            writer.Put(0x03);
            writer.Put(static_cast<uint8_t>(hundreds >> 8));
            writer.Put(static_cast<uint8_t>(hundreds & 0xFF));
            writer.Put(static_cast<uint8_t>((delay % 100) | flag));
        }
    }
    return writer.Used();
}

MacroKeyStream BuildMacroKeyStream(const ProfileBlock& profile, int macroKey) {
    MacroKeyStream stream{};
    stream[1] = 0x01;
    if (macroKey < 0 || macroKey >= kMacroKeyCount) return stream;
    const MacroKeyInfo& entry = profile.MacroKeyInfo[macroKey];
    switch (entry.Kind) {
        case kKindKeyCombination:
            EncodeKeyWithModifier(entry, stream);
            break;
        case kKindMacro:
            stream[1] = static_cast<uint8_t>(entry.RepeatCount & 0xFF);
            EncodeMacroEvents(entry, std::span<uint8_t, kMacroEventArea>(stream.data() + 2, kMacroEventArea));
            break;
        case kKindSpecialFunction:
            EncodeSpecialFunction(entry, stream);
            break;
        case kKindWindowsFunction:
            EncodeShortcut(entry, stream);
            break;
        case kKindCtrlDigit:
            PutModifiedTap(stream, 0xE0, static_cast<uint8_t>(0x1E + macroKey), true);
            break;
        default:
            break;
    }
    return stream;
}

}  // namespace kestrava
