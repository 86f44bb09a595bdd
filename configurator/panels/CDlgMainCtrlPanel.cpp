/*
 * Builds the keyboard page and turns a click on a key button into a stored key code. A click goes
 * through CanCustomise, then the chooser, then StoreKeyChoice, and the button's state is refreshed
 * if that last call returns true. Drawing and clicking each look up the current profile in the
 * working record afresh, so PutSettingToControl has no cached profile to update.
 */
#include "configurator/panels/CDlgMainCtrlPanel.h"

#include "configurator/panels/CDlgKeyAssi.h"
#include "configurator/panels/MainPanelCore.h"

namespace kestrava {

CDlgMainCtrlPanel::CDlgMainCtrlPanel(SettingsRecord& working, QWidget* parent)
    : SettingsPanel(working, parent) {
    LoadWindowSkin(QString::fromLatin1(kMainPanelSkin), [this] {
        for (int i = 0; i < kKeyMatrixSize; ++i)
            keys_[static_cast<std::size_t>(i)] = CreateSkinButton(kFirstKeyButton + i);
    });
    for (int i = 0; i < kKeyMatrixSize; ++i) {
        connect(KeyButton(i), &CBitmapBtn::clicked, this, [this, i] { OnKeyClicked(i); });
    }
}

CDlgMainCtrlPanel::KeyChoice CDlgMainCtrlPanel::RunKeyAssignDialog(QWidget* owner, int position,
                                                                   uint8_t currentCode) {
    CDlgKeyAssi dialog(owner);
    dialog.SetKeyPosition(position);
    dialog.SetCurrentCode(currentCode);
    const int result = dialog.exec();
    return {result, dialog.ChosenCode()};
}

void CDlgMainCtrlPanel::PutSettingToControl() {
    SettingsPanel::PutSettingToControl();
    for (int i = 0; i < kKeyMatrixSize; ++i) ShowKeyState(i);
}

void CDlgMainCtrlPanel::ShowKeyState(int position) {
    CBitmapBtn* button = KeyButton(position);
    button->SetChecked(KeyChanged(CurrentProfileOf(working_), position) ? 1 : 0);
    button->repaint();
}

void CDlgMainCtrlPanel::OnKeyClicked(int position) {
    if (!CanCustomise(CurrentProfileOf(working_))) return;
    const uint8_t current = CurrentProfileOf(working_).standardkey[position];
    const KeyChoice choice = chooser_(this, position, current);
    // While updates are off, the repaint in ShowKeyState draws nothing; switching them on again
    // schedules a paint of the panel with the new state.
    setUpdatesEnabled(false);
    if (StoreKeyChoice(working_, position, choice.result, choice.code)) ShowKeyState(position);
    setUpdatesEnabled(true);
}

}  // namespace kestrava
