/*
 * Keeps the combination being edited in step with the dialog: an option flip writes one flag,
 * while a hooked key replaces the key code and the displayed name together.
 */
#include "configurator/panels/ShortCutCore.h"

#include "settings/CapturedKeyCodes.h"
#include "settings/KeyCodes.h"

namespace kestrava {
namespace {

constexpr uint32_t kVkReturn = 0x0D;
constexpr uint32_t kVkKeypadEnter = 0x6C;

// The option values, by option number.
constexpr bool KeyCombination::*kOptions[ShortCutCore::kOptionCount] = {
    &KeyCombination::noModifier, &KeyCombination::ctrl, &KeyCombination::shift, &KeyCombination::alt,
    &KeyCombination::windows};

}  // namespace

ShortCutCore::ShortCutCore(const KeyCombination& start, const KeyboardLayout& layout)
    : layout_(layout),
      combination_(start),
      fieldText_(KeyDisplayName(VirtualKeyFromUsage(start.keyCode, layout).code)) {}

void ShortCutCore::SetOption(int option, bool checked) {
    if (option < 0 || option >= kOptionCount) return;
    combination_.*kOptions[option] = checked;
}

bool ShortCutCore::OptionChecked(int option) const {
    if (option < 0 || option >= kOptionCount) return false;
    // The other flags may still be true here. With noModifier and ctrl both set only option 0
    // shows as checked, and clearing noModifier brings ctrl back.
    if (combination_.noModifier) return option == kNoModifier;
    return combination_.*kOptions[option];
}

bool ShortCutCore::OptionEnabled(int option) const {
    return option == kNoModifier || !combination_.noModifier;
}

void ShortCutCore::OnHookedKey(uint32_t vk, uint32_t flags) {
    // The keypad's Enter has a usage of its own.
    if (vk == kVkReturn && (flags & kHookedKeyExtended)) vk = kVkKeypadEnter;
    // The record stores a usage, looked up through the layout, while the text below comes from the
    // virtual key. Both follow the Enter swap, so they name the same key.
    combination_.keyCode = static_cast<uint8_t>(UsageFromVirtualKey(vk, layout_).code);
    fieldText_ = std::string(KeyDisplayName(vk));
}

}  // namespace kestrava
