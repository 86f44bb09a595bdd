#include "monitor/service/MonitorCore.h"

#include <utility>

#include "monitor/service/MonitorMessages.h"
#include "platform/base/DebugOut.h"
#include "protocol/ProgramMessages.h"
#include "settings/IniFile.h"
#include "settings/SettingsJson.h"

namespace kestrava::ostrum {

bool IsProfileNumber(int64_t value) {
    return value >= 0 && value < kProfileCount;
}

const char* ReasonName(ProfileChangeReason reason) {
    switch (reason) {
        case ProfileChangeReason::Keyboard:
            return "keyboard";
        case ProfileChangeReason::Game:
            return "game";
        case ProfileChangeReason::User:
            return "user";
        case ProfileChangeReason::Api:
            return "api";
    }
    return "";
}

// The record starts all zero, profile 0 included, until the settings files are read.
MonitorCore::MonitorCore(MonitorPorts ports) : ports_(std::move(ports)) {}

void MonitorCore::ReportSettingsFolder() {
    DebugOut(ports_.settings.Folder());
    DebugOut("\n");
}

bool MonitorCore::EnumVenderThenHandle() {
    return ports_.link.EnumHidVender() && ports_.link.EnumHidHandle();
}

bool MonitorCore::DiscoverAtStart() {
    for (int attempt = 0; attempt < kStartDiscoveryAttempts; ++attempt) {
        if (EnumVenderThenHandle()) {
            ports_.link.SetDevicePresent(true);
            ports_.link.GetFwVersion();
            break;
        }
        ports_.link.SetDevicePresent(false);
        ports_.link.GetFwVersion();  // logged only
        ports_.sleep(kStartDiscoveryPauseMs);
    }
    if (ports_.link.DevicePresent()) ports_.link.ResumeReader();
    return ports_.link.DevicePresent();
}

void MonitorCore::FinishStart() {
    const bool present = ports_.link.DevicePresent();
    InitSetting();
    ports_.link.GetFwVersion();
    // An apply a killed monitor did not finish keeps the files' profile (just loaded) and is
    // written by FinishPendingApply.
    finishedOwed_ = ports_.settings.PendingApply().has_value();
    if (!finishedOwed_) StoreProfileFromKeyboard();
    if (present) {
        ports_.tray.Show();
        settings_.KeyboardPlugIn = 1;
    } else {
        DebugOut("Hide icon and write device NULL\n");
        ports_.tray.Hide();
        CloseConfigurator(kQuitNoKeyboard);  // a configurator started before the monitor closes
        settings_.KeyboardPlugIn = 0;
    }
    SaveSettings();
    ports_.link.LinkStart();
}

void MonitorCore::InitSetting() {
    DebugOut("InitSetting\n");
    if (ports_.settings.ConfigExists()) {
        DebugOut("Path exsit!\n");
        LoadSettings();
        return;
    }
    ports_.settings.CreateFolders();
    SetAllProfileDefaults(settings_);
    SaveSettings();
}

void MonitorCore::FinishPendingApply() {
    if (!ports_.link.DevicePresent()) return;  // the next attach writes it
    if (const std::optional<uint64_t> pending = ports_.settings.PendingApply()) {
        WritePendingApply(*pending);
    } else if (finishedOwed_) {
        AnnounceApplyFinished();
    }
}

void MonitorCore::LoadSettings(ProfileChangeReason reason) {
    const int before = settings_.CurrentProfile;
    const ProfileNames namesBefore = Names();
    ports_.settings.Load(settings_);
    gameFiles_.Forget();
    if (!observer_) return;
    if (Names() != namesBefore) observer_->ProfileNamesChanged(Names());
    const int after = settings_.CurrentProfile;
    settings_.CurrentProfile = before;
    SetCurrentProfile(after, reason);
}

ProfileNames MonitorCore::Names() const {
    ProfileNames names;
    for (int i = 0; i < kProfileCount; ++i)
        names[i] = Utf16ToUtf8(FieldText(settings_.Profiles[i].ProFileName, kProfileNameUnits));
    return names;
}

void MonitorCore::SetCurrentProfile(int profile, ProfileChangeReason reason) {
    const bool changed = settings_.CurrentProfile != profile;
    settings_.CurrentProfile = profile;
    if (changed && observer_ && IsProfileNumber(profile)) observer_->ProfileChanged(profile, reason);
}

void MonitorCore::SetObserver(MonitorObserver* observer) {
    observer_ = observer;
    connectedAnnounced_ = ports_.link.DevicePresent();
}

void MonitorCore::SetKeyboardConnected(bool connected) {
    ports_.link.SetDevicePresent(connected);
    if (!observer_ || connectedAnnounced_ == connected) return;
    connectedAnnounced_ = connected;
    observer_->KeyboardConnectionChanged(connected);
}

void MonitorCore::SelectProfileFromApi(int profile) {
    SelectAndAnnounce(profile, ProfileChangeReason::Api);
}

bool MonitorCore::ApplyFromApi() {
    return ApplyFromFiles(ProfileChangeReason::Api) && ports_.link.DevicePresent();
}

bool MonitorCore::ApplyFromFiles(ProfileChangeReason reason) {
    // Noted before anything reaches the keyboard (the configurator notes it before it asks;
    // other senders do not), so a monitor killed from here on redoes it when it starts.
    std::optional<uint64_t> request = ports_.settings.PendingApply();
    if (!request) request = ports_.settings.MarkApplyPending();
    LoadSettings(reason);  // the sender has just saved the files
    const bool written = WriteSettingsToKeyboard(*request);
    if (!written) ports_.tray.ShowMessage(kNotUpdatedMessage);
    return written;
}

void MonitorCore::HandleMessage(uint32_t message, int64_t wParam, int64_t lParam) {
    if (message == kWmTaskbarUnpin) {
        TaskbarUnpin();
        return;
    }
    if (message != kWmApplyAllSetting) return;
    if (wParam == kApplyNormal || wParam == kApplyAfterReset) {
        DebugOut("apply setting to keyboard!\n");
        // Reset is the user's way back to a known keyboard: it writes everything.
        if (wParam == kApplyAfterReset) ForgetKeyboardMemory("reset");
        ApplyFromFiles(ProfileChangeReason::User);
        // The waiting dialog ends on this reply whatever became of the write.
        AnnounceApplyFinished();
    } else if (wParam == kSelectProfileRequest && IsProfileNumber(lParam)) {
        ports_.link.SelectProfile(static_cast<int>(lParam));
        SetCurrentProfile(static_cast<int>(lParam), ProfileChangeReason::User);
    }
}

bool MonitorCore::WriteSettingsToKeyboard(uint64_t request) {
    if (observer_) observer_->ApplyStarted();
    ApplyPlan failed = WriteChangedItems();
    const bool arrived = failed.empty() || RetryFailedSteps(failed);
    if (arrived) {
        ports_.settings.ClearApplyPending(request);
    } else {
        DebugOut("Apply: " + std::to_string(failed.size()) + " steps did not reach the keyboard, first " +
                 DescribeStep(failed.front()) + "\n");
    }
    // A keyboard that is not there took nothing, whatever the plan says.
    if (observer_) observer_->ApplyFinished(arrived && ports_.link.DevicePresent());
    return arrived;
}

ApplyPlan MonitorCore::WriteChangedItems() {
    const std::optional<int> keyboardProfile = ports_.link.ReadCurProfile();
    if (!keyboardProfile) ForgetKeyboardMemory("the profile question went unanswered");
    const ApplyPlan plan = keyboardMemory_.Plan(settings_, keyboardProfile);
    DebugOut("Apply: " + std::to_string(plan.size()) + " steps" +
             (keyboardMemory_.Known() ? " that changed\n" : ", everything\n"));
    int total = 0;
    for (const ApplyStep& step : plan) total += StepPauseMs(step) + 1;  // +1: a step without pauses counts
    int done = 0;
    int told = 0;
    const ApplyPlan failed = ports_.link.ApplySettingsToKeyboard(settings_, plan, [&](size_t index) {
        done += StepPauseMs(plan[index]) + 1;
        const int percent = done * 100 / total;
        if (percent == told) return;
        told = percent;
        ports_.peers.Post(kConfiguratorTitle, kWmApplyAllSetting, percent, kApplyProgress);
    });
    if (failed.empty())
        keyboardMemory_.Remember(settings_, plan);
    else
        ForgetKeyboardMemory("a transfer did not reach the keyboard");
    return failed;
}

void MonitorCore::ForgetKeyboardMemory(const char* why) {
    if (keyboardMemory_.Known()) DebugOut(std::string("Apply: the next one writes everything: ") + why + "\n");
    keyboardMemory_.Forget();
}

// A dropped report or a keyboard that stalled for a while fails single steps while the keyboard
// stays attached; sending them again brings it in step. The protocol cannot read back, so a
// step that went out is taken as arrived.
bool MonitorCore::RetryFailedSteps(ApplyPlan& failed) {
    for (int round = 0; round < kApplyRetryRounds && !failed.empty(); ++round) {
        DebugOut("Apply: sending " + std::to_string(failed.size()) + " steps again\n");
        ports_.sleep(kApplyRetryPauseMs);
        ApplyPlan still;
        for (size_t i = 0; i < failed.size(); ++i) {
            if (ports_.link.SendApplyStep(settings_, failed[i])) continue;
            // Failing again: most likely gone. The rest waits for the next round or attach.
            still.assign(failed.begin() + static_cast<long>(i), failed.end());
            break;
        }
        failed = std::move(still);
    }
    return failed.empty();
}

void MonitorCore::WritePendingApply(uint64_t request) {
    DebugOut("Writing the settings the keyboard missed\n");
    WriteSettingsToKeyboard(request);
    if (finishedOwed_) AnnounceApplyFinished();
}

void MonitorCore::AnnounceApplyFinished() {
    finishedOwed_ = false;
    ports_.peers.Post(kConfiguratorTitle, kWmApplyAllSetting, 0, kApplyFinished);
}

void MonitorCore::TaskbarUnpin() {
    ports_.shell.RemovePin(kPinnedShortcutName);
}

void MonitorCore::ForegroundWatcher() {
    if (!ports_.link.DevicePresent()) return;
    bool anyGame = false;
    for (const ProfileBlock& profile : settings_.Profiles) anyGame = anyGame || profile.GameFile[0] != 0;
    if (!anyGame) return;

    const ForegroundPaths paths = ports_.foreground.ForegroundProgramPaths();
    if (paths.image.empty() && paths.steamAppId == 0) return;
    const ForegroundNames front(paths);
    auto isGameInFront = [&](int profile) {
        return GameFileMatches(
            gameFiles_.Of(profile, settings_.Profiles[profile].GameFile, ports_.foreground), front);
    };
    const int current = settings_.CurrentProfile;
    // The active profile already belongs to this game: stay, so a game bound to several
    // profiles does not make the keyboard hop between them every second.
    if (IsProfileNumber(current) && isGameInFront(current)) return;

    int chosen = -1;
    for (int i = 0; i < kProfileCount; ++i) {
        if (i == current || settings_.Profiles[i].GameFile[0] == 0) continue;
        if (isGameInFront(i)) chosen = i;  // the last match wins
    }
    if (chosen >= 0) SelectAndAnnounce(chosen, ProfileChangeReason::Game);
}

void MonitorCore::SelectAndAnnounce(int profile, ProfileChangeReason reason) {
    ports_.link.SelectProfile(profile);
    SetCurrentProfile(profile, reason);
    SaveSettings();
    ports_.peers.Post(kConfiguratorTitle, kWmApplyAllSetting, profile, kProfileChanged);
}

void MonitorCore::OnKeyboardProfileSwitch(int profile) {
    if (!IsProfileNumber(profile)) return;
    const bool configuratorOpen = ports_.peers.Exists(kConfiguratorTitle);
    // Stored even without a configurator, so config.ini and the watcher follow the keyboard.
    SetCurrentProfile(profile, ProfileChangeReason::Keyboard);
    SaveSettings();
    if (configuratorOpen) ports_.peers.Post(kConfiguratorTitle, kWmApplyAllSetting, profile, kProfileChanged);
}

void MonitorCore::OnDeviceArrival(const std::string& interfaceName) {
    DebugOut("DBT_DEVICEARRIVAL" + interfaceName + "\n");
    DebugOut("DBT_DEVICEARRIVAL-1 != strDevPathName.Find(strDevPidVid,0)\n");
    if (EnumVenderThenHandle()) {
        DebugOut("DBT_DEVICEARRIVAL EnumHidMouse()\n");
        AttachKeyboard(true);
    } else {
        DebugOut("DBT_DEVICEARRIVAL !EnumHidMouse()\n");
        DetachKeyboard();
    }
}

void MonitorCore::OnDeviceRemoval(const std::string& interfaceName) {
    DebugOut("DBT_DEVICEREMOVECOMPLETE" + interfaceName + "\n");
    if (EnumVenderThenHandle())
        AttachKeyboard(false);
    else
        DetachKeyboard();
}

void MonitorCore::OnConsoleConnect() {
    DebugOut("OnWtsSessionChange WTS_CONSOLE_CONNECT\n");
    if (ports_.link.DiscoverKeyboard())
        AttachKeyboard(true);
    else
        DetachKeyboard();
}

void MonitorCore::OnConsoleDisconnect() {
    DebugOut("OnWtsSessionChange WTS_CONSOLE_DISCONNECT\n");
    // Another session may write the keyboard meanwhile.
    ForgetKeyboardMemory("the session left the console");
}

void MonitorCore::OnResume() {
    DebugOut("System resumed automatically PBT_APMRESUMEAUTOMATIC.\n");
    if (ports_.link.DiscoverKeyboard())
        AttachKeyboard(true);
    else
        DetachKeyboard();
}

void MonitorCore::AttachKeyboard(bool resumeReader) {
    // A plug, a resume, a new session or another device's arrival: whatever keyboard is there
    // now, this monitor has written nothing into it yet.
    ForgetKeyboardMemory("attached");
    SetKeyboardConnected(true);
    if (resumeReader) ports_.link.ResumeReader();
    ports_.tray.Show();
    const std::optional<uint64_t> pending = ports_.settings.PendingApply();
    TakeProfileOnAttach(pending.has_value());
    settings_.KeyboardPlugIn = 1;
    SaveSettings();
    ports_.link.LinkStart();
    // An earlier apply did not reach the keyboard: bring it in step with the files now.
    if (pending) WritePendingApply(*pending);
}

void MonitorCore::TakeProfileOnAttach(bool applyPending) {
    if (!applyPending) {
        StoreProfileFromKeyboard();
        return;
    }
    // The user's last Apply chose the profile; the keyboard still holds the one before it, and
    // the apply that follows selects the chosen one.
    DebugOut("An apply is waiting: the profile of the settings files stays\n");
    LoadSettings();
}

void MonitorCore::DetachKeyboard() {
    ForgetKeyboardMemory("detached");
    SetKeyboardConnected(false);
    DebugOut("Hide icon and write device NULL\n");
    ports_.tray.Hide();
    CloseConfigurator(kQuitNoKeyboard);
    settings_.KeyboardPlugIn = 0;
    SaveSettings();
}

void MonitorCore::ExitFromTray() {
    ports_.tray.Hide();
    CloseConfigurator(kQuitRequested);
}

void MonitorCore::OnDestroy() {
    DebugOut("Hide icon and write device NULL\n");
    ports_.tray.Hide();
    CloseConfigurator(kQuitRequested);
}

void MonitorCore::StoreProfileFromKeyboard() {
    std::optional<int> answer = ports_.link.ReadCurProfile();
    for (int attempt = 1; !answer && attempt < kProfileQuestionAttempts && ports_.link.DevicePresent();
         ++attempt)
        answer = ports_.link.ReadCurProfile();
    if (answer && IsProfileNumber(*answer)) {
        SetCurrentProfile(*answer, ProfileChangeReason::Keyboard);
        return;
    }
    // No answer, or one that names no profile (which must not make us address it): we do not
    // know the keyboard's profile, so nothing about it is written. The files' profile stays, and
    // a keyboard that is there is made to hold it, so the two agree.
    DebugOut("The keyboard did not tell its profile: keeping the profile of the settings files\n");
    if (!ports_.link.DevicePresent()) return;
    if (!IsProfileNumber(settings_.CurrentProfile)) settings_.CurrentProfile = 0;
    ports_.link.SelectProfile(settings_.CurrentProfile);
}

void MonitorCore::SaveSettings() {
    // A folder that cannot be written loses the save, not the monitor.
    ports_.settings.Save(settings_);
}

void MonitorCore::CloseConfigurator(int quitReason) {
    ports_.peers.Post(kConfiguratorTitle, kWmQuit, quitReason, 0);
}

}  // namespace kestrava::ostrum
