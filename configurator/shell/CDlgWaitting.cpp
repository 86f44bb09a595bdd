#include "configurator/shell/CDlgWaitting.h"

#include <QPainter>

#include "configurator/skin/KeyGuard.h"
#include "configurator/skin/SkinPicture.h"
#include "configurator/skin/WindowMessage.h"
#include "platform/base/DebugOut.h"
#include "configurator/skin/LanguageStrings.h"
#include "platform/text/StringTable.h"
#include "protocol/ProgramMessages.h"

namespace kestrava {

CDlgWaitting::CDlgWaitting(QWidget* parent) : SkinnedWindow(parent), keyGuard_(new KeyGuard(this)) {
    timer1_.setSingleShot(true);
    timer1_.setInterval(1000);
    connect(&timer1_, &QTimer::timeout, this, &CDlgWaitting::PostApplyRequest);
}

void CDlgWaitting::showEvent(QShowEvent* event) {
    // Every showing reloads its texts and skin.
    const StringTable table = ProgramStringTable();
    message_ = table.Text(1400);
    DebugOut("\n waitting dlg loadskins\n");
    LoadWindowSkin(QString::fromLatin1(kWaitSkin));
    setWindowTitle(QStringLiteral("Waiting"));
    timer1_.start();
    SkinnedWindow::showEvent(event);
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
