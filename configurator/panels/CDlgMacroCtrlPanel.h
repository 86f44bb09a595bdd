#pragma once

#include "configurator/panels/SettingsPanel.h"

namespace kestrava {

class CDlgMacroCtrlPanel : public SettingsPanel {
    Q_OBJECT
  public:
    CDlgMacroCtrlPanel(SettingsRecord& working, QWidget* parent);
};

}  // namespace kestrava
