#pragma once
// The modal "please wait" window of an apply. Running it is what starts the apply: one second
// after exec() it posts the apply request, with its mode, to its parent window, once per run.
// Only the parent ends it, when the monitor has finished or when there is no monitor.

#include <QString>
#include <QTimer>

#include "configurator/skin/SkinnedWindow.h"

namespace kestrava {

class KeyGuard;

class CDlgWaitting : public SkinnedWindow {
    Q_OBJECT
  public:
    explicit CDlgWaitting(QWidget* parent);

    void SetApplyMode(int mode) { applyMode_ = mode; }
    int ApplyMode() const { return applyMode_; }
    QString Message() const { return message_; }

    int exec() override;
    void done(int result) override;

  protected:
    void PaintTexts(QPainter& painter) override;

  private:
    void PostApplyRequest();

    int applyMode_ = 0;
    QString message_;
    QTimer timer1_;
    KeyGuard* keyGuard_;
};

}  // namespace kestrava
