#pragma once
// The monitor's behaviour, free of any window system: start-up, the configurator's messages, the
// foreground watcher, and device, session and power events. COstrumDlg feeds it events on the
// window thread; everything here runs on that thread.

#include <cstdint>
#include <string>

#include "monitor/link/KeyboardMemory.h"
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
    // Once the window is up: an apply an earlier monitor was asked for but did not bring to the
    // keyboard is written now, and the configurator hears that it has finished.
    void FinishPendingApply();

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
    // The keyboard's profile into the record; without an answer the record's profile stays and
    // the keyboard, when there, is made to hold it.
    void StoreProfileFromKeyboard();
    // After an attach or start: the keyboard's profile, or the files' when an apply is waiting.
    void TakeProfileOnAttach(bool applyPending);
    void SelectAndAnnounce(int profile, ProfileChangeReason reason);
    void SetCurrentProfile(int profile, ProfileChangeReason reason);
    void SetKeyboardConnected(bool connected);
    void SaveSettings();
    // The reason tells the configurator whether to tell the user that the keyboard is missing.
    void CloseConfigurator(int quitReason);
    void AnnounceApplyFinished();
    // Writes the record, then sends again what did not arrive. True when everything reached the
    // keyboard: the request's note is then removed. Otherwise the note stays for the next attach
    // or start.
    bool WriteSettingsToKeyboard(uint64_t request);
    // Sends what the keyboard does not hold yet, telling the configurator how far it has come;
    // returns the steps that did not reach it.
    ApplyPlan WriteChangedItems();
    // The keyboard may hold something this monitor did not write: the next apply writes all.
    void ForgetKeyboardMemory(const char* why);
    bool RetryFailedSteps(ApplyPlan& failed);
    void WritePendingApply(uint64_t request);
    // An apply of what the files hold; false, with the user told, when it did not all arrive.
    bool ApplyFromFiles(ProfileChangeReason reason);

    void LoadSettings(ProfileChangeReason reason = ProfileChangeReason::User);

    MonitorPorts ports_;
    GameFileTargets gameFiles_;
    // An earlier monitor was asked to apply and ended before it said "finished".
    bool finishedOwed_ = false;
    MonitorObserver* observer_ = nullptr;
    KeyboardMemory keyboardMemory_;  // what the keyboard attached now holds of our writes
    bool connectedAnnounced_ = false;  // what the observer last heard
    // The record is packed; aligned, its int32 fields are too, as the settings code expects.
    alignas(8) SettingsRecord settings_{};
};

bool IsProfileNumber(int64_t value);

}  // namespace kestrava::ostrum
