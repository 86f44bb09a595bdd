#pragma once
// The configurator's settings logic: start-up from the shared settings block or the files,
// apply, reset, the macro keys' refresh from the macro library, and profile export and import.
// The main window supplies what only a window can do through ConfiguratorPorts.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "protocol/ProgramMessages.h"
#include "settings/MacroLibrary.h"
#include "settings/SettingsRecord.h"

namespace kestrava {

class SharedSettingsBlock;

class ConfiguratorPorts {
  public:
    virtual ~ConfiguratorPorts() = default;
    virtual bool MonitorWindowExists() = 0;
    // kWmApplyAllSetting to the monitor.
    virtual void PostToMonitor(uint64_t wParam, int64_t lParam) = 0;
    virtual void StartMonitorProgram() = 0;
    virtual void RefreshAllPanels() = 0;
    virtual void ShowMapFailedMessage() = 0;
    // Asks the main window to close once its initialisation is over.
    virtual void RequestClose() = 0;
};

class ConfiguratorSettings {
  public:
    // block may be null (no shared settings block offered); it must outlive this object.
    ConfiguratorSettings(ConfiguratorPorts& ports, std::string settingsFolder, SharedSettingsBlock* block);

    SettingsRecord& Working() { return *working_; }
    const SettingsRecord& Applied() const { return *applied_; }
    MacroLibrary& Library() { return library_; }
    const std::string& SettingsFolder() const { return folder_; }
    // Current profile of the working record, always a valid index.
    ProfileBlock& CurrentProfileBlock();
    int CurrentIndex() const;

    void StartMonitorIfNeeded();
    // Fills the applied and working records and the macro library; asks to close when the
    // running monitor has recorded that no keyboard is connected.
    void StartUp(bool monitorStarting = false);
    // The running monitor had recorded at start that no keyboard is connected.
    bool KeyboardAbsentAtStart() const { return keyboardAbsentAtStart_; }
    // The profiles whose working block differs from the applied one, in order.
    std::vector<int> UnappliedProfiles() const;
    // True when the monitor was asked to apply; without a monitor the files are only saved.
    bool ApplySettings(int mode);
    bool ResetAllProfiles();
    void SyncMacroKeysFromLibrary();

    // The user's chosen file; false when nothing was done. An export never replaces one of the
    // program's own settings files, neither as the chosen file nor as its copy in the config folder.
    bool ExportProfile(const std::filesystem::path& chosen);
    // config.ini, the four profile files or the macro library, by whatever path or link.
    bool IsOwnSettingsFile(const std::filesystem::path& path) const;
    bool ImportProfile(const std::filesystem::path& chosen);

  private:
    void AdoptAppliedRecord();

    ConfiguratorPorts& ports_;
    std::string folder_;
    SharedSettingsBlock* block_;
    std::unique_ptr<SettingsRecord> working_;
    std::unique_ptr<SettingsRecord> applied_;
    MacroLibrary library_;
    bool keyboardAbsentAtStart_ = false;
};

}  // namespace kestrava
