#pragma once
// The tray icon of the monitor with its two-item menu. Without a tray host the icon simply does
// not appear; the monitor works on.

#include <QElapsedTimer>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include "monitor/service/MonitorPorts.h"

namespace kestrava::ostrum {

struct TrayStrings {
    QString open;     // 1300, item 2027
    QString exit;     // 1301, item 2026
    QString tooltip;  // 1302
    QString notUpdated;  // 1750, an apply that did not reach the keyboard
};

class OstrumTray final : public QObject, public TrayIcon {
    Q_OBJECT
  public:
    explicit OstrumTray(const TrayStrings& strings, QObject* parent = nullptr);

    void Show() override;
    void Hide() override;
    void ShowNotUpdated() override;
    QString Tooltip() const { return icon_.toolTip(); }
    QMenu& Menu() { return menu_; }

    // The tray's mouse messages: a right click opens the menu; a click or a double click opens the
    // configurator, once per double click.
    void OnActivated(QSystemTrayIcon::ActivationReason reason);

  signals:
    void openConfiguratorRequested();  // click, double click, item 2027
    void exitRequested();              // item 2026

  private:
    QMenu menu_;
    QSystemTrayIcon icon_;
    QString notUpdated_;
    bool missingReported_ = false;
    QElapsedTimer lastTrigger_;
};

}  // namespace kestrava::ostrum
