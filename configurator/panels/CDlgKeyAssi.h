#pragma once
// The key assignment dialog: shows what a key sends now and takes its new meaning from the next
// key pressed anywhere. Keys are captured while it is open, so Escape, Enter and Alt+F4 are
// shown as keys instead of closing it. Ends with 1 (OK), 2 (Cancel) or -1 (close button).

#include <QStringList>

#include <cstdint>
#include <optional>

#include "configurator/panels/KeyAssignCore.h"
#include "configurator/skin/SkinnedWindow.h"

class QLineEdit;

namespace kestrava {

class KeyCaptureHook;
class StringTable;

class CDlgKeyAssi : public SkinnedWindow {
    Q_OBJECT
  public:
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;
    static constexpr int kClosed = -1;
    static constexpr int kFirstText = 400;
    static constexpr int kTextCount = 7;

    explicit CDlgKeyAssi(QWidget* owner);
    CDlgKeyAssi(const StringTable& table, QWidget* owner);
    ~CDlgKeyAssi() override;

    // Before the dialog is shown.
    void SetKeyPosition(int position) { position_ = position; }
    void SetCurrentCode(uint8_t code) { currentCode_ = code; }

    uint8_t ChosenCode() const { return core_ ? core_->ChosenCode() : 0; }
    QString FieldText() const;
    QString CurrentKeyName() const;
    const KeyCaptureHook& Hook() const { return *hook_; }

    CBitmapBtn* OkButton() const { return ok_; }
    CBitmapBtn* CancelButton() const { return cancel_; }
    CBitmapBtn* DefaultButton() const { return default_; }
    CBitmapBtn* CloseButton() const { return close_; }

  protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void PaintTexts(QPainter& painter) override;

  private:
    void Create(const StringTable& table);
    void Initialise();
    void ShowFieldText();

    QStringList texts_;
    int position_ = 0;
    uint8_t currentCode_ = 0;
    std::optional<KeyAssignCore> core_;
    KeyCaptureHook* hook_ = nullptr;
    QLineEdit* field_ = nullptr;
    CBitmapBtn* ok_ = nullptr;
    CBitmapBtn* cancel_ = nullptr;
    CBitmapBtn* default_ = nullptr;
    CBitmapBtn* close_ = nullptr;
};

}  // namespace kestrava
