#pragma once
// The keyboard page: one button per key of the picture, shown pressed where the current profile
// sends something other than the key's built-in code. A click opens the key assignment dialog.

#include <array>
#include <cstdint>
#include <functional>

#include "configurator/panels/SettingsPanel.h"

namespace kestrava {

class CDlgMainCtrlPanel : public SettingsPanel {
    Q_OBJECT
  public:
    static constexpr int kFirstKeyButton = 40;  // "BUTTONPOS" key of position 0

    struct KeyChoice {
        int result = 0;  // the key assignment dialog's result
        uint8_t code = 0;
    };
    // Asks the user for position's new code; the default runs the key assignment dialog.
    using KeyChooser = std::function<KeyChoice(QWidget* owner, int position, uint8_t currentCode)>;

    CDlgMainCtrlPanel(SettingsRecord& working, QWidget* parent);

    void PutSettingToControl() override;
    void SetKeyChooser(KeyChooser chooser) { chooser_ = std::move(chooser); }
    CBitmapBtn* KeyButton(int position) const { return keys_.at(static_cast<std::size_t>(position)); }

    static KeyChoice RunKeyAssignDialog(QWidget* owner, int position, uint8_t currentCode);

  private:
    void OnKeyClicked(int position);
    void ShowKeyState(int position);

    std::array<CBitmapBtn*, kKeyMatrixSize> keys_;
    KeyChooser chooser_ = RunKeyAssignDialog;
};

}  // namespace kestrava
