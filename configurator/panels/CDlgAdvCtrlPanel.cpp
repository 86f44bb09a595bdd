#include "configurator/panels/CDlgAdvCtrlPanel.h"

namespace kestrava {

CDlgAdvCtrlPanel::CDlgAdvCtrlPanel(SettingsRecord& working, QWidget* parent)
    : SettingsPanel(kAdvancedSkin, working, parent) {}

}  // namespace kestrava
