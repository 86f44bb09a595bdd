#pragma once
// Writing all four profiles into the keyboard: report rate, key matrices, defined-key tables,
// macro-key streams and lighting, paced by the protocol's pauses (about 8.2 s in all).

#include <functional>

#include "monitor/link/HidLink.h"
#include "settings/SettingsRecord.h"

namespace kestrava {

struct ApplyHooks {
    // Reloads the record from the settings files (the configurator has just saved them).
    std::function<void(SettingsRecord&)> reloadSettings;
    // Tells the configurator, when its window exists, that the run is over.
    std::function<void()> notifyFinished;
};

// Returns how many set-features and data reports did not reach the keyboard.
int ApplySettingsToKeyboard(HidLink& link, SettingsRecord& record, const ApplyHooks& hooks);

// The lighting command of a profile, or false when its iLtPulsation (1-5) asks for none.
bool LightingForProfile(const ProfileBlock& profile, uint8_t& level, uint8_t& effect);

}  // namespace kestrava
