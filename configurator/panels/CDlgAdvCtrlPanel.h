#pragma once

#include "configurator/panels/SettingsPanel.h"

namespace kestrava {

class CDlgAdvCtrlPanel : public SettingsPanel {
    Q_OBJECT
  public:
    CDlgAdvCtrlPanel(SettingsRecord& working, QWidget* parent);
};

}  // namespace kestrava
