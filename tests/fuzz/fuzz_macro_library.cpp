// A macro library file of any content: items stay bounded, and every library operation works
// on what was loaded.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "settings/MacroLibrary.h"

using namespace kestrava;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    MacroLibrary library;
    LoadMacroLibrary(library, IniDocument::Parse(bytes));
    if (library.Count() > static_cast<std::size_t>(kMaxLibraryMacros)) __builtin_trap();
    for (std::size_t i = 0; i < library.Count(); ++i) {
        const MacroItem& item = library.At(i);
        if (item.ItemEventCount < 0 || item.ItemEventCount > kMaxMacroEvents) __builtin_trap();
        if (item.ItemName[kMaxMacroItemNameLength] != 0) __builtin_trap();
    }

    // The first item, if any, bound to a key of every profile, then merged back.
    auto record = std::make_unique<SettingsRecord>();
    ClearRecord(*record);
    if (!library.Empty()) {
        const MacroItem& first = library.At(0);
        MacroKeyInfo& entry = record->Profiles[0].MacroKeyInfo[0];
        entry.Kind = 3;
        std::memcpy(entry.Name, first.ItemName, sizeof entry.Name - sizeof(char16_t));
        entry.EventCount = static_cast<uint16_t>(first.ItemEventCount + 1);
        std::memcpy(entry.Events, first.ItemEvents, sizeof entry.Events);
        int position = -1, equal = 0;
        FindMacroByName(library, entry, position, equal);
        if (position >= static_cast<int>(library.Count())) __builtin_trap();
    }
    MergeEntryMacrosIntoLibrary(library, *record);
    RemoveMacroAt(library, 0);
    return 0;
}
