#pragma once
// The lighting page: the effect and level buttons show the current profile's choices and open
// their pop-up menus; a chosen item is stored in the working record.

#include <QStringList>

#include "configurator/panels/SettingsPanel.h"

namespace kestrava {

class StringTable;

class CDlgLightCtrlPanel : public SettingsPanel {
    Q_OBJECT
  public:
    CDlgLightCtrlPanel(SettingsRecord& working, QWidget* parent);
    CDlgLightCtrlPanel(const StringTable& table, SettingsRecord& working, QWidget* parent);

    void PutSettingToControl() override;
    // The main window refreshes the page through these two, effect first.
    void SetEffectType(int effect);
    void SetPulsation(int pulsation);
    // A menu item chosen (ids 2005 .. 2013).
    void OnMenuChoice(quint32 id);

    CBitmapBtn* EffectButton() const { return effect_; }
    CBitmapBtn* LevelButton() const { return level_; }
    // Index i holds text 1100 + i.
    const QStringList& Texts() const { return texts_; }

  protected:
    void PaintTexts(QPainter& painter) override;

  private:
    void ShowMenu(CBitmapBtn* button, bool effects);
    static void SetButtonCaption(CBitmapBtn* button, const QString& caption);

    QStringList texts_;
    CBitmapBtn* effect_ = nullptr;
    CBitmapBtn* level_ = nullptr;
};

}  // namespace kestrava
