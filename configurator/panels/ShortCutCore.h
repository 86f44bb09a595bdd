#pragma once
// What the key combination dialog decides, without widgets: the key each captured event names,
// the text of the key field, and the five options, where "no modifier" hides the other four
// without forgetting them.

#include <array>
#include <cstdint>
#include <string>

#include "configurator/panels/MacroKeyCore.h"
#include "settings/KeyboardLayout.h"

namespace kestrava {

class ShortCutCore {
  public:
    // Option numbers, as the dialog's option buttons are numbered.
    enum Option { kNoModifier, kCtrl, kShift, kAlt, kWindows, kOptionCount };

    explicit ShortCutCore(const KeyCombination& start,
                          const KeyboardLayout& layout = CurrentKeyboardLayout());

    const KeyCombination& Combination() const { return combination_; }
    const std::string& FieldText() const { return fieldText_; }

    // Option's button was flipped to checked.
    void SetOption(int option, bool checked);
    // What option's button shows.
    bool OptionChecked(int option) const;
    bool OptionEnabled(int option) const;

    // A captured event (virtual key, flags bit 0 extended, bit 7 released); a key without a
    // usage gives key code 0.
    void OnHookedKey(uint32_t vk, uint32_t flags);

  private:
    const KeyboardLayout& layout_;
    KeyCombination combination_;
    std::string fieldText_;
};

}  // namespace kestrava
