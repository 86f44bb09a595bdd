#pragma once
// The macro library: the user's named macros, kept in memory in list order and stored in
// "sequence.dat" (section "Macros": "number", then one 308-byte struct blob per position).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "settings/IniFile.h"
#include "settings/SettingsRecord.h"

namespace kestrava {

constexpr int kMacroItemNameUnits = 50;
constexpr int kMaxMacroItemNameLength = kMacroItemNameUnits - 1;
// Far above the 99 macros the macro manager allows; bounds what a damaged "number" can ask for.
constexpr int kMaxLibraryMacros = 1000;

#pragma pack(push, 1)
struct alignas(4) MacroItem {
    char16_t ItemName[kMacroItemNameUnits];
    int32_t ItemRepeatCount;
    int32_t ItemEventCount;
    MacroEvent ItemEvents[kMaxMacroEvents];
};
#pragma pack(pop)

static_assert(sizeof(MacroItem) == 308);
static_assert(offsetof(MacroItem, ItemName) == 0);
static_assert(offsetof(MacroItem, ItemRepeatCount) == 100);
static_assert(offsetof(MacroItem, ItemEventCount) == 104);
static_assert(offsetof(MacroItem, ItemEvents) == 108);

class MacroLibrary {
  public:
    std::size_t Count() const { return items_.size(); }
    bool Empty() const { return items_.empty(); }
    MacroItem& At(std::size_t position) { return *items_.at(position); }
    const MacroItem& At(std::size_t position) const { return *items_.at(position); }
    bool HasPosition(long long position) const {
        return position >= 0 && static_cast<unsigned long long>(position) < items_.size();
    }

    // Takes ownership; the item joins the end of the list.
    void Append(std::unique_ptr<MacroItem> item) { items_.push_back(std::move(item)); }
    void Erase(std::size_t position) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position)); }
    void Clear() { items_.clear(); }

  private:
    std::vector<std::unique_ptr<MacroItem>> items_;
};

// A zero-filled item.
std::unique_ptr<MacroItem> NewMacroItem();

// ItemEventCount bounded to 0..50, for every walk over an item's events.
int ValidEventCount(const MacroItem& item);
int ValidEventCount(const MacroKeyInfo& entry);

// Replaces the file with the library (an empty library gives "number" = 0 only).
bool SaveMacroLibrary(const MacroLibrary& library);
bool SaveMacroLibrary(const MacroLibrary& library, const std::string& folder);

// No positive "number": the library is emptied. A library that already holds macros is left
// as it is. Otherwise one item per position (at most kMaxLibraryMacros); an item whose key is
// missing or damaged stays zero-filled; names end inside their field, counts are bounded.
void LoadMacroLibrary(MacroLibrary& library);
void LoadMacroLibrary(MacroLibrary& library, const std::string& folder);
void LoadMacroLibrary(MacroLibrary& library, const IniDocument& file);

void ClearMacroLibrary(MacroLibrary& library);

// True when a macro named like the entry (its name trimmed, case ignored) holds the entry's
// data. On a name match position is set and equal is 1, or 0 when the data differs; without a
// match both are left as they are.
bool FindMacroByName(const MacroLibrary& library, const MacroKeyInfo& entry, int& position, int& equal);

// Appends the entry's macro (name, events; repeat count 0) unless the name is empty.
void AddMacroFromEntry(MacroLibrary& library, const MacroKeyInfo& entry);

// Brings the macros bound to entries 0..14 (kind 3) of the four profiles into the library:
// unknown names are appended, known ones take the entry's events and repeat count.
void MergeEntryMacrosIntoLibrary(MacroLibrary& library, const SettingsRecord& working);

// Appends a zero-filled macro with the name (at most 49 units kept).
void AddNamedMacro(MacroLibrary& library, std::u16string_view name);

void RemoveMacroAt(MacroLibrary& library, int position);

}  // namespace kestrava
