#include "monitor/service/SystemAdapters.h"

#include "platform/base/DebugOut.h"

// Interim: the platform's foreground, shell and event pieces are wired in here as they land.

namespace kestrava::ostrum {

std::string SystemShell::ForegroundProgramPath() { return {}; }
void SystemShell::RemovePin(const std::string&) {}
void SystemShell::StartProgram(const QString&) {}

struct SystemEvents::Sources {};

SystemEvents::SystemEvents(HidBackend&, QObject* parent) : QObject(parent), m_sources(std::make_unique<Sources>()) {}
SystemEvents::~SystemEvents() = default;

}  // namespace kestrava::ostrum
