/*
 * Keeps two buttons in step with the lighting choices of the current profile. A click opens the
 * matching menu, and the chosen id goes to OnMenuChoice(), which has StoreLightChoice() update the
 * working record and then refreshes the caption its result names. The two setters change captions
 * only and leave the record alone.
 */
#include "configurator/panels/CDlgLightCtrlPanel.h"

#include "configurator/panels/LightPanelCore.h"
#include "configurator/panels/MainPanelCore.h"
#include "configurator/skin/LanguageStrings.h"
#include "platform/text/StringTable.h"

namespace kestrava {
namespace {

constexpr int kEffectButton = 0;
constexpr int kLevelButton = 1;

}  // namespace

CDlgLightCtrlPanel::CDlgLightCtrlPanel(SettingsRecord& working, QWidget* parent)
    : CDlgLightCtrlPanel(ProgramStringTable(), working, parent) {}

CDlgLightCtrlPanel::CDlgLightCtrlPanel(const StringTable& table, SettingsRecord& working, QWidget* parent)
    : SettingsPanel(working, parent),
      texts_(table.Texts(kFirstLightText, kFirstLightText + kLightTextCount - 1)) {
    // The buttons are created in this callback, which has to run before the connects below use
    // them.
    LoadWindowSkin(QString::fromLatin1(kLightingSkin), [this] {
        effect_ = CreateSkinButton(kEffectButton);
        level_ = CreateSkinButton(kLevelButton);
    });
    connect(effect_, &CBitmapBtn::clicked, this, [this] { ShowMenu(effect_, true); });
    connect(level_, &CBitmapBtn::clicked, this, [this] { ShowMenu(level_, false); });
}

void CDlgLightCtrlPanel::PutSettingToControl() {
    SettingsPanel::PutSettingToControl();
    const ProfileBlock& profile = CurrentProfileOf(working_);
    SetEffectType(profile.LtEffectType);
    SetPulsation(profile.iLtPulsation);
}

void CDlgLightCtrlPanel::SetEffectType(int effect) {
    SetButtonCaption(effect_, EffectCaption(effect, texts_));
}

void CDlgLightCtrlPanel::SetPulsation(int pulsation) {
    SetButtonCaption(level_, LevelCaption(pulsation, texts_));
}

void CDlgLightCtrlPanel::OnMenuChoice(quint32 id) {
    ProfileBlock& profile = CurrentProfileOf(working_);
    // The caption is rebuilt from the stored value, not from the id, so it shows what the profile
    // now holds. None leaves both captions as they are.
    switch (StoreLightChoice(profile, id)) {
        case LightCaption::Effect:
            SetEffectType(profile.LtEffectType);
            break;
        case LightCaption::Level:
            SetPulsation(profile.iLtPulsation);
            break;
        case LightCaption::None:
            break;
    }
}

void CDlgLightCtrlPanel::ShowMenu(CBitmapBtn* button, bool effects) {
    // An id of 0 means that nothing was chosen, and the profile stays untouched.
    if (const quint32 id = ChooseFromMenu(button, effects ? EffectMenuItems(texts_) : LevelMenuItems(texts_)))
        OnMenuChoice(id);
}

void CDlgLightCtrlPanel::SetButtonCaption(CBitmapBtn* button, const QString& caption) {
    button->SetCaption(caption);
    // repaint() draws the new caption at once instead of waiting for the event loop.
    button->repaint();
}

void CDlgLightCtrlPanel::PaintTexts(QPainter& painter) {
    PaintCardTitles(painter, texts_.value(1101 - kFirstLightText), texts_.value(1102 - kFirstLightText));
}

}  // namespace kestrava
