#include "monitor/service/SystemAdapters.h"

#include "platform/DeviceNotifier.h"
#include "platform/ForegroundWatch.h"
#include "platform/SessionEvents.h"
#include "platform/Shell.h"

namespace kestrava::ostrum {

SystemShell::SystemShell() : m_watch(std::make_unique<ForegroundWatch>(SessionSignalsFromEnvironment())) {}
SystemShell::~SystemShell() = default;

std::string SystemShell::ForegroundProgramPath() { return m_watch->Current().path.toStdString(); }
void SystemShell::RemovePin(const std::string& shortcutName) { kestrava::RemovePin(QString::fromStdString(shortcutName)); }
void SystemShell::StartProgram(const QString& path) { kestrava::StartProgram(path); }

struct SystemEvents::Sources {
    DeviceNotifier devices;
    SessionEvents session;  // the system bus; DBUS_SYSTEM_BUS_ADDRESS may name another
};

SystemEvents::SystemEvents(HidBackend& backend, QObject* parent)
    : QObject(parent), m_sources(std::make_unique<Sources>()) {
    m_sources->devices.WatchHidraw();
    m_sources->devices.WatchVirtualKeyboard(backend);  // its plug and unplug reach the same handlers
    connect(&m_sources->devices, &DeviceNotifier::deviceArrived, this, &SystemEvents::deviceArrived);
    connect(&m_sources->devices, &DeviceNotifier::deviceRemoved, this, &SystemEvents::deviceRemoved);
    connect(&m_sources->session, &SessionEvents::consoleConnected, this, &SystemEvents::consoleConnected);
    connect(&m_sources->session, &SessionEvents::consoleDisconnected, this, &SystemEvents::consoleDisconnected);
    connect(&m_sources->session, &SessionEvents::resumed, this, &SystemEvents::resumed);
}

// The backend outlives us, so its watcher is stopped by the backend itself.
SystemEvents::~SystemEvents() = default;

}  // namespace kestrava::ostrum
