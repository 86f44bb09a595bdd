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
};

class OstrumTray final : public QObject, public TrayIcon {
    Q_OBJECT
public:
    explicit OstrumTray(const TrayStrings& strings, QObject* parent = nullptr);

    void Show() override;
    void Hide() override;
    void ShowMessage(const std::string& text) override;
    QString Tooltip() const { return m_icon.toolTip(); }
    QMenu& Menu() { return m_menu; }

    // The tray's mouse messages: a right click opens the menu; a click or a double click opens the
    // configurator, once per double click.
    void OnActivated(QSystemTrayIcon::ActivationReason reason);

signals:
    void openConfiguratorRequested();  // click, double click, item 2027
    void exitRequested();              // item 2026

private:
    QMenu m_menu;
    QSystemTrayIcon m_icon;
    bool m_missingReported = false;
    QElapsedTimer m_lastTrigger;
};

}  // namespace kestrava::ostrum
