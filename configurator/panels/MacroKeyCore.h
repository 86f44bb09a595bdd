#pragma once
// What the macro keys page decides, without widgets: what a menu choice stores in a macro key
// entry, how an entry is captioned, and which menu a macro key opens.

#include <cstdint>
#include <string>
#include <vector>

#include "settings/KeyboardLayout.h"
#include "settings/MacroLibrary.h"
#include "settings/SettingsRecord.h"

namespace kestrava {

// Modifier bits of a key combination.
constexpr uint8_t kModCtrl = 1, kModShift = 2, kModAlt = 4, kModWindows = 8;

// Menu command ids of the macro keys' menu.
constexpr uint32_t kIdFactorySetting = 1001;
constexpr uint32_t kIdKeyCombination = 1002;
constexpr uint32_t kIdNoFunction = 1040;
constexpr uint32_t kIdMacroManager = 1099;
constexpr uint32_t kIdFirstMacro = 1100;
constexpr uint32_t kIdFirstChoice = 1001, kIdLastChoice = 4000;

// MenuCode values with a meaning of their own.
constexpr uint8_t kMenuNoFunction = 1, kMenuKeyCombination = 2, kMenuMacro = 3, kMenuFactory = 48;

// The texts the captions and menus use: entry i is language string 500 + i.
using ShortcutTexts = std::vector<std::u16string>;

struct EncodedChoice {
    uint8_t Kind = 0;
    uint8_t Modifiers = 0;
    uint16_t KeyCode = 0;
    friend bool operator==(const EncodedChoice&, const EncodedChoice&) = default;
};

// The MenuCode a menu command id stands for (by the ranges of the ids); 0 outside them.
uint8_t MenuCodeFromCommand(uint32_t commandId);
// Kind, modifiers and key code of a MenuCode for macro key entryIndex; Kind 0 for a code no
// menu item produces. The key combination's modifiers and key come from its dialog.
EncodedChoice EncodeMenuChoice(int menuCode, int entryIndex);

std::u16string MacroKeyCaption(const MacroKeyInfo& entry, const ShortcutTexts& texts,
                               const KeyboardLayout& layout = CurrentKeyboardLayout());

// One item of the macro keys' menu: id 0 is a separator; an item with a sub-menu opens it.
struct MacroMenuItem {
    uint32_t id = 0;
    std::u16string text;
    int current = -1;  // 1 marks the macro the key plays now
    std::vector<MacroMenuItem> subMenu;
    int subMenuItemWidth = 0;
};

constexpr int kMenuItemWidth = 135;
constexpr int kSpecialMenuItemWidth = 120;
// Sub-menu openers get ids no command uses.
constexpr uint32_t kIdMacrosMenu = 5001, kIdSpecialMenu = 5002, kIdWindowsMenu = 5003;

// The top menu of a macro key whose entry is `entry`; the special and Windows functions are left
// out when the profile has no room for another assignment.
std::vector<MacroMenuItem> BuildMacroKeyMenu(const MacroKeyInfo& entry, const MacroLibrary& library,
                                             bool profileFull, const ShortcutTexts& texts);

// The key combination dialog's options: in, what the entry holds; out, what the user chose.
struct KeyCombination {
    uint8_t keyCode = 0;
    bool noModifier = false;
    bool ctrl = false, shift = false, alt = false, windows = false;

    uint8_t Modifiers() const;  // 0 with the no-modifier option, else the four as bits
    friend bool operator==(const KeyCombination&, const KeyCombination&) = default;
};
// What the dialog starts from for an entry: its key and modifiers where they are a key
// combination's, nothing for a function code.
KeyCombination KeyCombinationOf(const MacroKeyInfo& entry);

// What only the page's windows can do during a choice.
class MacroKeyPorts {
  public:
    virtual ~MacroKeyPorts() = default;
    virtual void OpenMacroManager() = 0;
    // Runs the key combination dialog from combination; true (with the user's choice in
    // combination) when it ended with OK.
    virtual bool AskKeyCombination(KeyCombination& combination) = 0;
};

// Menu command commandId chosen for macro key keyIndex (0..5) of the current profile. True when
// the entry changed; its change flag is then set in the current profile.
bool ApplyMenuChoice(SettingsRecord& record, const MacroLibrary& library, int keyIndex, uint32_t commandId,
                     MacroKeyPorts& ports);

}  // namespace kestrava
