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
    StoreProfileFromKeyboard();
    if (present) {
        ports_.tray.Show();
        settings_.KeyboardPlugIn = 1;
    } else {
        DebugOut("Hide icon and write device NULL\n");
        ports_.tray.Hide();
        CloseConfigurator();  // a configurator started before the monitor closes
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
    LoadSettings(ProfileChangeReason::Api);
    const bool written = WriteSettingsToKeyboard();
    if (!written) ports_.tray.ShowMessage(kNotUpdatedMessage);
    return written && ports_.link.DevicePresent();
}

void MonitorCore::HandleMessage(uint32_t message, int64_t wParam, int64_t lParam) {
    if (message == kWmTaskbarUnpin) {
        TaskbarUnpin();
        return;
    }
    if (message != kWmApplyAllSetting) return;
    if (wParam == kApplyNormal || wParam == kApplyAfterReset) {
        DebugOut("apply setting to keyboard!\n");
        LoadSettings();  // the configurator has just saved the files
        const bool written = WriteSettingsToKeyboard();
        // The waiting dialog ends on this reply whatever became of the write.
        ports_.peers.Post(kConfiguratorTitle, kWmApplyAllSetting, 0, kApplyFinished);
        if (!written) ports_.tray.ShowMessage(kNotUpdatedMessage);
    } else if (wParam == kSelectProfileRequest && IsProfileNumber(lParam)) {
        ports_.link.SelectProfile(static_cast<int>(lParam));
        SetCurrentProfile(static_cast<int>(lParam), ProfileChangeReason::User);
    }
}

bool MonitorCore::WriteSettingsToKeyboard() {
    if (observer_) observer_->ApplyStarted();
    const int failed = ports_.link.ApplySettingsToKeyboard(settings_);
    if (failed > 0) DebugOut("Apply: " + std::to_string(failed) + " transfers did not reach the keyboard\n");
    writePending_ = failed > 0;
    // A keyboard that is not there took nothing, whatever the count says.
    if (observer_) observer_->ApplyFinished(failed == 0 && ports_.link.DevicePresent());
    return failed == 0;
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
    if (paths.image.empty()) return;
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
}

void MonitorCore::OnResume() {
    DebugOut("System resumed automatically PBT_APMRESUMEAUTOMATIC.\n");
    if (ports_.link.DiscoverKeyboard())
        AttachKeyboard(true);
    else
        DetachKeyboard();
}

void MonitorCore::AttachKeyboard(bool resumeReader) {
    SetKeyboardConnected(true);
    if (resumeReader) ports_.link.ResumeReader();
    ports_.tray.Show();
    StoreProfileFromKeyboard();
    settings_.KeyboardPlugIn = 1;
    SaveSettings();
    ports_.link.LinkStart();
    if (writePending_) {
        // An earlier apply did not reach the keyboard: bring it in step with the files now.
        DebugOut("Writing the settings the keyboard missed\n");
        LoadSettings();
        WriteSettingsToKeyboard();
    }
}

void MonitorCore::DetachKeyboard() {
    SetKeyboardConnected(false);
    DebugOut("Hide icon and write device NULL\n");
    ports_.tray.Hide();
    CloseConfigurator();
    settings_.KeyboardPlugIn = 0;
    SaveSettings();
}

void MonitorCore::ExitFromTray() {
    ports_.tray.Hide();
    CloseConfigurator();
}

void MonitorCore::OnDestroy() {
    DebugOut("Hide icon and write device NULL\n");
    ports_.tray.Hide();
    CloseConfigurator();
}

void MonitorCore::StoreProfileFromKeyboard() {
    const int profile = ports_.link.ReadCurProfile();
    // A keyboard answering a profile that does not exist must not make us address it.
    SetCurrentProfile(IsProfileNumber(profile) ? profile : 0, ProfileChangeReason::Keyboard);
}

void MonitorCore::SaveSettings() {
    // A folder that cannot be written loses the save, not the monitor.
    ports_.settings.Save(settings_);
}

void MonitorCore::CloseConfigurator() {
    ports_.peers.Post(kConfiguratorTitle, kWmQuit, 0, 0);
}

}  // namespace kestrava::ostrum
