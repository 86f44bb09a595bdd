#pragma once
// Everything the programs tell each other: message numbers, the meaning of their wParam and
// lParam, and the window titles and names they find each other by. A message is the triple
// (message, wParam, lParam), numbered as on Windows so both builds speak the same language.

#include <cstdint>

namespace kestrava {

// Message numbers.
constexpr uint32_t kWmQuit = 0x0012;           // closes the receiving program
constexpr uint32_t kWmHookedKey = 0x040A;      // WM_USER + 10: captured key, inside the configurator
constexpr uint32_t kWmApplyAllSetting = 1224;  // WM_USER + 200: every request and notification
constexpr uint32_t kWmTaskbarUnpin = 10023;    // asks the monitor to remove the pin; any sender
constexpr uint32_t kWmShowConfigurator =
    0x8001;  // WM_APP + 1: a later start asks the running one to the front

// wParam of kWmApplyAllSetting to the monitor; the apply modes are also the wParam of the
// waiting dialog's kStartApplying.
enum ApplyMode : int { kApplyNormal = 0, kApplyAfterReset = 1 };
constexpr int kSelectProfileRequest = 2;  // lParam: the profile

// wParam of kWmQuit to the configurator (on Windows the exit code): why it is told to close.
enum QuitReason : int { kQuitRequested = 0, kQuitNoKeyboard = 1 };

// lParam of kWmApplyAllSetting to the configurator.
constexpr int kApplyFinished = 1;    // wParam 0: the monitor has written the keyboard
constexpr int kStartApplying = 2;    // wParam an ApplyMode: from the configurator's waiting dialog
constexpr int kApplyProgress = 3;    // wParam 0-100: how much of the running apply is written
constexpr int kProfileChanged = 20;  // wParam: the keyboard's new profile
constexpr int kSetLightEffect = 30;  // wParam: the keyboard's effect number; outside senders only

// Window titles, exact and case-sensitive.
constexpr char kConfiguratorTitle[] = "Kestrava";
constexpr char kMonitorTitle[] = "Kestrava Monitor";
constexpr char kMonitorFirstTitle[] = "Ov_Kestrava_Hid";  // until the monitor's start-up ends

// Names of the programs in their shared folder, and the monitor's one-per-session lock.
constexpr char kConfiguratorProgram[] = "Varnel";
constexpr char kMonitorProgram[] = "Ostrum";
constexpr char kSingleInstanceName[] = "HIDloader";

}  // namespace kestrava
