#include "configurator/shell/CDlgWaitting.h"

#include <QPainter>

#include "configurator/skin/KeyGuard.h"
#include "configurator/skin/LanguageStrings.h"
#include "configurator/skin/SkinPicture.h"
#include "configurator/skin/WindowMessage.h"
#include "platform/base/DebugOut.h"
#include "platform/text/StringTable.h"
#include "protocol/ProgramMessages.h"

namespace kestrava {

CDlgWaitting::CDlgWaitting(QWidget* parent) : SkinnedWindow(parent), keyGuard_(new KeyGuard(this)) {
    // It takes no input, so it never asks for the focus: some window managers (matchbox) hand
    // the focus back and forth between it and the window it blocks without end.
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    timer1_.setSingleShot(true);
    timer1_.setInterval(1000);
    connect(&timer1_, &QTimer::timeout, this, &CDlgWaitting::PostApplyRequest);
}

int CDlgWaitting::exec() {
    // Every run reloads its texts and skin. The timer belongs to the run, not to show events:
    // window managers re-expose and re-show windows at will.
    const StringTable table = ProgramStringTable();
    message_ = table.Text(1400);
    DebugOut("\n waitting dlg loadskins\n");
    LoadWindowSkin(QString::fromLatin1(kWaitSkin));
    setWindowTitle(QStringLiteral("Waiting"));
    timer1_.start();
    const int result = SkinnedWindow::exec();
    timer1_.stop();
    return result;
}

void CDlgWaitting::done(int result) {
    timer1_.stop();
    SkinnedWindow::done(result);
}

void CDlgWaitting::PostApplyRequest() {
    DebugOut("\nwaitting dialog ontimer\n");
    if (parentWidget()) PostWindowMessage(parentWidget(), kWmApplyAllSetting, applyMode_, kStartApplying);
}

void CDlgWaitting::PaintTexts(QPainter& painter) {
    painter.setFont(SkinFont(QStringLiteral("Arial"), 30, 600));
    painter.setPen(Qt::white);
    painter.drawText(QRect(5, 67, 300 - 5, 117 - 67), Qt::AlignCenter | Qt::TextWordWrap, message_);
}

}  // namespace kestrava
