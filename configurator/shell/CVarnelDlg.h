#pragma once
// The configurator's one top-level window: tabs for the four settings panels, the four profile
// buttons, apply/OK/cancel/reset, profile import and export, and the mailbox "Kestrava" through
// which the monitor and the window's own waiting dialog reach it.

#include <QTimer>

#include <array>
#include <functional>
#include <memory>

#include "configurator/shell/ConfiguratorCore.h"
#include "configurator/shell/ConfiguratorSettings.h"
#include "configurator/skin/SkinnedWindow.h"

namespace kestrava {

class CDlgWaitting;
class CDlgMainCtrlPanel;
class CDlgMacroCtrlPanel;
class CDlgAdvCtrlPanel;
class CDlgLightCtrlPanel;
class Endpoint;
class KeyGuard;
class SettingsPanel;
class SharedSettingsBlock;

struct VarnelOptions {
    std::string settingsFolder;  // empty: the user's settings folder
    // The mailbox "Kestrava", opened before the window is built; null: the window opens its own.
    Endpoint* endpoint = nullptr;
    bool startMonitor = true;
    bool openSharedBlock = true;
    int monitorAnswerLimitMs = ConfiguratorCore::kMonitorAnswerLimitMs;
    // Import and export ask this for the user's file (save: true for export); "" is a cancel.
    std::function<QString(bool save, const QString& initialName)> chooseFile;
    // The reset warning; true when the user confirmed.
    std::function<bool(QWidget* parent)> confirmReset;
};

class CVarnelDlg : public SkinnedWindow, private ConfiguratorWindow {
    Q_OBJECT
  public:
    enum Button {
        kTab1,
        kTab2,
        kTab3,
        kTab4,
        kReset,
        kProfile0,
        kNewGameProfile,
        kImport,
        kExport,
        kEditGameProfile,
        kProfile1,
        kProfile2,
        kProfile3,
        kMacroManager,
        kApply,
        kCancel,
        kOk,
        kMinimise,
        kClose,
        kButtonCount
    };

    explicit CVarnelDlg(VarnelOptions options = {}, QWidget* parent = nullptr);
    ~CVarnelDlg() override;

    // Dialog initialisation: monitor, settings, panels, first page and profile.
    void Initialise();

    void SelectPanel(int n);
    void ChooseProfile(int n);
    void RefreshAllPanels() override;
    // A (message, wParam, lParam) triple from another program or from this one's dialogs.
    void HandleMessage(uint32_t message, uint64_t wParam, int64_t lParam);

    // The macro manager, modal over owner (none: no owner); the library is saved after OK and
    // read again from its file otherwise.
    void RunMacroManager(QWidget* owner);

    CBitmapBtn* ButtonAt(Button button) const { return buttons_[button]; }
    // Builds the page when it is not built yet (after initialisation).
    SettingsPanel* Panel(int n);
    CDlgLightCtrlPanel* LightPanel() {
        Panel(3);
        return lightPanel_;
    }
    CDlgWaitting* WaitingDialog() const { return waiting_; }
    ConfiguratorSettings& Settings() { return *settings_; }
    ConfiguratorCore& Core() { return *core_; }

    int exec() override;

  protected:
    bool event(QEvent* event) override;

  private:
    // ConfiguratorWindow
    bool MonitorWindowExists() override;
    void PostToMonitor(uint64_t wParam, int64_t lParam) override;
    void StartMonitorProgram() override;
    void ShowMapFailedMessage() override;
    void RequestClose() override;
    bool ConfirmReset() override;
    void RunWaitingDialog(int mode) override;
    void EndWaitingDialog() override;
    void ShowApplyProgress(int percent) override;
    void StartWaitLimit(int milliseconds) override;
    void StopWaitLimit() override;
    void CheckProfileButton(int profile) override;
    void ShowLightingEffect(int effectType) override;
    void EndAllDialogs() override;
    void EndWindow(int result) override;
    void BringToFront() override;
    void RunProfileManager(SettingsRecord& record, int profile, bool startEmpty) override;
    std::filesystem::path KeptEditsPath(int profile) override;

    SettingsPanel* BuiltPanel(int n) const;
    void BuildHiddenPanels();
    void RefreshPanel(int n);
    void CreateButtons();
    void ConnectButtons();
    // The user's profile file from the file dialog; "" when cancelled.
    QString ChooseProfileFile(bool save);
    // The profile's file name stem as the user knows the profile.
    std::string ProfileStem(int profile) const;
    void OnImport();
    void OnExport();

    VarnelOptions options_;
    std::unique_ptr<SharedSettingsBlock> block_;
    std::unique_ptr<ConfiguratorSettings> settings_;
    std::unique_ptr<ConfiguratorCore> core_;
    std::array<CBitmapBtn*, kButtonCount> buttons_{};
    CDlgMainCtrlPanel* mainPanel_ = nullptr;
    CDlgMacroCtrlPanel* macroPanel_ = nullptr;
    CDlgAdvCtrlPanel* advancedPanel_ = nullptr;
    CDlgLightCtrlPanel* lightPanel_ = nullptr;
    CDlgWaitting* waiting_ = nullptr;
    Endpoint* endpoint_ = nullptr;
    KeyGuard* keyGuard_ = nullptr;
    QTimer waitLimit_;
    bool initialised_ = false;
};

}  // namespace kestrava
