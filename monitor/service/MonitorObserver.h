#pragma once
// What outside listeners (the session-bus interface) hear from the monitor: profile changes with
// their cause, the keyboard coming and going, the profile names and the apply runs. Called on the
// window thread; an observer that serves other threads hands the news on itself.

#include <array>
#include <string>

#include "settings/SettingsRecord.h"

namespace kestrava::ostrum {

enum class ProfileChangeReason { Keyboard, Game, User, Api };

// "keyboard", "game", "user", "api": the words the bus interface promises.
const char* ReasonName(ProfileChangeReason reason);

using ProfileNames = std::array<std::string, kProfileCount>;  // UTF-8

class MonitorObserver {
  public:
    virtual ~MonitorObserver() = default;
    virtual void ProfileChanged(int profile, ProfileChangeReason reason) = 0;
    virtual void KeyboardConnectionChanged(bool connected) = 0;
    virtual void ProfileNamesChanged(const ProfileNames& names) = 0;
    virtual void ApplyStarted() = 0;
    // success: every transfer of the run reached the keyboard.
    virtual void ApplyFinished(bool success) = 0;
};

}  // namespace kestrava::ostrum
