#include "configurator/panels/CDlgMacroCtrlPanel.h"

namespace kestrava {

CDlgMacroCtrlPanel::CDlgMacroCtrlPanel(SettingsRecord& working, QWidget* parent)
    : SettingsPanel(kMacroKeySkin, working, parent) {}

}  // namespace kestrava
