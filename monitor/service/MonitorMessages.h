#pragma once
// The message numbers and window titles the two programs share. A message is the triple
// (message, wParam, lParam), numbered as on Windows so both builds speak the same language.

#include <cstdint>

namespace kestrava::ostrum {

constexpr uint32_t kWmQuit = 0x0012;
constexpr uint32_t kWmApplyAllSetting = 1224;  // WM_USER + 200: every request and notification
constexpr uint32_t kTaskbarUnpinMessage = 10023;

// wParam of WM_APPLY_ALL_SETTING sent to the monitor.
constexpr int64_t kApplyRequest = 0;
constexpr int64_t kApplyAfterReset = 1;
constexpr int64_t kSelectProfileRequest = 2;

// lParam of WM_APPLY_ALL_SETTING sent to the configurator.
constexpr int64_t kApplyFinished = 1;
constexpr int64_t kProfileChanged = 20;

constexpr char kConfiguratorTitle[] = "Kestrava";
constexpr char kMonitorTitle[] = "Kestrava Monitor";
constexpr char kMonitorFirstTitle[] = "Ov_Kestrava_Hid";
constexpr char kSingleInstanceName[] = "HIDloader";
constexpr char kConfiguratorProgram[] = "Varnel";
constexpr char kPinnedShortcutName[] = "Kestrava.lnk";
constexpr char kNotUpdatedMessage[] =
    "The keyboard could not be updated; your settings will be written when it is back.";

// Tray menu commands and the language strings of the monitor.
constexpr int kTrayOpenCommand = 2027;
constexpr int kTrayExitCommand = 2026;
constexpr int kStringOpen = 1300;
constexpr int kStringExit = 1301;
constexpr int kStringTooltip = 1302;
constexpr int kStringUnused = 1303;
constexpr int kTooltipMaxChars = 127;

constexpr int kForegroundTimerId = 2;
constexpr int kForegroundTimerMs = 1000;
constexpr int kStartDiscoveryAttempts = 10;
constexpr int kStartDiscoveryPauseMs = 100;

}  // namespace kestrava::ostrum
