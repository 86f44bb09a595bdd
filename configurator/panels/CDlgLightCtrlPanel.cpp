#include "configurator/panels/CDlgLightCtrlPanel.h"

namespace kestrava {

CDlgLightCtrlPanel::CDlgLightCtrlPanel(SettingsRecord& working, QWidget* parent)
    : SettingsPanel(kLightingSkin, working, parent) {}

void CDlgLightCtrlPanel::SetEffectType(int effect) {
    effect_ = effect;
    update();
}

void CDlgLightCtrlPanel::SetPulsation(int pulsation) {
    pulsation_ = pulsation;
    update();
}

}  // namespace kestrava
