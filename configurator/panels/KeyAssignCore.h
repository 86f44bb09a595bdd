#pragma once
// What the key assignment dialog decides, without widgets: the key each captured event names,
// the text of the key field, and the code the dialog returns.

#include <cstdint>
#include <string>

#include "settings/KeyboardLayout.h"

namespace kestrava {

class KeyAssignCore {
  public:
    // position: 0..113 in the key matrix; currentCode: the usage the position sends now.
    KeyAssignCore(int position, uint8_t currentCode, const KeyboardLayout& layout = CurrentKeyboardLayout());

    // Shown in red beside its label.
    const std::string& CurrentKeyName() const { return currentKeyName_; }
    const std::string& FieldText() const { return fieldText_; }
    // 0 until a key is captured or the default is chosen.
    uint8_t ChosenCode() const { return chosenCode_; }

    // A captured event (virtual key, flags bit 0 extended, bit 7 released). False when the key
    // has no usage: nothing changes then.
    bool OnHookedKey(uint32_t vk, uint32_t flags);
    // The position's built-in code; false when it names no key.
    bool OnDefault();

  private:
    int position_;
    const KeyboardLayout& layout_;
    std::string currentKeyName_;
    std::string fieldText_;
    uint8_t chosenCode_ = 0;
};

}  // namespace kestrava
