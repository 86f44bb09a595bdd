/*
 * Wires the monitor's parts together on the window thread and passes what happens to MonitorCore.
 * The constructor builds the parts and connects the signals, Create brings them into service in a
 * fixed order, and Destroy takes them out again. Messages, device and session events, timer ticks,
 * tray choices and bus requests arrive here and mostly become one call on the core. The keyboard's
 * own profile switches come from the reader thread and are queued over to this one. destroyed_
 * marks the end of service, so work still queued at that point can be dropped.
 */
#include "monitor/service/COstrumDlg.h"

#include <QCoreApplication>
#include <QThread>

#include "monitor/service/HidKeyboardLink.h"
#include "monitor/service/MonitorBusService.h"
#include "monitor/service/MonitorMessages.h"
#include "monitor/service/SystemAdapters.h"
#include "platform/DesktopNotifier.h"
#include "platform/ForegroundWatch.h"
#include "platform/base/DebugOut.h"
#include "platform/base/ProgramFolder.h"
#include "platform/hid/HidBackendFactory.h"
#include "platform/text/StringTable.h"
#include "protocol/ProgramMessages.h"

namespace kestrava::ostrum {

COstrumDlg::COstrumDlg(const MonitorOptions& options, QWidget* parent)
    : QWidget(parent),
      options_(options),
      tray_(std::make_unique<OstrumTray>(LoadTrayStrings(),
                                         [](const QString& summary, const QString& body) {
                                             // The bus only when there is something to tell.
                                             return DesktopNotifier().Notify(QStringLiteral("Kestrava"), summary,
                                                                             body);
                                         })),
      shell_(std::make_unique<SystemShell>()) {
    setAttribute(Qt::WA_DontShowOnScreen);
    link_ = std::make_unique<HidKeyboardLink>(MakeBackend(),
                                              [this](int profile) { KeyboardSwitchedProfile(profile); });
    // The core gets references to these members, so link_, tray_ and shell_ must exist before this
    // line. shell_ fills two of the ports.
    core_ = std::make_unique<MonitorCore>(
        MonitorPorts{*link_, peers_, settings_, *tray_, *shell_, *shell_,
                     [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }});
    connect(&endpoint_, &Endpoint::messageReceived, this, &COstrumDlg::OnMessage);
    connect(tray_.get(), &OstrumTray::openConfiguratorRequested, this, &COstrumDlg::OpenConfigurator);
    connect(tray_.get(), &OstrumTray::exitRequested, this, &COstrumDlg::ExitFromTray);
    connect(&endSignals_, &EndSignals::ended, this, &COstrumDlg::Quit);
    foregroundTimer_.setInterval(kForegroundTimerMs);
    connect(&foregroundTimer_, &QTimer::timeout, this, [this] { core_->ForegroundWatcher(); });
    // The tick stays for X11, which announces nothing; compositors that report focus changes act at once.
    connect(&shell_->Watch(), &ForegroundWatch::changed, this, [this] {
        // The timer runs only between Create and Destroy, so its state also tells whether focus
        // changes should be acted on.
        if (foregroundTimer_.isActive()) core_->ForegroundWatcher();
    });
}

COstrumDlg::~COstrumDlg() {
    Destroy();
    // Goes before link_, because it was built over the backend that link_ owns.
    events_.reset();
    link_.reset();  // joins the reader before anything it reaches goes away
}

std::unique_ptr<HidBackend> COstrumDlg::MakeBackend() {
    const bool virtualKeyboard = options_.device == MonitorOptions::Device::Virtual;
    return CreateHidBackend(virtualKeyboard ? HidDeviceKind::Virtual : HidDeviceKind::Hardware,
                            options_.socketPath.toStdString());
}

TrayStrings COstrumDlg::LoadTrayStrings() {
    const StringTable table = StringTable::ForProgram();  // a missing file gives empty texts
    return TrayStrings{table.Text(kStringOpen), table.Text(kStringExit), table.Text(kStringTooltip), table};
}

void COstrumDlg::SetTitle(const QString& title) {
    setWindowTitle(title);
    // The window title doubles as the endpoint's name. A failed Open is only written to the debug
    // output, and the monitor carries on without the endpoint.
    if (!endpoint_.Open(title))
        DebugOut("Messenger endpoint " + title.toStdString() + " could not be opened\n");
}

// The order matters: the first title is up while the keyboard is being discovered, and
// kMonitorTitle replaces it only after FinishStart, so a program looking for that title finds a
// monitor that has started.
void COstrumDlg::Create() {
    SetTitle(kMonitorFirstTitle);
    core_->ReportSettingsFolder();
    core_->DiscoverAtStart();
    // Needs the link's backend. Its signals are connected only after the discovery above, so they
    // cannot interrupt it.
    events_ = std::make_unique<SystemEvents>(link_->Backend());
    connect(events_.get(), &SystemEvents::deviceArrived, this, &COstrumDlg::OnDeviceArrival);
    connect(events_.get(), &SystemEvents::deviceRemoved, this, &COstrumDlg::OnDeviceRemoval);
    connect(events_.get(), &SystemEvents::consoleConnected, this, &COstrumDlg::OnConsoleConnect);
    connect(events_.get(), &SystemEvents::consoleDisconnected, this, &COstrumDlg::OnConsoleDisconnect);
    connect(events_.get(), &SystemEvents::resumed, this, &COstrumDlg::OnResume);
    core_->FinishStart();
    SetTitle(kMonitorTitle);
    foregroundTimer_.start();
    // In the loop, with the title up: an apply left by an earlier monitor takes seconds.
    QTimer::singleShot(0, this, [this] {
        // A quit may be handled before this queued call gets its turn.
        if (!destroyed_) core_->FinishPendingApply();
    });
    StartBusInterface();
}

void COstrumDlg::StartBusInterface() {
    // A snapshot for the bus object to start from; later changes reach it through the observer set
    // below.
    const BusState state{static_cast<uint>(core_->Settings().CurrentProfile), core_->KeyboardConnected(),
                         ToStringList(core_->Names()), false};
    const BusRequests requests{
        [this](int profile) { core_->SelectProfileFromApi(profile); },
        [this] { return core_->ApplyFromApi(); },
        // Started even when one is open: a second configurator brings the first to the front.
        [this] { shell_->StartProgram(QString::fromStdString(ProgramFolder()) + kConfiguratorProgram); }};
    bus_ = std::make_unique<MonitorBusService>();
    if (bus_->Start(state, requests))
        core_->SetObserver(bus_.get());
    else
        bus_.reset();
}

// May be called more than once: Quit, COstrumApp::Run and the destructor all come here, and only
// the first call does the work.
void COstrumDlg::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    foregroundTimer_.stop();
    // The core must let go of the observer before bus_ is freed, or its next report would go to a
    // deleted object.
    core_->SetObserver(nullptr);
    bus_.reset();
    core_->OnDestroy();
    endpoint_.Close();
}

// Runs on the reader thread and touches no member there: destroyed_ is read inside the queued
// call, on the window thread, so it needs no lock.
void COstrumDlg::KeyboardSwitchedProfile(int profile) {
    // Settings belong to the window thread: the change is stored, saved and announced there.
    QMetaObject::invokeMethod(
        this,
        [this, profile] {
            if (!destroyed_) core_->OnKeyboardProfileSwitch(profile);
        },
        Qt::QueuedConnection);
}

void COstrumDlg::OnMessage(quint32 message, quint64 wParam, qint64 lParam) {
    if (destroyed_) return;
    // The quit message ends here and is not passed to the core.
    if (message == kWmQuit) {
        Quit();
        return;
    }
    // The cast gives back the sign lost in posting: a wParam of -1 travels as 2^64 - 1 and is -1
    // again here.
    core_->HandleMessage(message, static_cast<int64_t>(wParam), lParam);
}

void COstrumDlg::Quit() {
    // Closing the endpoint drops what it had taken in behind the quit; the loop ending alone
    // would still deliver the rest of the batch.
    Destroy();
    // Makes exec() in COstrumApp::Run return 0, which becomes the program's exit status.
    QCoreApplication::exit(0);
}

void COstrumDlg::OpenConfigurator() {
    if (peers_.Exists(kConfiguratorTitle)) return;  // a running configurator is not brought forward
    shell_->StartProgram(QString::fromStdString(ProgramFolder()) + kConfiguratorProgram);
}

void COstrumDlg::ExitFromTray() {
    // The core hears of the exit first, while the endpoint and the observer are still in place;
    // Quit takes both away.
    core_->ExitFromTray();
    Quit();
}

void COstrumDlg::OnDeviceArrival(const QString& interfaceName) {
    core_->OnDeviceArrival(interfaceName.toStdString());
}
void COstrumDlg::OnDeviceRemoval(const QString& interfaceName) {
    core_->OnDeviceRemoval(interfaceName.toStdString());
}
void COstrumDlg::OnConsoleConnect() {
    core_->OnConsoleConnect();
}
void COstrumDlg::OnConsoleDisconnect() {
    core_->OnConsoleDisconnect();
}
void COstrumDlg::OnResume() {
    core_->OnResume();
}

}  // namespace kestrava::ostrum
