#pragma once
// What the keyboard page decides, without widgets: which keys show pressed, whether another key
// may be customised, and what a confirmed key assignment stores.

#include <cstdint>

#include "settings/SettingsRecord.h"

namespace kestrava {

// A profile holds at most this many customisations (changed keys and kind-6 macro keys).
constexpr int kCustomisationLimit = 32;
// Macro key entries of this kind take a key matrix slot in the keyboard.
constexpr uint8_t kMacroKindTakingKeySlot = 6;

// CurrentProfile, or 0 when it names no profile.
int CurrentProfileIndex(const SettingsRecord& record);
ProfileBlock& CurrentProfileOf(SettingsRecord& record);
const ProfileBlock& CurrentProfileOf(const SettingsRecord& record);

// Position 0..113 sends something other than its built-in code: its button shows pressed.
bool KeyChanged(const ProfileBlock& profile, int position);
int CustomisationCount(const ProfileBlock& profile);
bool CanCustomise(const ProfileBlock& profile);

// The key assignment dialog's end: result 1 (OK) with a chosen code other than 0 stores it at
// position of the current profile and marks its key matrix changed. True when it stored.
bool StoreKeyChoice(SettingsRecord& record, int position, int dialogResult, uint8_t chosenCode);

}  // namespace kestrava
