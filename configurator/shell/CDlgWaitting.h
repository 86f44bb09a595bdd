#pragma once
// The modal "please wait" window of an apply. Running it is what starts the apply: once it has
// been painted it posts the apply request, with its mode, to its parent window, once per run.
// While the monitor writes, it shows how far it has come. Only the parent ends it, when the
// monitor has finished or when there is no monitor.

#include <QString>
#include <QTimer>

#include "configurator/skin/SkinnedWindow.h"

namespace kestrava {

class KeyGuard;

class CDlgWaitting : public SkinnedWindow {
    Q_OBJECT
  public:
    // A window manager may never map or expose it: the request then goes after this.
    static constexpr int kUnpaintedLimitMs = 250;
    static constexpr int kProgressText = 1850;

    explicit CDlgWaitting(QWidget* parent);

    void SetApplyMode(int mode) { applyMode_ = mode; }
    int ApplyMode() const { return applyMode_; }
    QString Message() const { return message_; }

    // How much of the apply the monitor has written, 0-100; each run starts with none shown.
    void SetProgress(int percent);
    int Progress() const { return progress_; }
    // The progress line as shown; empty while there is no progress to show.
    QString ProgressText() const;
    // The segments of the skin's progress track that are lit.
    int LitSegments() const;

    int exec() override;
    void done(int result) override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void PaintTexts(QPainter& painter) override;

  private:
    void PostApplyRequest();
    void PaintProgress(QPainter& painter);

    int applyMode_ = 0;
    QString message_;
    QString progressFormat_;
    int progress_ = -1;
    bool running_ = false;
    bool posted_ = false;
    QTimer timer1_;
    KeyGuard* keyGuard_;
};

}  // namespace kestrava
