#pragma once
// Settings as JSON for support and scripting: every field under its record name, texts as
// strings, integers as numbers, byte arrays as arrays of numbers.

#include <cstddef>
#include <string>
#include <string_view>

#include "settings/JsonWriter.h"
#include "settings/MacroLibrary.h"
#include "settings/SettingsRecord.h"

namespace kestrava {

void WriteMacroKeyInfoJson(JsonWriter& json, const MacroKeyInfo& entry);
void WriteProfileJson(JsonWriter& json, const ProfileBlock& profile);
void WriteMacroItemJson(JsonWriter& json, const MacroItem& item);

// One profile as an object.
std::string ProfileJson(const ProfileBlock& profile);
// {"Macros": [...]}
std::string MacroLibraryJson(const MacroLibrary& library);
// {"CurrentProfile", "KeyboardPlugIn", "Profiles": [4], "Macros": [...]}
std::string SettingsFolderJson(const SettingsRecord& record, const MacroLibrary& library);

}  // namespace kestrava
