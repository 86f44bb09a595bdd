#pragma once
// The key combination dialog: one key, taken from the next key pressed anywhere, plus any of
// Ctrl, Shift, Alt and Windows, or "no modifier". Keys are captured while it is open, so only
// its buttons end it: 1 (OK) or 2 (Cancel, close).

#include <QStringList>

#include <array>
#include <optional>

#include "configurator/panels/ShortCutCore.h"
#include "configurator/skin/SkinnedWindow.h"

class QLineEdit;

namespace kestrava {

class KeyCaptureHook;
class StringTable;

class CDlgShortCut : public SkinnedWindow {
    Q_OBJECT
  public:
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;
    static constexpr int kFirstText = 600;
    static constexpr int kTextCount = 9;

    explicit CDlgShortCut(QWidget* owner);
    CDlgShortCut(const StringTable& table, QWidget* owner);
    ~CDlgShortCut() override;

    // Before the dialog is shown.
    void SetCombination(const KeyCombination& combination) { start_ = combination; }
    // What the user chose (the starting combination until the dialog is shown).
    KeyCombination Combination() const { return core_ ? core_->Combination() : start_; }

    QString FieldText() const;
    const KeyCaptureHook& Hook() const { return *hook_; }
    CBitmapBtn* OkButton() const { return ok_; }
    CBitmapBtn* CancelButton() const { return cancel_; }
    CBitmapBtn* CloseButton() const { return close_; }
    // 0 no modifier, 1..4 Ctrl, Shift, Alt, Windows.
    CBitmapBtn* OptionButton(int option) const { return options_.at(static_cast<std::size_t>(option)); }

  protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void PaintTexts(QPainter& painter) override;

  private:
    void Create(const StringTable& table);
    void Initialise();
    void ShowOptions();
    void ShowFieldText();

    QStringList texts_;
    KeyCombination start_;
    std::optional<ShortCutCore> core_;
    KeyCaptureHook* hook_ = nullptr;
    QLineEdit* field_ = nullptr;
    CBitmapBtn* ok_ = nullptr;
    CBitmapBtn* cancel_ = nullptr;
    CBitmapBtn* close_ = nullptr;
    std::array<CBitmapBtn*, ShortCutCore::kOptionCount> options_{};
};

}  // namespace kestrava
