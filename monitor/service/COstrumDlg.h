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
#include "platform/Messenger.h"

namespace kestrava {
class HidBackend;
}

namespace kestrava::ostrum {

class HidKeyboardLink;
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

    MonitorCore& Core() { return *m_core; }
    OstrumTray& Tray() { return *m_tray; }
    QString EndpointTitle() const { return m_endpoint.Title(); }

    // Tray item 2027 and a click on the tray icon.
    void OpenConfigurator();
    // Tray item 2026.
    void ExitFromTray();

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

    MonitorOptions m_options;
    Endpoint m_endpoint;
    MessengerPeers m_peers;
    FileSettingsStore m_settings;
    std::unique_ptr<OstrumTray> m_tray;
    std::unique_ptr<SystemShell> m_shell;
    std::unique_ptr<HidKeyboardLink> m_link;
    std::unique_ptr<MonitorCore> m_core;
    std::unique_ptr<SystemEvents> m_events;
    QTimer m_foregroundTimer;  // timer 2
    bool m_destroyed = false;
};

}  // namespace kestrava::ostrum
