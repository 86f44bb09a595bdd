#include "monitor/service/MonitorCore.h"

#include <utility>

#include "monitor/service/MonitorMessages.h"
#include "protocol/ProgramMessages.h"
#include "platform/base/DebugOut.h"

namespace kestrava::ostrum {

bool IsProfileNumber(int64_t value) { return value >= 0 && value < kProfileCount; }

// The record starts all zero, profile 0 included, until the settings files are read.
MonitorCore::MonitorCore(MonitorPorts ports) : m_ports(std::move(ports)) {}

void MonitorCore::ReportSettingsFolder() {
    DebugOut(m_ports.settings.Folder());
    DebugOut("\n");
}

bool MonitorCore::EnumVenderThenHandle() { return m_ports.link.EnumHidVender() && m_ports.link.EnumHidHandle(); }

bool MonitorCore::DiscoverAtStart() {
    for (int attempt = 0; attempt < kStartDiscoveryAttempts; ++attempt) {
        if (EnumVenderThenHandle()) {
            m_ports.link.SetDevicePresent(true);
            m_ports.link.GetFwVersion();
            break;
        }
        m_ports.link.SetDevicePresent(false);
        m_ports.link.GetFwVersion();  // logged only
        m_ports.sleep(kStartDiscoveryPauseMs);
    }
    if (m_ports.link.DevicePresent()) m_ports.link.ResumeReader();
    return m_ports.link.DevicePresent();
}

void MonitorCore::FinishStart() {
    const bool present = m_ports.link.DevicePresent();
    InitSetting();
    m_ports.link.GetFwVersion();
    StoreProfileFromKeyboard();
    if (present) {
        m_ports.tray.Show();
        m_settings.KeyboardPlugIn = 1;
    } else {
        DebugOut("Hide icon and write device NULL\n");
        m_ports.tray.Hide();
        CloseConfigurator();  // a configurator started before the monitor closes
        m_settings.KeyboardPlugIn = 0;
    }
    SaveSettings();
    m_ports.link.LinkStart();
}

void MonitorCore::InitSetting() {
    DebugOut("InitSetting\n");
    if (m_ports.settings.ConfigExists()) {
        DebugOut("Path exsit!\n");
        m_ports.settings.Load(m_settings);
        return;
    }
    m_ports.settings.CreateFolders();
    SetAllProfileDefaults(m_settings);
    SaveSettings();
}

void MonitorCore::HandleMessage(uint32_t message, int64_t wParam, int64_t lParam) {
    if (message == kWmTaskbarUnpin) {
        TaskbarUnpin();
        return;
    }
    if (message != kWmApplyAllSetting) return;
    if (wParam == kApplyNormal || wParam == kApplyAfterReset) {
        DebugOut("apply setting to keyboard!\n");
        m_ports.settings.Load(m_settings);  // the configurator has just saved the files
        const bool written = WriteSettingsToKeyboard();
        // The waiting dialog ends on this reply whatever became of the write.
        m_ports.peers.Post(kConfiguratorTitle, kWmApplyAllSetting, 0, kApplyFinished);
        if (!written) m_ports.tray.ShowMessage(kNotUpdatedMessage);
    } else if (wParam == kSelectProfileRequest && IsProfileNumber(lParam)) {
        m_ports.link.SelectProfile(static_cast<int>(lParam));
        m_settings.CurrentProfile = static_cast<int32_t>(lParam);
    }
}

bool MonitorCore::WriteSettingsToKeyboard() {
    const int failed = m_ports.link.ApplySettingsToKeyboard(m_settings);
    if (failed > 0) DebugOut("Apply: " + std::to_string(failed) + " transfers did not reach the keyboard\n");
    m_writePending = failed > 0;
    return failed == 0;
}

void MonitorCore::TaskbarUnpin() { m_ports.shell.RemovePin(kPinnedShortcutName); }

void MonitorCore::ForegroundWatcher() {
    if (!m_ports.link.DevicePresent()) return;
    bool anyGame = false;
    for (const ProfileBlock& profile : m_settings.Profiles) anyGame = anyGame || profile.GameFile[0] != 0;
    if (!anyGame) return;

    const std::string foreground = m_ports.foreground.ForegroundProgramPath();
    if (foreground.empty()) return;
    const int current = m_settings.CurrentProfile;
    // The active profile already belongs to this game: stay, so a game bound to several
    // profiles does not make the keyboard hop between them every second.
    if (IsProfileNumber(current) && GameFileMatches(m_settings.Profiles[current].GameFile, foreground)) return;

    int chosen = -1;
    for (int i = 0; i < kProfileCount; ++i) {
        if (i == current || m_settings.Profiles[i].GameFile[0] == 0) continue;
        if (GameFileMatches(m_settings.Profiles[i].GameFile, foreground)) chosen = i;  // the last match wins
    }
    if (chosen >= 0) SelectAndAnnounce(chosen);
}

void MonitorCore::SelectAndAnnounce(int profile) {
    m_ports.link.SelectProfile(profile);
    m_settings.CurrentProfile = profile;
    SaveSettings();
    m_ports.peers.Post(kConfiguratorTitle, kWmApplyAllSetting, profile, kProfileChanged);
}

void MonitorCore::OnKeyboardProfileSwitch(int profile) {
    if (!IsProfileNumber(profile)) return;
    const bool configuratorOpen = m_ports.peers.Exists(kConfiguratorTitle);
    // Stored even without a configurator, so config.ini and the watcher follow the keyboard.
    m_settings.CurrentProfile = profile;
    SaveSettings();
    if (configuratorOpen) m_ports.peers.Post(kConfiguratorTitle, kWmApplyAllSetting, profile, kProfileChanged);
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
    if (m_ports.link.DiscoverKeyboard())
        AttachKeyboard(true);
    else
        DetachKeyboard();
}

void MonitorCore::OnConsoleDisconnect() { DebugOut("OnWtsSessionChange WTS_CONSOLE_DISCONNECT\n"); }

void MonitorCore::OnResume() {
    DebugOut("System resumed automatically PBT_APMRESUMEAUTOMATIC.\n");
    if (m_ports.link.DiscoverKeyboard())
        AttachKeyboard(true);
    else
        DetachKeyboard();
}

void MonitorCore::AttachKeyboard(bool resumeReader) {
    m_ports.link.SetDevicePresent(true);
    if (resumeReader) m_ports.link.ResumeReader();
    m_ports.tray.Show();
    StoreProfileFromKeyboard();
    m_settings.KeyboardPlugIn = 1;
    SaveSettings();
    m_ports.link.LinkStart();
    if (m_writePending) {
        // An earlier apply did not reach the keyboard: bring it in step with the files now.
        DebugOut("Writing the settings the keyboard missed\n");
        m_ports.settings.Load(m_settings);
        WriteSettingsToKeyboard();
    }
}

void MonitorCore::DetachKeyboard() {
    m_ports.link.SetDevicePresent(false);
    DebugOut("Hide icon and write device NULL\n");
    m_ports.tray.Hide();
    CloseConfigurator();
    m_settings.KeyboardPlugIn = 0;
    SaveSettings();
}

void MonitorCore::ExitFromTray() {
    m_ports.tray.Hide();
    CloseConfigurator();
}

void MonitorCore::OnDestroy() {
    DebugOut("Hide icon and write device NULL\n");
    m_ports.tray.Hide();
    CloseConfigurator();
}

void MonitorCore::StoreProfileFromKeyboard() {
    const int profile = m_ports.link.ReadCurProfile();
    // A keyboard answering a profile that does not exist must not make us address it.
    m_settings.CurrentProfile = IsProfileNumber(profile) ? profile : 0;
}

void MonitorCore::SaveSettings() {
    // A folder that cannot be written loses the save, not the monitor.
    m_ports.settings.Save(m_settings);
}

void MonitorCore::CloseConfigurator() { m_ports.peers.Post(kConfiguratorTitle, kWmQuit, 0, 0); }

}  // namespace kestrava::ostrum
