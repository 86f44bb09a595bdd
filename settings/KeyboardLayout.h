#pragma once
// The keyboard-layout questions the key code conversions ask: which scan code a virtual key sits
// on, and which virtual key (left and right told apart) a scan code gives. Platforms with real
// layouts can install their own; the built-in one is the US layout.

#include <cstdint>
#include <span>

namespace kestrava {

class KeyboardLayout {
  public:
    virtual ~KeyboardLayout() = default;
    // Set-1 make code of the key that sends vk; 0 when the layout has no such key.
    virtual uint32_t ScanCodeFromVirtualKey(uint32_t vk) const = 0;
    // Virtual key of the scan code, left/right distinguished; 0 when the layout has none.
    virtual uint32_t VirtualKeyFromScanCode(uint32_t scanCode) const = 0;
};

// One key of a layout table: its scan code and the virtual key it sends.
struct LayoutKey {
    uint32_t ScanCode;
    uint32_t VirtualKey;
};

// A layout given as a table of keys; the first entry wins in both directions.
class TableKeyboardLayout : public KeyboardLayout {
  public:
    explicit TableKeyboardLayout(std::span<const LayoutKey> keys) : keys_(keys) {}
    uint32_t ScanCodeFromVirtualKey(uint32_t vk) const override;
    uint32_t VirtualKeyFromScanCode(uint32_t scanCode) const override;

  private:
    std::span<const LayoutKey> keys_;
};

// The fixed US layout: typing block, function keys and the left/right modifiers.
const KeyboardLayout& UsKeyboardLayout();

// The layout the conversions use when none is passed. Not thread-safe: set it at start.
const KeyboardLayout& CurrentKeyboardLayout();
// nullptr restores the US layout. The layout must outlive its use.
void SetCurrentKeyboardLayout(const KeyboardLayout* layout);

}  // namespace kestrava
