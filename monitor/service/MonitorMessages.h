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

// An apply did not reach the keyboard, even when sent again.
constexpr TrayMessage kNotUpdatedMessage{
    1604,
    "The keyboard could not be updated. Your settings will be written when it is plugged in again or "
    "the monitor starts again; you can also press Apply again."};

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

// Steps of an apply that did not reach the keyboard are sent again this often, after this pause,
// before the user is told; a round ends at the first step that fails again (the keyboard is gone).
constexpr int kApplyRetryRounds = 2;
constexpr int kApplyRetryPauseMs = 500;
// A keyboard that leaves the profile question unanswered is asked this often.
constexpr int kProfileQuestionAttempts = 2;

}  // namespace kestrava::ostrum
