#pragma once
// What the monitor's logic needs from the world, as small interfaces: the keyboard link, the
// other program's window, the settings files, the tray, the foreground program and the shell.
// The window wires the real pieces in; tests wire fakes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "monitor/service/MonitorMessages.h"
#include "monitor/link/ApplySettings.h"
#include "settings/SettingsRecord.h"

namespace kestrava::ostrum {

// The keyboard link: discovery, commands, the push of all settings, and the reader thread.
class KeyboardLink {
  public:
    virtual ~KeyboardLink() = default;
    virtual bool EnumHidVender() = 0;
    virtual bool EnumHidHandle() = 0;
    virtual bool DiscoverKeyboard() = 0;
    virtual bool DevicePresent() const = 0;
    virtual void SetDevicePresent(bool present) = 0;
    virtual std::string GetFwVersion() = 0;
    // The keyboard's active profile as it answers it; nothing when it gives no answer.
    virtual std::optional<int> ReadCurProfile() = 0;
    virtual void SelectProfile(int profile) = 0;
    virtual void LinkStart() = 0;
    // Writes the plan's steps of the record into the keyboard in order (the full plan takes about
    // eight seconds), telling stepSent after each; returns the steps that did not reach it.
    virtual ApplyPlan ApplySettingsToKeyboard(const SettingsRecord& record, const ApplyPlan& plan,
                                              const StepSent& stepSent) = 0;
    // Sends one step of an apply again; false when it did not reach the keyboard.
    virtual bool SendApplyStep(const SettingsRecord& record, const ApplyStep& step) = 0;
    // Lets the reader thread run; resuming a running reader changes nothing.
    virtual void ResumeReader() = 0;
};

// Windows of other programs, found by exact title.
class PeerWindows {
  public:
    virtual ~PeerWindows() = default;
    virtual bool Exists(const std::string& title) = 0;
    // False when no window has that title: the message is then simply not posted.
    virtual bool Post(const std::string& title, uint32_t message, int64_t wParam, int64_t lParam) = 0;
};

class SettingsStore {
  public:
    virtual ~SettingsStore() = default;
    virtual std::string Folder() = 0;
    virtual bool ConfigExists() = 0;
    // Creates the settings folder and its config sub-folder, with the debug line
    // "CreateDirectory config!\n" when the sub-folder is made; failures are not reported.
    virtual void CreateFolders() = 0;
    virtual void Load(SettingsRecord& record) = 0;
    virtual bool Save(const SettingsRecord& record) = 0;
    // The apply waiting to reach the keyboard, kept across monitor restarts: the configurator
    // notes it before it asks, the monitor when asked without a note, and the monitor ends it.
    virtual uint64_t MarkApplyPending() = 0;
    virtual std::optional<uint64_t> PendingApply() = 0;
    virtual void ClearApplyPending(uint64_t request) = 0;
};

class TrayIcon {
  public:
    virtual ~TrayIcon() = default;
    virtual void Show() = 0;  // showing an icon that is already there changes nothing
    virtual void Hide() = 0;
    // A balloon message from the icon, or a desktop notification where there is no tray; also a
    // debug line.
    virtual void ShowMessage(const TrayMessage& message) = 0;
};

// The program in front, as the paths a GameFile may name; image is empty when it cannot be told.
struct ForegroundPaths {
    std::string image;        // its executable, links resolved
    std::string windowsPath;  // a Windows program under Wine or Proton: its Windows path
    std::string hostPath;     // and the file that path names on this machine
    uint32_t steamAppId = 0;  // the Steam game in front (gamescope may know only this), 0 for none
};

class ForegroundSource {
  public:
    virtual ~ForegroundSource() = default;
    virtual ForegroundPaths ForegroundProgramPaths() = 0;
    // A GameFile's path with its symbolic links resolved; the path itself when it names nothing.
    virtual std::string ResolveLinks(const std::string& path) = 0;
    // The app id of the Steam game a GameFile lies in, from the Steam libraries' manifests; 0 for none.
    virtual uint32_t SteamAppIdOf(const std::string& gameFile) = 0;
};

class Shell {
  public:
    virtual ~Shell() = default;
    virtual void RemovePin(const std::string& shortcutName) = 0;
};

struct MonitorPorts {
    KeyboardLink& link;
    PeerWindows& peers;
    SettingsStore& settings;
    TrayIcon& tray;
    ForegroundSource& foreground;
    Shell& shell;
    std::function<void(int milliseconds)> sleep;
};

}  // namespace kestrava::ostrum
