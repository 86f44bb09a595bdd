#pragma once
// The skinned yes/no confirmation box. The mode chooses the texts: 0 before a reset, 1, 3, 4 and 5
// for the macro manager (2 has no caller).

#include <QStringList>

#include "configurator/skin/SkinnedWindow.h"

namespace kestrava {

class CBitmapBtn;
class StringTable;

class CDlgWarning : public SkinnedWindow {
    Q_OBJECT
  public:
    explicit CDlgWarning(int mode, QWidget* parent = nullptr);
    CDlgWarning(int mode, const StringTable& table, QWidget* parent = nullptr);

    int Mode() const { return mode_; }
    QString Title() const { return texts_.value(0); }
    QString MessageText() const;
    CBitmapBtn* ConfirmButton() const { return confirm_; }
    CBitmapBtn* CancelButton() const { return cancel_; }
    CBitmapBtn* CloseButton() const { return close_; }

    // The numbers of the texts a mode loads, in list order; empty for an unknown mode.
    static QList<int> TextNumbers(int mode);

  protected:
    void PaintTexts(QPainter& painter) override;

  private:
    void Create(const StringTable& table);

    int mode_;
    QStringList texts_;
    CBitmapBtn* confirm_ = nullptr;
    CBitmapBtn* cancel_ = nullptr;
    CBitmapBtn* close_ = nullptr;
};

}  // namespace kestrava
