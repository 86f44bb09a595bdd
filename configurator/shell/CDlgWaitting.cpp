#include "configurator/shell/CDlgWaitting.h"

#include <QPainter>
#include <QPolygonF>

#include "configurator/skin/KeyGuard.h"
#include "configurator/skin/LanguageStrings.h"
#include "configurator/skin/SkinPicture.h"
#include "configurator/skin/WindowMessage.h"
#include "platform/base/DebugOut.h"
#include "platform/text/StringTable.h"
#include "protocol/ProgramMessages.h"

namespace kestrava {
namespace {

// The progress track the skin draws into the dialog's background: twelve slanted segments.
const QRect kTrack(40, 130, 230, 8);
constexpr int kSegments = 12;
const QRect kProgressLine(5, 140, 300, 18);

}  // namespace

CDlgWaitting::CDlgWaitting(QWidget* parent) : SkinnedWindow(parent), keyGuard_(new KeyGuard(this)) {
    // It takes no input, so it never asks for the focus: some window managers (matchbox) hand
    // the focus back and forth between it and the window it blocks without end.
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    timer1_.setSingleShot(true);
    connect(&timer1_, &QTimer::timeout, this, &CDlgWaitting::PostApplyRequest);
}

int CDlgWaitting::exec() {
    // Every run reloads its texts and skin. The request belongs to the run, not to show or
    // paint events: window managers re-expose and re-show windows at will.
    const StringTable table = ProgramStringTable();
    message_ = table.Text(1400);
    progressFormat_ = table.Text(kProgressText);
    DebugOut("\n waitting dlg loadskins\n");
    LoadWindowSkin(QString::fromLatin1(kWaitSkin));
    setWindowTitle(QStringLiteral("Waiting"));
    progress_ = -1;
    posted_ = false;
    running_ = true;
    timer1_.start(kUnpaintedLimitMs);
    const int result = SkinnedWindow::exec();
    running_ = false;
    timer1_.stop();
    return result;
}

void CDlgWaitting::done(int result) {
    running_ = false;
    timer1_.stop();
    SkinnedWindow::done(result);
}

void CDlgWaitting::paintEvent(QPaintEvent* event) {
    SkinnedWindow::paintEvent(event);
    // The user sees the dialog before the files are saved and the monitor asked: the request
    // goes as soon as this paint has reached the screen.
    if (running_ && !posted_) timer1_.start(0);
}

void CDlgWaitting::PostApplyRequest() {
    if (!running_ || posted_) return;
    posted_ = true;
    DebugOut("\nwaitting dialog ontimer\n");
    if (parentWidget()) PostWindowMessage(parentWidget(), kWmApplyAllSetting, applyMode_, kStartApplying);
}

void CDlgWaitting::SetProgress(int percent) {
    if (percent < 0 || percent > 100 || percent == progress_) return;
    progress_ = percent;
    update();
}

QString CDlgWaitting::ProgressText() const {
    if (progress_ < 0) return {};
    return QString(progressFormat_).replace(QStringLiteral("%1"), QString::number(progress_));
}

int CDlgWaitting::LitSegments() const {
    return progress_ < 0 ? 0 : (progress_ * kSegments + 50) / 100;
}

void CDlgWaitting::PaintTexts(QPainter& painter) {
    painter.setFont(SkinFont(QStringLiteral("Arial"), 30, 600));
    painter.setPen(Qt::white);
    painter.drawText(QRect(5, 67, 300 - 5, 117 - 67), Qt::AlignCenter | Qt::TextWordWrap, message_);
    PaintProgress(painter);
}

void CDlgWaitting::PaintProgress(QPainter& painter) {
    if (progress_ < 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ColorFromRef(kThemeColorRef));
    const qreal step = kTrack.width() / qreal(kSegments);
    for (int i = 0; i < LitSegments(); ++i) {
        const QRectF segment(kTrack.left() + i * step + 1, kTrack.top(), step - 3, kTrack.height());
        painter.drawPolygon(QPolygonF({segment.topLeft() + QPointF(3, 0), segment.topRight() + QPointF(3, 0),
                                       segment.bottomRight(), segment.bottomLeft()}));
    }
    painter.restore();
    painter.setFont(SkinFont(QStringLiteral("Arial"), 14, 400));
    painter.setPen(Qt::white);
    painter.drawText(kProgressLine, Qt::AlignCenter, ProgressText());
}

}  // namespace kestrava
