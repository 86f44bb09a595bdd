#pragma once
// The macro keys page: one button per macro key M1..M6, captioned with what the key does in the
// current profile. A click opens the menu of everything the key can be given.

#include <QStringList>

#include <array>
#include <functional>

#include "configurator/panels/MacroKeyCore.h"
#include "configurator/panels/SettingsPanel.h"

namespace kestrava {

class CExMenu;
class StringTable;

class CDlgMacroCtrlPanel : public SettingsPanel, private MacroKeyPorts {
    Q_OBJECT
  public:
    static constexpr int kFirstText = 500;
    static constexpr int kTextCount = 27;
    static constexpr int kFirstMacroKeyButton = 4;  // "BUTTONPOS" key of M1

    // Shows the menu with its top-left corner at globalPos; the chosen command id, or 0.
    using MenuRunner = std::function<uint32_t(CExMenu& menu, const QPoint& globalPos)>;
    // Runs the key combination dialog from combination; true (with the choice) after OK.
    using CombinationAsker = std::function<bool(QWidget* owner, KeyCombination& combination)>;

    CDlgMacroCtrlPanel(SettingsRecord& working, const MacroLibrary& library, QWidget* parent);
    CDlgMacroCtrlPanel(const StringTable& table, SettingsRecord& working, const MacroLibrary& library,
                       QWidget* parent);

    void PutSettingToControl() override;
    CBitmapBtn* MacroKeyButton(int key) const { return buttons_.at(static_cast<std::size_t>(key)); }
    int MenuKeyIndex() const { return menuKeyIndex_; }
    // The entry whose menu was opened last in this process (zero before): the macro manager
    // preselects its macro.
    static const MacroKeyInfo& LastMenuEntry();

    void SetMenuRunner(MenuRunner runner) { menuRunner_ = std::move(runner); }
    void SetCombinationAsker(CombinationAsker asker) { combinationAsker_ = std::move(asker); }
    static bool RunShortCutDialog(QWidget* owner, KeyCombination& combination);

  signals:
    // Menu item "Macro Manager...": the receiver runs the macro manager modally (connect it
    // directly) and keeps or drops the library's changes.
    void MacroManagerRequested(QWidget* owner);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void PaintTexts(QPainter& painter) override;

  private:
    // MacroKeyPorts
    void OpenMacroManager() override;
    bool AskKeyCombination(KeyCombination& combination) override;

    void OnMacroKeyClicked(int key);
    ShortcutTexts CaptionTexts() const;

    QStringList texts_;
    const MacroLibrary& library_;
    std::array<CBitmapBtn*, kMacroKeyCount> buttons_{};
    int menuKeyIndex_ = 0;
    MenuRunner menuRunner_;
    CombinationAsker combinationAsker_ = RunShortCutDialog;
};

}  // namespace kestrava
