#pragma once
// The monitor's hidden window: never shown, it holds the messenger endpoint other programs find
// by title, the tray icon, timer 2 and the keyboard link, and feeds every event to MonitorCore.

#include <QTimer>
#include <QWidget>

#include <memory>

#include "monitor/service/MonitorAdapters.h"
#include "monitor/service/MonitorCore.h"
#include "monitor/service/MonitorOptions.h"
#include "monitor/service/OstrumTray.h"
#include "platform/EndSignals.h"
#include "platform/Messenger.h"

namespace kestrava {
class HidBackend;
}

namespace kestrava::ostrum {

class HidKeyboardLink;
class MonitorBusService;
class SystemEvents;
class SystemShell;

class COstrumDlg final : public QWidget {
    Q_OBJECT
  public:
    explicit COstrumDlg(const MonitorOptions& options, QWidget* parent = nullptr);
    ~COstrumDlg() override;

    // The creation sequence: endpoint, settings, discovery, reader, notifications, tray, timer.
    void Create();
    // What the window does when it is destroyed: tray icon gone, configurator closed.
    void Destroy();

    MonitorCore& Core() { return *core_; }
    OstrumTray& Tray() { return *tray_; }
    QString EndpointTitle() const { return endpoint_.Title(); }

    // Tray item 2027 and a click on the tray icon.
    void OpenConfigurator();
    // Tray item 2026.
    void ExitFromTray();
    // WM_QUIT, SIGTERM, SIGINT: the window goes at once, so nothing posted after the quit is
    // handled, and the message loop ends.
    void Quit();

  public slots:
    void OnMessage(quint32 message, quint64 wParam, qint64 lParam);
    void OnDeviceArrival(const QString& interfaceName);
    void OnDeviceRemoval(const QString& interfaceName);
    void OnConsoleConnect();
    void OnConsoleDisconnect();
    void OnResume();

  private:
    std::unique_ptr<HidBackend> MakeBackend();
    TrayStrings LoadTrayStrings();
    void SetTitle(const QString& title);
    void KeyboardSwitchedProfile(int profile);  // reader thread
    void StartBusInterface();

    MonitorOptions options_;
    Endpoint endpoint_;
    MessengerPeers peers_;
    FileSettingsStore settings_;
    std::unique_ptr<OstrumTray> tray_;
    std::unique_ptr<SystemShell> shell_;
    std::unique_ptr<HidKeyboardLink> link_;
    std::unique_ptr<MonitorCore> core_;
    std::unique_ptr<SystemEvents> events_;
    std::unique_ptr<MonitorBusService> bus_;
    QTimer foregroundTimer_;  // timer 2
    EndSignals endSignals_;
    bool destroyed_ = false;
};

}  // namespace kestrava::ostrum
