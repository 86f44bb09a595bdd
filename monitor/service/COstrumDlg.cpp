#include "monitor/service/COstrumDlg.h"

#include <QCoreApplication>
#include <QThread>

#include "monitor/service/HidKeyboardLink.h"
#include "monitor/service/MonitorMessages.h"
#include "monitor/service/SystemAdapters.h"
#include "platform/ForegroundWatch.h"
#include "platform/base/DebugOut.h"
#include "platform/hid/HidBackendFactory.h"
#include "platform/text/StringTable.h"
#include "protocol/ProgramMessages.h"

namespace kestrava::ostrum {

COstrumDlg::COstrumDlg(const MonitorOptions& options, QWidget* parent)
    : QWidget(parent), m_options(options), m_tray(std::make_unique<OstrumTray>(LoadTrayStrings())),
      m_shell(std::make_unique<SystemShell>()) {
    setAttribute(Qt::WA_DontShowOnScreen);
    m_link = std::make_unique<HidKeyboardLink>(MakeBackend(), [this](int profile) { KeyboardSwitchedProfile(profile); });
    m_core = std::make_unique<MonitorCore>(MonitorPorts{*m_link, m_peers, m_settings, *m_tray, *m_shell, *m_shell,
                                                        [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }});
    connect(&m_endpoint, &Endpoint::messageReceived, this, &COstrumDlg::OnMessage);
    connect(m_tray.get(), &OstrumTray::openConfiguratorRequested, this, &COstrumDlg::OpenConfigurator);
    connect(m_tray.get(), &OstrumTray::exitRequested, this, &COstrumDlg::ExitFromTray);
    m_foregroundTimer.setInterval(kForegroundTimerMs);
    connect(&m_foregroundTimer, &QTimer::timeout, this, [this] { m_core->ForegroundWatcher(); });
    // The tick stays for X11, which announces nothing; compositors that report focus changes act at once.
    connect(&m_shell->Watch(), &ForegroundWatch::changed, this, [this] {
        if (m_foregroundTimer.isActive()) m_core->ForegroundWatcher();
    });
}

COstrumDlg::~COstrumDlg() {
    Destroy();
    m_events.reset();
    m_link.reset();  // joins the reader before anything it reaches goes away
}

std::unique_ptr<HidBackend> COstrumDlg::MakeBackend() {
    const bool virtualKeyboard = m_options.device == MonitorOptions::Device::Virtual;
    return CreateHidBackend(virtualKeyboard ? HidDeviceKind::Virtual : HidDeviceKind::Hardware,
                            m_options.socketPath.toStdString());
}

TrayStrings COstrumDlg::LoadTrayStrings() {
    const StringTable table = StringTable::ForProgram();  // a missing file gives empty texts
    return TrayStrings{table.Text(kStringOpen), table.Text(kStringExit), table.Text(kStringTooltip)};
}

void COstrumDlg::SetTitle(const QString& title) {
    setWindowTitle(title);
    if (!m_endpoint.Open(title)) DebugOut("Messenger endpoint " + title.toStdString() + " could not be opened\n");
}

void COstrumDlg::Create() {
    SetTitle(kMonitorFirstTitle);
    m_core->ReportSettingsFolder();
    m_core->DiscoverAtStart();
    m_events = std::make_unique<SystemEvents>(m_link->Backend());
    connect(m_events.get(), &SystemEvents::deviceArrived, this, &COstrumDlg::OnDeviceArrival);
    connect(m_events.get(), &SystemEvents::deviceRemoved, this, &COstrumDlg::OnDeviceRemoval);
    connect(m_events.get(), &SystemEvents::consoleConnected, this, &COstrumDlg::OnConsoleConnect);
    connect(m_events.get(), &SystemEvents::consoleDisconnected, this, &COstrumDlg::OnConsoleDisconnect);
    connect(m_events.get(), &SystemEvents::resumed, this, &COstrumDlg::OnResume);
    m_core->FinishStart();
    SetTitle(kMonitorTitle);
    m_foregroundTimer.start();
}

void COstrumDlg::Destroy() {
    if (m_destroyed) return;
    m_destroyed = true;
    m_foregroundTimer.stop();
    m_core->OnDestroy();
    m_endpoint.Close();
}

void COstrumDlg::KeyboardSwitchedProfile(int profile) {
    // Settings belong to the window thread: the change is stored, saved and announced there.
    QMetaObject::invokeMethod(this, [this, profile] { m_core->OnKeyboardProfileSwitch(profile); },
                              Qt::QueuedConnection);
}

void COstrumDlg::OnMessage(quint32 message, quint64 wParam, qint64 lParam) {
    if (message == kWmQuit) {
        QCoreApplication::exit(0);  // ends the message loop, as WM_QUIT does
        return;
    }
    m_core->HandleMessage(message, static_cast<int64_t>(wParam), lParam);
}

void COstrumDlg::OpenConfigurator() {
    if (m_peers.Exists(kConfiguratorTitle)) return;  // a running configurator is not brought forward
    m_shell->StartProgram(QCoreApplication::applicationDirPath() + "/" + kConfiguratorProgram);
}

void COstrumDlg::ExitFromTray() {
    m_core->ExitFromTray();
    QCoreApplication::exit(0);
}

void COstrumDlg::OnDeviceArrival(const QString& interfaceName) { m_core->OnDeviceArrival(interfaceName.toStdString()); }
void COstrumDlg::OnDeviceRemoval(const QString& interfaceName) { m_core->OnDeviceRemoval(interfaceName.toStdString()); }
void COstrumDlg::OnConsoleConnect() { m_core->OnConsoleConnect(); }
void COstrumDlg::OnConsoleDisconnect() { m_core->OnConsoleDisconnect(); }
void COstrumDlg::OnResume() { m_core->OnResume(); }

}  // namespace kestrava::ostrum
