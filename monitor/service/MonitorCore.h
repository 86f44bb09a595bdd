#pragma once
// The monitor's behaviour, free of any window system: start-up, the configurator's messages, the
// foreground watcher, and device, session and power events. COstrumDlg feeds it events on the
// window thread; everything here runs on that thread.

#include <cstdint>
#include <string>

#include "monitor/service/GameFileMatch.h"
#include "monitor/service/MonitorObserver.h"
#include "monitor/service/MonitorPorts.h"
#include "settings/SettingsRecord.h"

namespace kestrava::ostrum {

class MonitorCore {
  public:
    explicit MonitorCore(MonitorPorts ports);

    SettingsRecord& Settings() { return settings_; }
    const SettingsRecord& Settings() const { return settings_; }

    // Start-up, split where the window registers its notifications in between.
    void ReportSettingsFolder();
    bool DiscoverAtStart();  // up to ten attempts; resumes the reader when the keyboard is there
    void FinishStart();      // settings, profile, tray, KeyboardPlugIn, LinkStart
    void InitSetting();

    // A message taken from the window's endpoint. Values outside their ranges are ignored.
    void HandleMessage(uint32_t message, int64_t wParam, int64_t lParam);
    void TaskbarUnpin();

    // Timer 2.
    void ForegroundWatcher();

    // The reader saw the keyboard switch profile; called on the window thread.
    void OnKeyboardProfileSwitch(int profile);

    void OnDeviceArrival(const std::string& interfaceName);
    void OnDeviceRemoval(const std::string& interfaceName);
    void OnConsoleConnect();
    void OnConsoleDisconnect();
    void OnResume();

    void AttachKeyboard(bool resumeReader);
    void DetachKeyboard();

    // Tray item 2026 (before the loop ends) and the window's destruction.
    void ExitFromTray();
    void OnDestroy();

    // Listeners outside the window (the bus interface); null for none. Not owned.
    void SetObserver(MonitorObserver* observer);
    bool KeyboardConnected() const { return ports_.link.DevicePresent(); }
    ProfileNames Names() const;
    // Requests from scripts, as the configurator's profile buttons and Apply act. The caller has
    // checked the profile number. Apply: true only when every transfer reached the keyboard.
    void SelectProfileFromApi(int profile);
    bool ApplyFromApi();

  private:
    bool EnumVenderThenHandle();
    void StoreProfileFromKeyboard();
    void SelectAndAnnounce(int profile, ProfileChangeReason reason);
    void SetCurrentProfile(int profile, ProfileChangeReason reason);
    void SetKeyboardConnected(bool connected);
    void SaveSettings();
    void CloseConfigurator();
    // False, and the write left pending for the next attach, when a transfer did not go out.
    bool WriteSettingsToKeyboard();

    void LoadSettings(ProfileChangeReason reason = ProfileChangeReason::User);

    MonitorPorts ports_;
    GameFileTargets gameFiles_;
    bool writePending_ = false;
    MonitorObserver* observer_ = nullptr;
    bool connectedAnnounced_ = false;  // what the observer last heard
    // The record is packed; aligned, its int32 fields are too, as the settings code expects.
    alignas(8) SettingsRecord settings_{};
};

bool IsProfileNumber(int64_t value);

}  // namespace kestrava::ostrum
