/*
 * Turns messages and button presses into calls on the settings and the window. An apply takes two
 * steps: a button runs the modal waiting dialog, and the kStartApplying message then saves the
 * settings and starts the wait limit. kApplyFinished or OnWaitLimit ends that dialog, which lets
 * the button's handler go on. A quit can arrive while a dialog is still running, so quitRequested_
 * is tested before a dialog starts and again after one returns.
 */
#include "configurator/shell/ConfiguratorCore.h"

#include "configurator/panels/LightPanelCore.h"
#include "platform/base/DebugOut.h"
#include "protocol/ProgramMessages.h"
#include "settings/SettingsFiles.h"

namespace kestrava {

ConfiguratorCore::ConfiguratorCore(ConfiguratorSettings& settings, ConfiguratorWindow& window,
                                   int monitorAnswerLimitMs)
    : settings_(settings), window_(window), monitorAnswerLimitMs_(monitorAnswerLimitMs) {}

void ConfiguratorCore::HandleMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    if (message == kWmQuit) {
        Quit(wParam);
        return;
    }
    if (message == kWmShowConfigurator) {
        window_.BringToFront();
        return;
    }
    // For this one message lParam selects the action and wParam carries its argument, such as a
    // mode, a percentage or a profile; unknown actions are ignored.
    if (message != kWmApplyAllSetting) return;
    DebugOut("\nWM_APPLY_ALL_SETTING\n");
    switch (lParam) {
        case kApplyFinished:
            // Stopped so that the limit of this apply cannot run out later and end the dialog of
            // the next one.
            window_.StopWaitLimit();
            window_.EndWaitingDialog();
            break;
        case kStartApplying:
            StartApply(wParam);
            break;
        case kApplyProgress:
            OnApplyProgress(wParam);
            break;
        case kProfileChanged:
            OnProfileChanged(wParam);
            break;
        case kSetLightEffect:
            OnLightingEffect(wParam);
            break;
        default:
            break;
    }
}

void ConfiguratorCore::StartApply(uint64_t mode) {
    DebugOut("\nWM_APPLY_ALL_SETTING apply\n");
    // After a quit the keyboard is gone and the user has left: nothing more is saved.
    if (quitRequested_ || (mode != kApplyNormal && mode != kApplyAfterReset)) return;
    bool monitorAsked = false;
    if (mode == kApplyNormal) {
        DebugOut("\nWM_APPLY_ALL_SETTING apply #0 apply\n");
        monitorAsked = settings_.ApplySettings(kApplyNormal);
    } else {
        DebugOut("\nWM_APPLY_ALL_SETTING apply #1 reset\n");
        monitorAsked = settings_.ResetAllProfiles();
    }
    // Started after the saving, so the time that takes does not count. When no monitor was asked,
    // no answer is due, and the short limit is what ends the dialog.
    window_.StartWaitLimit(monitorAsked ? monitorAnswerLimitMs_ : kNoMonitorWaitMs);
}

void ConfiguratorCore::OnProfileChanged(uint64_t profile) {
    // The value is unsigned, so a negative number sent as wParam arrives as a huge one and fails
    // this same test.
    if (profile >= static_cast<uint64_t>(kProfileCount)) return;
    settings_.Working().CurrentProfile = static_cast<int32_t>(profile);
    // Unlike OnProfileButton, this does not go through ChooseProfile, which would post the
    // selection back to the monitor.
    window_.CheckProfileButton(static_cast<int>(profile));
    window_.RefreshAllPanels();
}

void ConfiguratorCore::OnApplyProgress(uint64_t percent) {
    if (quitRequested_ || percent > 100) return;
    window_.ShowApplyProgress(static_cast<int>(percent));
}

void ConfiguratorCore::OnLightingEffect(uint64_t wParam) {
    const int effect = EffectFromKeyboard(wParam);
    // Changes the working record only, so a new effect makes the profile count as unapplied until
    // the next apply.
    settings_.CurrentProfileBlock().LtEffectType = effect;
    window_.ShowLightingEffect(effect);
}

void ConfiguratorCore::Quit(uint64_t reason) {
    // Only a first quit keeps the edits; a repeated one would write the same profiles to further
    // files.
    if (reason == kQuitNoKeyboard && !quitRequested_) {
        noKeyboard_ = true;
        KeepUnappliedEdits();
    }
    // Set before the dialogs end: OnOkButton and OnResetButton resume once theirs has closed, and
    // must find the flag set.
    quitRequested_ = true;
    window_.StopWaitLimit();
    window_.EndAllDialogs();
    window_.EndWindow(kCancelledResult);
}

void ConfiguratorCore::KeepUnappliedEdits() {
    // Not into the settings files: the monitor saves its own copy of them as it detaches, and an
    // edit saved there would pass for applied. A profile file of their own can be imported later.
    for (int profile : settings_.UnappliedProfiles()) {
        const std::filesystem::path path = window_.KeptEditsPath(profile);
        // A profile without a path is skipped, and the remaining ones are still tried.
        if (path.empty()) continue;
        if (WriteProfileFile(settings_.Working().Profiles[profile], path))
            keptEdits_.push_back(path);
        else
            DebugOut("unapplied edits not kept in " + path.string() + "\n");
    }
}

void ConfiguratorCore::OnWaitLimit() {
    DebugOut("\nwaiting ends: no answer from the monitor\n");
    window_.EndWaitingDialog();
}

void ConfiguratorCore::OnApplyButton() {
    if (!quitRequested_) window_.RunWaitingDialog(kApplyNormal);
}

void ConfiguratorCore::OnOkButton() {
    if (quitRequested_) return;
    window_.RunWaitingDialog(kApplyNormal);
    // A quit during the wait has already ended the window as cancelled, so OK must not end it
    // again with another result.
    if (!quitRequested_) window_.EndWindow(kOkResult);
}

void ConfiguratorCore::OnResetButton() {
    if (quitRequested_) return;
    // The quit may come while the warning is open, hence the second test.
    if (window_.ConfirmReset() && !quitRequested_) window_.RunWaitingDialog(kApplyAfterReset);
}

void ConfiguratorCore::OnProfileButton(int profile) {
    if (profile < 0 || profile >= kProfileCount) return;
    settings_.Working().CurrentProfile = profile;
    window_.RefreshAllPanels();
    ChooseProfile(profile);
}

void ConfiguratorCore::OnGameProfileButton(bool startEmpty) {
    if (quitRequested_) return;
    window_.RunProfileManager(settings_.Working(), settings_.CurrentIndex(), startEmpty);
}

// Leaves CurrentProfile alone: OnProfileButton sets it in the working record before calling this.
void ConfiguratorCore::ChooseProfile(int profile) {
    // Only profiles 0..3 exist; another number would address none, here or in the monitor.
    if (profile < 0 || profile >= kProfileCount) return;
    window_.CheckProfileButton(profile);
    if (window_.MonitorWindowExists()) window_.PostToMonitor(kSelectProfileRequest, profile);
}

}  // namespace kestrava
