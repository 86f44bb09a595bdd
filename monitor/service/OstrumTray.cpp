#include "monitor/service/OstrumTray.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyleHints>

#include "monitor/service/MonitorMessages.h"
#include "monitor/service/TrayText.h"
#include "platform/base/DebugOut.h"
#include "platform/base/ProgramFolder.h"

namespace kestrava::ostrum {
namespace {

// The product's icon beside the program; a "K" on the theme colour when it is missing.
QIcon MonitorIcon() {
    const QString file = QString::fromStdString(ProgramFolder()) + QStringLiteral("kestrava.png");
    if (QPixmap picture(file); !picture.isNull()) return QIcon(picture);
    QPixmap pixmap(32, 32);
    pixmap.fill(QColor(0xB2, 0x51, 0x0A));
    QPainter painter(&pixmap);
    painter.setPen(Qt::white);
    QFont font("Arial");
    font.setBold(true);
    font.setPixelSize(24);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, "K");
    return QIcon(pixmap);
}

}  // namespace

OstrumTray::OstrumTray(const TrayStrings& strings, QObject* parent)
    : QObject(parent), notUpdated_(strings.notUpdated) {
    QAction* open = menu_.addAction(strings.open);
    open->setData(kTrayOpenCommand);
    QAction* exit = menu_.addAction(strings.exit);
    exit->setData(kTrayExitCommand);
    connect(open, &QAction::triggered, this, &OstrumTray::openConfiguratorRequested);
    connect(exit, &QAction::triggered, this, &OstrumTray::exitRequested);

    icon_.setIcon(MonitorIcon());
    icon_.setToolTip(CutTooltip(strings.tooltip));
    icon_.setContextMenu(&menu_);
    connect(&icon_, &QSystemTrayIcon::activated, this, &OstrumTray::OnActivated);
}

void OstrumTray::Show() {
    if (!QSystemTrayIcon::isSystemTrayAvailable() && !missingReported_) {
        DebugOut("No system tray: the monitor runs without its icon\n");
        missingReported_ = true;
    }
    // A headless monitor never gets a tray; elsewhere the icon appears once a tray host starts.
    if (QGuiApplication::platformName() != "offscreen") icon_.show();
}

void OstrumTray::Hide() {
    icon_.hide();
}

void OstrumTray::ShowNotUpdated() {
    DebugOut("Tray message: " + notUpdated_.toStdString() + "\n");
    if (icon_.isVisible()) icon_.showMessage(QStringLiteral("Kestrava"), notUpdated_);
}

void OstrumTray::OnActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Context) {
        DebugOut("Mouse down\n");  // the menu itself is shown by the tray
    } else if (reason == QSystemTrayIcon::Trigger) {
        // StatusNotifierItem trays only ever report a click as Trigger.
        lastTrigger_.start();
        emit openConfiguratorRequested();
    } else if (reason == QSystemTrayIcon::DoubleClick) {
        // Icon trays report the first click of a double click as Trigger: it has opened already.
        const bool followsTrigger =
            lastTrigger_.isValid() &&
            lastTrigger_.elapsed() <= QGuiApplication::styleHints()->mouseDoubleClickInterval();
        if (!followsTrigger) emit openConfiguratorRequested();
    }
}

}  // namespace kestrava::ostrum
