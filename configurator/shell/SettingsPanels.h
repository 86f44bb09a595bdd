#pragma once
// The four settings pages the main window hosts at (1, 100), one visible at a time. Each shows
// the working record through PutSettingToControl; their controls come with the panels' own work.

#include "configurator/skin/SkinnedWindow.h"
#include "settings/SettingsRecord.h"

namespace kestrava {

class SettingsPanel : public SkinnedWindow {
    Q_OBJECT
public:
    SettingsPanel(const char* skinFile, SettingsRecord& working, QWidget* parent);

    virtual void PutSettingToControl();
    // How often the panel was asked to show the working record.
    int RefreshCount() const { return refreshCount_; }

protected:
    SettingsRecord& working_;

private:
    int refreshCount_ = 0;
};

class CDlgMainCtrlPanel : public SettingsPanel {
    Q_OBJECT
public:
    CDlgMainCtrlPanel(SettingsRecord& working, QWidget* parent);
};

class CDlgMacroCtrlPanel : public SettingsPanel {
    Q_OBJECT
public:
    CDlgMacroCtrlPanel(SettingsRecord& working, QWidget* parent);
};

class CDlgAdvCtrlPanel : public SettingsPanel {
    Q_OBJECT
public:
    CDlgAdvCtrlPanel(SettingsRecord& working, QWidget* parent);
};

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
