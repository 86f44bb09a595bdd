#include "configurator/panels/CDlgMainCtrlPanel.h"

namespace kestrava {

CDlgMainCtrlPanel::CDlgMainCtrlPanel(SettingsRecord& working, QWidget* parent) : SettingsPanel(kMainPanelSkin, working, parent) {}

}  // namespace kestrava
