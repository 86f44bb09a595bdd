/*
 * Turns settings structures into JSON text by appending to a JsonWriter that is handed from
 * function to function. The functions that return a string create the writer and give back its
 * finished text, while the Write functions add one complete object at the writer's current place.
 * That is how they nest: a folder holds profiles, and a profile holds its macro key entries. Each
 * Key has to be followed by one value, and each Begin needs its matching End.
 */
#include "settings/SettingsJson.h"

#include <algorithm>

namespace kestrava {
namespace {

// The uint8_t, uint16_t and int32_t fields all widen to int64_t without loss, so one helper serves
// them all.
void IntMember(JsonWriter& json, std::string_view name, int64_t value) {
    json.Key(name);
    json.Number(value);
}

// The field arrives as a bare pointer, so units must be the length of that very array: FieldText
// searches that far when it meets no zero.
void TextMember(JsonWriter& json, std::string_view name, const char16_t* field, std::size_t units) {
    json.Key(name);
    json.String(FieldText(field, units));
}

// N comes from the array's type, so every element is written, zeros included: standardkey gives
// 114 numbers.
template <typename T, std::size_t N>
void ArrayMember(JsonWriter& json, std::string_view name, const T (&values)[N]) {
    json.Key(name);
    json.BeginArray(true);
    for (const T& value : values) json.Number(value);
    json.EndArray();
}

// The caller must pass a count that fits the array behind events, as nothing here checks it. Zero
// gives an empty array.
void EventsMember(JsonWriter& json, std::string_view name, const MacroEvent* events, int count) {
    json.Key(name);
    json.BeginArray(count == 0);
    for (int i = 0; i < count; ++i) {
        json.BeginObject(true);
        IntMember(json, "Code", events[i].Code);
        IntMember(json, "Action", events[i].Action);
        IntMember(json, "Delay", events[i].Delay);
        json.EndObject();
    }
    json.EndArray();
}

void MacroArray(JsonWriter& json, const MacroLibrary& library) {
    json.Key("Macros");
    json.BeginArray(library.Empty());
    for (std::size_t i = 0; i < library.Count(); ++i) WriteMacroItemJson(json, library.At(i));
    json.EndArray();
}

}  // namespace

void WriteMacroKeyInfoJson(JsonWriter& json, const MacroKeyInfo& entry) {
    json.BeginObject();
    IntMember(json, "Index", entry.Index);
    IntMember(json, "Kind", entry.Kind);
    IntMember(json, "Modifiers", entry.Modifiers);
    IntMember(json, "MenuCode", entry.MenuCode);
    IntMember(json, "KeyCode", entry.KeyCode);
    IntMember(json, "MacroIndex", entry.MacroIndex);
    TextMember(json, "Name", entry.Name, kMacroNameUnits);
    IntMember(json, "EventCount", entry.EventCount);
    IntMember(json, "RepeatCount", entry.RepeatCount);
    // EventCount above is written as stored, while the length of this list comes from
    // ValidEventCount, so a reader can see where the two differ.
    EventsMember(json, "Events", entry.Events, ValidEventCount(entry));
    TextMember(json, "ProgramPath", entry.ProgramPath, kProgramPathUnits);
    json.EndObject();
}

// Members in the order of the profile file.
void WriteProfileJson(JsonWriter& json, const ProfileBlock& p) {
    json.BeginObject();
    TextMember(json, "ProFileName", p.ProFileName, kProfileNameUnits);
    TextMember(json, "GameFile", p.GameFile, kGameFileUnits);
    IntMember(json, "MediaOption", p.MediaOption);
    IntMember(json, "HDDKeyboard", p.HDDKeyboard);
    IntMember(json, "LtSwitch", p.LtSwitch);
    IntMember(json, "LtEffectType", p.LtEffectType);
    IntMember(json, "LtFlag", p.LtFlag);
    IntMember(json, "iRGBRed", p.iRGBRed);
    IntMember(json, "iRGBGreen", p.iRGBGreen);
    IntMember(json, "iRGBBlue", p.iRGBBlue);
    IntMember(json, "iCrlSliderPos", p.iCrlSliderPos);
    IntMember(json, "iResponTime", p.iResponTime);
    IntMember(json, "iLtPulsation", p.iLtPulsation);
    IntMember(json, "LtColor", p.LtColor);
    IntMember(json, "LtControl", p.LtControl);
    IntMember(json, "LtSaving", p.LtSaving);
    IntMember(json, "LtTimeout", p.LtTimeout);
    IntMember(json, "PollingRate", p.PollingRate);
    ArrayMember(json, "ModifyKey", p.ModifyKey);
    ArrayMember(json, "standardkey", p.standardkey);
    ArrayMember(json, "GKey", p.GKey);
    json.Key("MacroKeyInfo");
    json.BeginArray();
    // All 32 entries are written, not just the six for the macro keys, so the array position
    // equals the entry number.
    for (const MacroKeyInfo& entry : p.MacroKeyInfo) WriteMacroKeyInfoJson(json, entry);
    json.EndArray();
    ArrayMember(json, "apmLightInfo", p.apmLightInfo);
    json.EndObject();
}

void WriteMacroItemJson(JsonWriter& json, const MacroItem& item) {
    json.BeginObject();
    TextMember(json, "ItemName", item.ItemName, kMacroItemNameUnits);
    IntMember(json, "ItemRepeatCount", item.ItemRepeatCount);
    IntMember(json, "ItemEventCount", item.ItemEventCount);
    EventsMember(json, "ItemEvents", item.ItemEvents, ValidEventCount(item));
    json.EndObject();
}

std::string ProfileJson(const ProfileBlock& profile) {
    JsonWriter json;
    WriteProfileJson(json, profile);
    return json.Text();
}

std::string MacroLibraryJson(const MacroLibrary& library) {
    JsonWriter json;
    json.BeginObject();
    MacroArray(json, library);
    json.EndObject();
    return json.Text();
}

// Of the record, only the two integers and the four profiles are written; the change flags stay
// out.
std::string SettingsFolderJson(const SettingsRecord& record, const MacroLibrary& library) {
    JsonWriter json;
    json.BeginObject();
    IntMember(json, "CurrentProfile", record.CurrentProfile);
    IntMember(json, "KeyboardPlugIn", record.KeyboardPlugIn);
    json.Key("Profiles");
    json.BeginArray();
    for (const ProfileBlock& profile : record.Profiles) WriteProfileJson(json, profile);
    json.EndArray();
    MacroArray(json, library);
    json.EndObject();
    return json.Text();
}

}  // namespace kestrava
