#pragma once
// The tray icon of the monitor with its two-item menu. Without a tray host the icon simply does
// not appear; the monitor works on, and tells its messages as desktop notifications.

#include <QElapsedTimer>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>

#include "monitor/service/MonitorPorts.h"
#include "platform/text/StringTable.h"

namespace kestrava::ostrum {

struct TrayStrings {
    QString open;     // 1300, item 2027
    QString exit;     // 1301, item 2026
    QString tooltip;  // 1302
    StringTable messages;  // the texts of the messages
};

// Sends a desktop notification; false when it could not be sent.
using NotifyFunction = std::function<bool(const QString& summary, const QString& body)>;

class OstrumTray final : public QObject, public TrayIcon {
    Q_OBJECT
  public:
    explicit OstrumTray(const TrayStrings& strings, NotifyFunction notify = {}, QObject* parent = nullptr);

    void Show() override;
    void Hide() override;
    void ShowMessage(const TrayMessage& message) override;
    QString Tooltip() const { return icon_.toolTip(); }
    QMenu& Menu() { return menu_; }

    // The tray's mouse messages: a right click opens the menu; a click or a double click opens the
    // configurator, once per double click.
    void OnActivated(QSystemTrayIcon::ActivationReason reason);

  signals:
    void openConfiguratorRequested();  // click, double click, item 2027
    void exitRequested();              // item 2026

  private:
    QString summary_;
    StringTable messages_;
    NotifyFunction notify_;
    QMenu menu_;
    QSystemTrayIcon icon_;
    bool missingReported_ = false;
    QElapsedTimer lastTrigger_;
};

}  // namespace kestrava::ostrum
