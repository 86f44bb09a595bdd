#pragma once
// The monitor's own numbers: tray menu commands, its language strings and its timings. What it
// shares with the other programs is in protocol/ProgramMessages.h.

namespace kestrava::ostrum {

// A message for the user: its language string, and the English text for the debug line and for
// a missing string.
struct TrayMessage {
    int text;
    const char* english;
};

// An apply did not reach the keyboard.
constexpr TrayMessage kNotUpdatedMessage{
    1604, "The keyboard could not be updated; your settings will be written when it is back."};

// Tray menu commands and the language strings of the monitor.
constexpr int kTrayOpenCommand = 2027;
constexpr int kTrayExitCommand = 2026;
constexpr int kStringOpen = 1300;
constexpr int kStringExit = 1301;
constexpr int kStringTooltip = 1302;
constexpr int kStringUnused = 1303;
constexpr int kTooltipMaxChars = 127;

constexpr char kPinnedShortcutName[] = "Kestrava.lnk";

constexpr int kForegroundTimerId = 2;
constexpr int kForegroundTimerMs = 1000;
constexpr int kStartDiscoveryAttempts = 10;
constexpr int kStartDiscoveryPauseMs = 100;

}  // namespace kestrava::ostrum
