#pragma once

#include "configurator/panels/SettingsPanel.h"

namespace kestrava {

class CDlgMainCtrlPanel : public SettingsPanel {
    Q_OBJECT
public:
    CDlgMainCtrlPanel(SettingsRecord& working, QWidget* parent);
};

}  // namespace kestrava
