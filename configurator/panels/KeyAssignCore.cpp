/*
 * Turns captured key events and the default choice into a usage code and the matching field text.
 * The constructor names the key a position sends now; OnHookedKey and OnDefault then each replace
 * the chosen code and the field text as a pair, and a failed lookup leaves both as they were.
 */
#include "configurator/panels/KeyAssignCore.h"

#include "settings/CapturedKeyCodes.h"
#include "settings/KeyCodes.h"
#include "settings/SettingsRecord.h"

namespace kestrava {
namespace {

constexpr uint32_t kVkReturn = 0x0D;
constexpr uint32_t kVkKeypadEnter = 0x6C;
// Codes from here on are pointer buttons, which the key field does not name at first.
constexpr uint8_t kFirstUnnamedCode = 0xF1;

std::string NameOfUsage(uint8_t usage, const KeyboardLayout& layout) {
    return std::string(KeyDisplayName(VirtualKeyFromUsage(usage, layout).code));
}

}  // namespace

KeyAssignCore::KeyAssignCore(int position, uint8_t currentCode, const KeyboardLayout& layout)
    : position_(position), layout_(layout), currentKeyName_(NameOfUsage(currentCode, layout)) {
    if (currentCode < kFirstUnnamedCode) fieldText_ = currentKeyName_;
}

// Bit 7 of flags is not looked at, so a key's release names the same key as its press.
bool KeyAssignCore::OnHookedKey(uint32_t vk, uint32_t flags) {
    // The keypad's Enter has a usage of its own.
    if (vk == kVkReturn && (flags & kHookedKeyExtended)) vk = kVkKeypadEnter;
    const KeyCodeResult usage = UsageFromVirtualKey(vk, layout_);
    if (!usage.found) return false;
    chosenCode_ = static_cast<uint8_t>(usage.code);
    fieldText_ = std::string(KeyDisplayName(vk));
    return true;
}

bool KeyAssignCore::OnDefault() {
    // The constructor takes any int, so the position is checked before it indexes
    // kDefaultKeyMatrix.
    if (position_ < 0 || position_ >= kKeyMatrixSize) return false;
    const uint8_t code = kDefaultKeyMatrix[position_];
    const KeyCodeResult vk = VirtualKeyFromUsage(code, layout_);
    if (!vk.found) return false;
    chosenCode_ = code;
    fieldText_ = std::string(KeyDisplayName(vk.code));
    return true;
}

}  // namespace kestrava
