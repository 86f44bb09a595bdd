/*
 * Builds the menu of a macro key, stores the chosen item in the current profile and captions what
 * an entry holds. A choice passes from command id to menu code (MenuCodeFromCommand), then to
 * kind, modifiers and key code (EncodeMenuChoice), and ApplyMenuChoice writes these to the entry.
 * The kFunctions table joins the two directions: storing looks rows up by menu code, captions by
 * kind and codes. A chosen macro is copied into the entry, so captions read the entry and not the
 * library. Opening the manager and asking for a combination go through the caller's MacroKeyPorts.
 */
#include "configurator/panels/MacroKeyCore.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "configurator/panels/CtrlKeyName.h"
#include "configurator/panels/MainPanelCore.h"
#include "settings/IniFile.h"
#include "settings/KeyCodes.h"
#include "settings/TextCase.h"

namespace kestrava {
namespace {

constexpr int kFirstText = 500;

// A function the menus offer, by the MenuCode its item stands for.
struct MenuFunction {
    uint8_t menuCode;
    uint8_t kind;
    uint8_t modifiers;
    // A key usage in rows of kKindWindowsFunction, a function code in rows of
    // kKindSpecialFunction.
    uint16_t keyCode;
    int text;
};

// The lookups take the first match, so neither a menu code nor a kind with its modifiers and key
// code may occur twice.
constexpr MenuFunction kFunctions[] = {
    {24, kKindSpecialFunction, 0, 0xB2, 504},            // mute
    {25, kKindSpecialFunction, 0, 0xB0, 505},            // volume up
    {26, kKindSpecialFunction, 0, 0xB1, 506},            // volume down
    {27, kKindSpecialFunction, 0, 0xC4, 507},            // media player
    {28, kKindSpecialFunction, 0, 0xBB, 508},            // previous track
    {29, kKindSpecialFunction, 0, 0xB9, 509},            // next track
    {30, kKindSpecialFunction, 0, 0xBA, 510},            // play / pause
    {31, kKindSpecialFunction, 0, 0xB8, 511},            // stop
    {32, kKindSpecialFunction, 0, 0xB3, 515},            // search
    {33, kKindSpecialFunction, 0, 0xB4, 514},            // refresh
    {39, kKindSpecialFunction, 0, 0xB7, 520},            // e-mail
    {40, kKindSpecialFunction, 0, 0xC5, 521},            // file explorer
    {41, kKindSpecialFunction, 0, 0xC6, 522},            // calculator
    {74, kKindWindowsFunction, kModAlt, 0x3D, 513},      // Alt+F4
    {76, kKindWindowsFunction, kModWindows, 0x15, 519},  // Win+R
    {77, kKindWindowsFunction, kModWindows, 0x07, 518},  // Win+D
    {78, kKindSpecialFunction, 0, 0x4E, 516},            // scroll down
    {79, kKindSpecialFunction, 0, 0x4F, 517},            // scroll right
};

// Special function codes that profile files may carry but no menu item sets.
constexpr struct {
    uint16_t keyCode;
    std::u16string_view caption;
} kOtherSpecialCaptions[] = {
    {0xBD, u"Back"},      {0xBE, u"Forward"},  {0xBF, u"Stop loading"}, {0xC0, u"Screensave"},
    {0xC1, u"Favorites"}, {0xC2, u"Explorer"}, {0xC7, u"F5"},
};

// Windows functions that profile files may carry but no menu item sets: captioned as the
// combination they are.
constexpr struct {
    uint8_t modifiers;
    uint16_t keyCode;
} kOtherWindowsFunctions[] = {
    {kModCtrl, 0x1B}, {kModCtrl, 0x06}, {kModCtrl, 0x19},    {kModCtrl, 0x04},
    {kModCtrl, 0x09}, {kModCtrl, 0x11}, {kModCtrl, 0x13},    {kModCtrl, 0x16},
    {kModCtrl, 0x1D}, {kModAlt, 0x2B},  {kModWindows, 0x0F},
};

// Menu command ids of the function items, in menu order.
constexpr struct {
    // MenuCodeFromCommand and kFunctions must lead from this id to a row with the same text, or
    // the key's caption would differ from the item chosen: 1022 gives code 33, whose row also has
    // text 514.
    uint32_t id;
    int text;
} kSpecialItems[] = {{1013, 504}, {1014, 505}, {1015, 506}, {1016, 507},
                     {1017, 508}, {1018, 509}, {1019, 510}, {1020, 511}},
  kWindowsItems[] = {{1060, 513}, {1022, 514}, {1021, 515}, {1064, 516}, {1065, 517},
                     {1063, 518}, {1062, 519}, {1028, 520}, {1029, 521}, {1030, 522}};

// Text 504 is list entry 4; a number outside the list gives an empty text.
std::u16string Text(const ShortcutTexts& texts, int number) {
    const int index = number - kFirstText;
    return index >= 0 && index < static_cast<int>(texts.size()) ? texts[static_cast<std::size_t>(index)]
                                                                : std::u16string();
}

std::u16string KeyName(uint32_t usage, const KeyboardLayout& layout) {
    const std::string_view name = KeyDisplayName(VirtualKeyFromUsage(usage, layout).code);
    // Widens byte by byte, which fits plain ASCII names.
    return {name.begin(), name.end()};
}

// The order is fixed whatever was pressed first: Ctrl, Shift, Alt, Win, key.
std::u16string CombinationCaption(uint8_t modifiers, uint16_t keyCode, const KeyboardLayout& layout) {
    std::u16string caption;
    if (modifiers & kModCtrl) caption += CtrlKeyName() + u"+";
    if (modifiers & kModShift) caption += u"Shift+";
    if (modifiers & kModAlt) caption += u"Alt+";
    if (modifiers & kModWindows) caption += u"Win+";
    return caption + KeyName(keyCode, layout);
}

// Functions of the menus are captioned from the user's texts, the others in fixed English; an
// unknown code gives an empty caption.
std::u16string SpecialCaption(uint16_t keyCode, const ShortcutTexts& texts) {
    for (const MenuFunction& f : kFunctions)
        if (f.kind == kKindSpecialFunction && f.keyCode == keyCode) return Text(texts, f.text);
    for (const auto& other : kOtherSpecialCaptions)
        if (other.keyCode == keyCode) return std::u16string(other.caption);
    return {};
}

// Modifiers and key code must both match: Alt with 0x3D gives text 513, Ctrl with 0x06 is spelled
// out, and a pair in neither table gives an empty caption.
std::u16string WindowsCaption(uint8_t modifiers, uint16_t keyCode, const ShortcutTexts& texts,
                              const KeyboardLayout& layout) {
    for (const MenuFunction& f : kFunctions)
        if (f.kind == kKindWindowsFunction && f.modifiers == modifiers && f.keyCode == keyCode)
            return Text(texts, f.text);
    for (const auto& other : kOtherWindowsFunctions)
        if (other.modifiers == modifiers && other.keyCode == keyCode)
            return CombinationCaption(modifiers, keyCode, layout);
    return {};
}

// The file name and extension of a Windows or POSIX path.
std::u16string FileNameOf(std::u16string_view path) {
    // The colon covers a drive without a backslash: "C:run.exe" gives "run.exe". A path ending in
    // a separator gives an empty name.
    const std::size_t cut = path.find_last_of(u"\\/:");
    return std::u16string(cut == std::u16string_view::npos ? path : path.substr(cut + 1));
}

template <std::size_t N>
void ClearField(char16_t (&field)[N]) {
    std::fill(std::begin(field), std::end(field), u'\0');
}

// At most N - 1 units, never half of a surrogate pair, always ending inside the field.
template <std::size_t N>
void SetField(char16_t (&field)[N], std::u16string_view text) {
    // Leaves no units of a longer old name behind. text must not be a view of this same field, as
    // it would be emptied here before it is copied.
    ClearField(field);
    std::size_t n = std::min(text.size(), N - 1);
    // In a field of 4, a text of 5 units is cut to 3; if the third is the first half of a pair, it
    // goes too and 2 remain.
    if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    std::copy_n(text.begin(), n, field);
}

// current is 1 or 0 for a macro, bound to the key or not, and -1 for items without that state.
MacroMenuItem Item(uint32_t id, std::u16string text, int current = -1) {
    return MacroMenuItem{id, std::move(text), current, {}, 0};
}

MacroMenuItem Separator() {
    return Item(0, {});
}

template <typename Items>
MacroMenuItem SubMenu(uint32_t id, int text, const Items& items, int width, const ShortcutTexts& texts) {
    MacroMenuItem menu = Item(id, Text(texts, text));
    menu.subMenuItemWidth = width;
    for (const auto& item : items) menu.subMenu.push_back(Item(item.id, Text(texts, item.text)));
    return menu;
}

MacroMenuItem MacrosMenu(const MacroKeyInfo& entry, const MacroLibrary& library, const ShortcutTexts& texts) {
    MacroMenuItem menu = Item(kIdMacrosMenu, Text(texts, 501));
    menu.subMenuItemWidth = kMenuItemWidth;
    menu.subMenu.push_back(Item(kIdMacroManager, Text(texts, 502)));
    if (library.Empty()) return menu;
    menu.subMenu.push_back(Separator());
    const std::u16string_view bound = FieldText(entry.Name);
    for (std::size_t n = 0; n < library.Count(); ++n) {
        const std::u16string_view name = FieldText(library.At(n).ItemName);
        // Compares names, not MacroIndex, so the mark still finds its macro after others before it
        // were removed.
        const bool current = entry.Kind == kKindMacro && EqualIgnoringCase(name, bound);
        // ApplyMenuChoice subtracts kIdFirstMacro again to get the position, so the library must
        // keep its order between building the menu and applying the choice.
        menu.subMenu.push_back(Item(kIdFirstMacro + static_cast<uint32_t>(n),
                                    std::u16string(TrimBlanks(name)), current ? 1 : 0));
    }
    return menu;
}

// The entry gets its own copy, so later edits of the library's macro do not show in it until it is
// copied again.
void CopyMacro(MacroKeyInfo& entry, const MacroItem& macro, int position) {
    entry.EventCount = static_cast<uint16_t>(ValidEventCount(macro));
    SetField(entry.Name, FieldText(macro.ItemName));
    std::memcpy(entry.Events, macro.ItemEvents, sizeof entry.Events);
    entry.RepeatCount = macro.ItemRepeatCount;
    entry.MacroIndex = position;
}

// RepeatCount and MacroIndex stay as they are. The empty name matters: IsMacroBound compares names
// without looking at the kind.
void ClearMacro(MacroKeyInfo& entry) {
    entry.EventCount = 0;
    std::memset(entry.Events, 0, sizeof entry.Events);
    ClearField(entry.Name);
}

}  // namespace

// 1015 gives 24 + 2 = 26 and 1063 gives 74 + 3 = 77. The ranges also span codes 34 to 38 and 75,
// which have no row in kFunctions.
uint8_t MenuCodeFromCommand(uint32_t c) {
    if (c >= kIdFirstMacro) return kMenuMacro;
    if (c == kIdFactorySetting) return kMenuFactory;
    if (c == kIdKeyCombination) return kMenuKeyCombination;
    if (c >= 1013 && c <= 1020) return static_cast<uint8_t>(24 + (c - 1013));
    if (c >= 1021 && c <= 1030) return static_cast<uint8_t>(32 + (c - 1021));
    if (c == kIdNoFunction) return kMenuNoFunction;
    if (c >= 1060 && c <= 1065) return static_cast<uint8_t>(74 + (c - 1060));
    return 0;
}

EncodedChoice EncodeMenuChoice(int menuCode, int entryIndex) {
    switch (menuCode) {
        case kMenuNoFunction:
            return {kKindNoFunction, 0, 0};
        case kMenuKeyCombination:
            // ApplyMenuChoice does not store these zeros; it takes the codes from
            // AskKeyCombination.
            return {kKindKeyCombination, 0, 0};
        case kMenuMacro:
            return {kKindMacro, 0, 0};
        case kMenuFactory:
            // Macro key 0 gets Ctrl with usage 0x1E, the digit 1, and key 5 gets Ctrl with 0x23,
            // the digit 6.
            return {kKindKeyCombination, kModCtrl, static_cast<uint16_t>(0x1E + entryIndex)};
        default:
            break;
    }
    for (const MenuFunction& f : kFunctions)
        if (f.menuCode == menuCode) return {f.kind, f.modifiers, f.keyCode};
    return {};
}

std::u16string MacroKeyCaption(const MacroKeyInfo& entry, const ShortcutTexts& texts,
                               const KeyboardLayout& layout) {
    switch (entry.Kind) {
        case kKindNoFunction:
            return Text(texts, 525);
        case kKindKeyCombination:
            return CombinationCaption(entry.Modifiers, entry.KeyCode, layout);
        case kKindMacro:
            return std::u16string(FieldText(entry.Name));
        case kKindSpecialFunction:
            return SpecialCaption(entry.KeyCode, texts);
        case kKindWindowsFunction:
            return WindowsCaption(entry.Modifiers, entry.KeyCode, texts, layout);
        case kKindKey:
            return KeyName(entry.KeyCode, layout);
        case kKindProgram:
            return FileNameOf(FieldText(entry.ProgramPath));
        default:
            return {};
    }
}

// A full profile loses only the two function submenus; macros, factory setting, key combination
// and no function stay on offer.
std::vector<MacroMenuItem> BuildMacroKeyMenu(const MacroKeyInfo& entry, const MacroLibrary& library,
                                             bool profileFull, const ShortcutTexts& texts) {
    std::vector<MacroMenuItem> menu;
    menu.push_back(MacrosMenu(entry, library, texts));
    if (!profileFull) {
        menu.push_back(SubMenu(kIdSpecialMenu, 503, kSpecialItems, kSpecialMenuItemWidth, texts));
        menu.push_back(SubMenu(kIdWindowsMenu, 512, kWindowsItems, kMenuItemWidth, texts));
    }
    menu.push_back(Separator());
    menu.push_back(Item(kIdFactorySetting, Text(texts, 523)));
    menu.push_back(Item(kIdKeyCombination, Text(texts, 524)));
    menu.push_back(Item(kIdNoFunction, Text(texts, 525)));
    return menu;
}

uint8_t KeyCombination::Modifiers() const {
    // noModifier outranks the four flags, whatever they hold.
    if (noModifier) return 0;
    return static_cast<uint8_t>((ctrl ? kModCtrl : 0) | (shift ? kModShift : 0) | (alt ? kModAlt : 0) |
                                (windows ? kModWindows : 0));
}

KeyCombination KeyCombinationOf(const MacroKeyInfo& entry) {
    KeyCombination combination;
    // Only these kinds hold a key usage and real modifiers; the others' codes name functions.
    if (entry.Kind != kKindKeyCombination && entry.Kind != kKindWindowsFunction && entry.Kind != kKindKey)
        return combination;
    combination.keyCode = static_cast<uint8_t>(entry.KeyCode & 0xFF);
    combination.ctrl = entry.Modifiers & kModCtrl;
    combination.shift = entry.Modifiers & kModShift;
    combination.alt = entry.Modifiers & kModAlt;
    combination.windows = entry.Modifiers & kModWindows;
    return combination;
}

// Returns true only when the entry was written. The checks and the combination dialog come before
// the first write, so a refused or cancelled choice leaves the entry as it was.
bool ApplyMenuChoice(SettingsRecord& record, const MacroLibrary& library, int keyIndex, uint32_t commandId,
                     MacroKeyPorts& ports) {
    if (keyIndex < 0 || keyIndex >= kMacroKeyCount) return false;
    if (commandId == kIdMacroManager) {
        ports.OpenMacroManager();
        return false;
    }
    const uint8_t menuCode = MenuCodeFromCommand(commandId);
    const EncodedChoice choice = EncodeMenuChoice(menuCode, keyIndex);
    if (choice.Kind == 0) return false;  // an id no menu item offers
    // Meaningful only for macro ids; for smaller ids the unsigned subtraction wraps round, so the
    // next line tests menuCode first.
    const std::size_t macro = commandId - kIdFirstMacro;
    if (menuCode == kMenuMacro && macro >= library.Count()) return false;

    const int profile = CurrentProfileIndex(record);
    MacroKeyInfo& entry = record.Profiles[profile].MacroKeyInfo[keyIndex];
    if (menuCode == kMenuKeyCombination) {
        // The dialog starts from the entry's present combination, or from an empty one if its kind
        // holds none.
        KeyCombination combination = KeyCombinationOf(entry);
        if (!ports.AskKeyCombination(combination)) return false;
        entry.KeyCode = combination.keyCode;
        entry.Modifiers = combination.Modifiers();
    } else {
        entry.Modifiers = choice.Modifiers;
        entry.KeyCode = choice.KeyCode;
    }
    entry.MenuCode = menuCode;
    entry.Kind = choice.Kind;
    if (menuCode == kMenuMacro) {
        CopyMacro(entry, library.At(macro), static_cast<int>(macro));
    } else {
        ClearMacro(entry);
    }
    record.MacroKeyChanged[profile][keyIndex] = 1;
    return true;
}

}  // namespace kestrava
