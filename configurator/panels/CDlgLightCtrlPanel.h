#pragma once

#include "configurator/panels/SettingsPanel.h"

namespace kestrava {

class CDlgLightCtrlPanel : public SettingsPanel {
    Q_OBJECT
  public:
    CDlgLightCtrlPanel(SettingsRecord& working, QWidget* parent);

    // The lighting panel is refreshed through these two, effect first.
    void SetEffectType(int effect);
    void SetPulsation(int pulsation);
    int EffectType() const { return effect_; }
    int Pulsation() const { return pulsation_; }

  private:
    int effect_ = 0;
    int pulsation_ = 0;
};

}  // namespace kestrava
