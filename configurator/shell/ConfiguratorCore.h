#pragma once
// The main window's decisions, free of widgets: what each message, each apply, reset, OK and
// quit does, and in which order. CVarnelDlg draws, runs the dialogs and forwards to this class
// through ConfiguratorWindow; tests drive it with a fake window.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "configurator/shell/ConfiguratorSettings.h"

namespace kestrava {

// What only the main window can do. RefreshAllPanels, the monitor and the files come through
// ConfiguratorPorts, which the window also provides.
class ConfiguratorWindow : public ConfiguratorPorts {
  public:
    // The reset warning, modal; true when the user confirmed.
    virtual bool ConfirmReset() = 0;
    // Runs the waiting dialog modally with the apply mode; returns when it has ended.
    virtual void RunWaitingDialog(int mode) = 0;
    // Ends the waiting dialog with OK, when it runs, and releases the mouse capture.
    virtual void EndWaitingDialog() = 0;
    // How much of the apply the monitor has written, 0-100, shown by the waiting dialog.
    virtual void ShowApplyProgress(int percent) = 0;
    // Calls back OnWaitLimit after the given time unless the wait ends first.
    virtual void StartWaitLimit(int milliseconds) = 0;
    virtual void StopWaitLimit() = 0;
    virtual void CheckProfileButton(int profile) = 0;
    virtual void ShowLightingEffect(int effectType) = 0;
    // Ends every modal dialog that runs, the waiting dialog included, each as cancelled.
    virtual void EndAllDialogs() = 0;
    virtual void EndWindow(int result) = 0;
    // Shows the window again when minimised and asks for it to be the active one.
    virtual void BringToFront() = 0;
    // The profile manager, modal, for profile of record; startEmpty: its new mode.
    virtual void RunProfileManager(SettingsRecord& record, int profile, bool startEmpty) = 0;
    // A new file, in the user's own files, for the edits of profile that were not applied when
    // the keyboard went away; empty when none can be made.
    virtual std::filesystem::path KeptEditsPath(int profile) = 0;
};

class ConfiguratorCore {
  public:
    // Without a monitor the files are saved at once and the wait ends after this.
    static constexpr int kNoMonitorWaitMs = 1000;
    // A monitor's push takes about eight seconds; one that has not answered by then never will.
    static constexpr int kMonitorAnswerLimitMs = 30000;
    static constexpr int kOkResult = -1;
    static constexpr int kCancelledResult = 0;

    ConfiguratorCore(ConfiguratorSettings& settings, ConfiguratorWindow& window,
                     int monitorAnswerLimitMs = kMonitorAnswerLimitMs);

    // A (message, wParam, lParam) triple from another program or from the waiting dialog.
    void HandleMessage(uint32_t message, uint64_t wParam, int64_t lParam);

    void OnApplyButton();
    void OnOkButton();
    void OnResetButton();
    void OnProfileButton(int profile);
    // "New Game Profile" (startEmpty) and "Edit Game Profile": the current profile's name and game.
    void OnGameProfileButton(bool startEmpty);
    void ChooseProfile(int profile);
    // The wait started by an apply is over without an answer: the no-monitor path.
    void OnWaitLimit();

    // Set by the first quit; from then on nothing is saved and no dialog starts.
    bool QuitRequested() const { return quitRequested_; }
    // The window closes because no keyboard is connected: at start or by an unplug.
    bool ClosedForNoKeyboard() const { return noKeyboard_ || settings_.KeyboardAbsentAtStart(); }
    // The profile files the unapplied edits were kept in when the keyboard went away.
    const std::vector<std::filesystem::path>& KeptEdits() const { return keptEdits_; }

  private:
    void StartApply(uint64_t mode);
    void OnProfileChanged(uint64_t profile);
    void OnLightingEffect(uint64_t wParam);
    void OnApplyProgress(uint64_t percent);
    void Quit(uint64_t reason);
    void KeepUnappliedEdits();

    ConfiguratorSettings& settings_;
    ConfiguratorWindow& window_;
    const int monitorAnswerLimitMs_;
    bool quitRequested_ = false;
    bool noKeyboard_ = false;
    std::vector<std::filesystem::path> keptEdits_;
};

}  // namespace kestrava
