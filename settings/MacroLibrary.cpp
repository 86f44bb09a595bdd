/*
 * Keeps the macro library in its INI file and brings it up to date with the macros held in profile
 * entries. Each item is stored as one struct blob under its index, beside a count, and loading
 * rebuilds the items in that order. Merging looks up each macro entry by name, then adds a new
 * item or overwrites the one found. Counts and names from a file are bounded on loading, before
 * other code walks them.
 */
#include "settings/MacroLibrary.h"

#include <algorithm>
#include <cstring>

#include "settings/SettingsFiles.h"

namespace kestrava {

namespace {

constexpr uint8_t kMacroKind = 3;
constexpr int kMergedEntries = 15;  // entries 0..14 can hold macros

// The search stops at the end of the field, so a name that fills it without a closing zero is
// still read within bounds.
std::u16string_view NameOf(const char16_t* field, std::size_t units) {
    return {field, static_cast<std::size_t>(std::find(field, field + units, u'\0') - field)};
}

// Cuts a long name to the limit and zeroes the rest of the field, so the name ends in a zero and
// nothing of a former name is left to be saved.
void SetItemName(MacroItem& item, std::u16string_view name) {
    const std::size_t n = std::min<std::size_t>(name.size(), kMaxMacroItemNameLength);
    std::fill(std::begin(item.ItemName), std::end(item.ItemName), u'\0');
    std::copy_n(name.begin(), n, item.ItemName);
}

// What an item from a file must satisfy before anyone walks it.
void BoundItem(MacroItem& item) {
    // The checksum only shows that the blob is intact; its name may still lack a closing zero and
    // its count may be negative or too large.
    item.ItemName[kMaxMacroItemNameLength] = u'\0';
    item.ItemEventCount = ValidEventCount(item);
}

bool SameEvents(const MacroItem& item, const MacroKeyInfo& entry) {
    const int count = ValidEventCount(item);
    return std::memcmp(item.ItemEvents, entry.Events, sizeof(MacroEvent) * count) == 0;
}

}  // namespace

std::unique_ptr<MacroItem> NewMacroItem() {
    auto item = std::make_unique<MacroItem>();
    // Clears any padding too, because a save stores all bytes of the struct.
    std::memset(item.get(), 0, sizeof(MacroItem));
    return item;
}

int ValidEventCount(const MacroItem& item) {
    return std::clamp<int32_t>(item.ItemEventCount, 0, kMaxMacroEvents);
}
int ValidEventCount(const MacroKeyInfo& entry) {
    return std::min<int>(entry.EventCount, kMaxMacroEvents);
}

bool SaveMacroLibrary(const MacroLibrary& library) {
    return SaveMacroLibrary(library, GetSettingsFolder());
}

bool SaveMacroLibrary(const MacroLibrary& library, const std::string& folder) {
    // A fresh document replaces the file, so keys of a longer former library do not survive.
    IniDocument file;
    file.SetInt(kMacrosSection, "number", static_cast<int32_t>(library.Count()));
    for (std::size_t i = 0; i < library.Count(); ++i)
        file.SetStruct(kMacrosSection, std::to_string(i), &library.At(i), sizeof(MacroItem));
    return file.Save(MacroLibraryPath(folder));
}

void LoadMacroLibrary(MacroLibrary& library) {
    LoadMacroLibrary(library, GetSettingsFolder());
}

void LoadMacroLibrary(MacroLibrary& library, const std::string& folder) {
    LoadMacroLibrary(library, IniDocument::Load(MacroLibraryPath(folder)));
}

void LoadMacroLibrary(MacroLibrary& library, const IniDocument& file) {
    // A missing file or key gives -1 and so clears the library, just like a stored 0.
    const int32_t number = file.GetInt(kMacrosSection, "number", -1);
    if (number < 1) {
        library.Clear();
        return;
    }
    // A library that already has items is kept as it is; to read the file again, clear it first.
    if (!library.Empty()) return;
    const int32_t count = std::min(number, kMaxLibraryMacros);
    for (int32_t i = 0; i < count; ++i) {
        auto item = NewMacroItem();
        // A missing or damaged key leaves the item zero-filled.
        if (file.GetStruct(kMacrosSection, std::to_string(i), item.get(), sizeof(MacroItem))) BoundItem(*item);
        // Appended even when its blob was unusable, so later items keep the positions they had in
        // the file.
        library.Append(std::move(item));
    }
}

void ClearMacroLibrary(MacroLibrary& library) {
    library.Clear();
}

// The first item with the same name decides. Returns true only if its counts and events match as
// well. Without a name match, position and equal stay untouched, so the caller must set them
// beforehand.
bool FindMacroByName(const MacroLibrary& library, const MacroKeyInfo& entry, int& position, int& equal) {
    // The entry's name is not trimmed: with blanks around it, it matches no trimmed name.
    const std::u16string_view entryName = NameOf(entry.Name, kMacroNameUnits);
    if (TrimBlanks(entryName).size() != entryName.size()) return false;
    for (std::size_t i = 0; i < library.Count(); ++i) {
        const MacroItem& item = library.At(i);
        const std::u16string_view name = TrimBlanks(NameOf(item.ItemName, kMacroItemNameUnits));
        if (!IniNamesEqual(name, entryName)) continue;
        position = static_cast<int>(i);
        // The counts are compared first, so the event comparison, which uses the item's count,
        // covers the entry's events too.
        equal = item.ItemEventCount == entry.EventCount && item.ItemRepeatCount == entry.RepeatCount &&
                SameEvents(item, entry);
        return equal == 1;
    }
    return false;
}

void AddMacroFromEntry(MacroLibrary& library, const MacroKeyInfo& entry) {
    const std::u16string_view name = NameOf(entry.Name, kMacroNameUnits);
    // An entry without a name could not be found by name later, so it adds nothing.
    if (name.empty()) return;
    auto item = NewMacroItem();
    SetItemName(*item, name);
    item->ItemEventCount = ValidEventCount(entry);
    std::memcpy(item->ItemEvents, entry.Events, sizeof(MacroEvent) * item->ItemEventCount);
    library.Append(std::move(item));
}

// Profiles are taken in order, so when two hold different macros of the same name, the later one
// ends up in the library, at the position the item already had.
void MergeEntryMacrosIntoLibrary(MacroLibrary& library, const SettingsRecord& working) {
    for (const ProfileBlock& profile : working.Profiles) {
        for (int i = 0; i < kMergedEntries; ++i) {
            const MacroKeyInfo& entry = profile.MacroKeyInfo[i];
            if (entry.Kind != kMacroKind) continue;
            int position = -1;
            int equal = 0;
            FindMacroByName(library, entry, position, equal);
            // The return value is false both for a missing name and for a changed macro; position
            // tells them apart.
            if (position == -1) {
                AddMacroFromEntry(library, entry);
            } else if (equal == 0 && library.HasPosition(position)) {
                MacroItem& item = library.At(static_cast<std::size_t>(position));
                // Copies the whole array, not just the counted events, so no old events remain
                // behind the new count.
                std::memcpy(item.ItemEvents, entry.Events, sizeof item.ItemEvents);
                item.ItemEventCount = ValidEventCount(entry);
                item.ItemRepeatCount = entry.RepeatCount;
            }
        }
    }
}

void AddNamedMacro(MacroLibrary& library, std::u16string_view name) {
    auto item = NewMacroItem();
    SetItemName(*item, name);
    library.Append(std::move(item));
}

void RemoveMacroAt(MacroLibrary& library, int position) {
    // A position outside the library is ignored, so callers may pass -1 for no selection.
    if (library.HasPosition(position)) library.Erase(static_cast<std::size_t>(position));
}

}  // namespace kestrava
