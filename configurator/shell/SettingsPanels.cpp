/*
 * Gives each settings panel its skin and passes the working record to the shared base class, which
 * counts refreshes and asks for repaints.
 */
#include "configurator/shell/SettingsPanels.h"

namespace kestrava {

SettingsPanel::SettingsPanel(const char* skinFile, SettingsRecord& working, QWidget* parent)
    : SkinnedWindow(parent, Kind::Panel), working_(working) {
    LoadWindowSkin(QString::fromLatin1(skinFile));
    hide();
}

// update() only queues a paint, so several refreshes in a row may be drawn once, while the counter
// rises for each.
void SettingsPanel::PutSettingToControl() {
    ++refreshCount_;
    update();
}

CDlgMainCtrlPanel::CDlgMainCtrlPanel(SettingsRecord& working, QWidget* parent)
    : SettingsPanel(kMainPanelSkin, working, parent) {}

CDlgMacroCtrlPanel::CDlgMacroCtrlPanel(SettingsRecord& working, QWidget* parent)
    : SettingsPanel(kMacroKeySkin, working, parent) {}

CDlgAdvCtrlPanel::CDlgAdvCtrlPanel(SettingsRecord& working, QWidget* parent)
    : SettingsPanel(kAdvancedSkin, working, parent) {}

CDlgLightCtrlPanel::CDlgLightCtrlPanel(SettingsRecord& working, QWidget* parent)
    : SettingsPanel(kLightingSkin, working, parent) {}

// Keeps the value for the panel and repaints; the working record is not written here.
void CDlgLightCtrlPanel::SetEffectType(int effect) {
    effect_ = effect;
    update();
}

void CDlgLightCtrlPanel::SetPulsation(int pulsation) {
    pulsation_ = pulsation;
    update();
}

}  // namespace kestrava
