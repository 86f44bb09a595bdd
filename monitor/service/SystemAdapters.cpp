/*
 * Puts the platform layer behind the monitor's ports. Foreground queries go through one watch kept
 * for the shell object's life, and its answer is converted to plain strings; Steam and link
 * look-ups are free functions that keep no state between calls. Device and session events are
 * passed on signal to signal, so their receivers need to know only SystemEvents.
 */
#include "monitor/service/SystemAdapters.h"

#include "platform/DeviceNotifier.h"
#include "platform/ForegroundWatch.h"
#include "platform/SessionEvents.h"
#include "platform/Shell.h"
#include "platform/base/SteamLibrary.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kestrava::ostrum {

// The session's environment is read once, here; later changes to it do not reach the watch.
SystemShell::SystemShell() : watch_(std::make_unique<ForegroundWatch>(SessionSignalsFromEnvironment())) {}
SystemShell::~SystemShell() = default;

ForegroundPaths PathsOf(const ForegroundProgramInfo& program) {
    // Filled by position: the first three fields are all strings, so a swapped order would still
    // compile.
    return {program.path.toStdString(), program.windowsPath.toStdString(), program.hostPath.toStdString(),
            program.steamAppId};
}

uint32_t SteamAppIdOfGameFile(const std::string& gameFile) {
    const char* home = std::getenv("HOME");
    // A std::string must not be built from null, so an unset HOME becomes an empty folder.
    const std::string homeFolder = home ? home : "";
    return kestrava::SteamAppIdOfGameFile(gameFile, SteamLibraries(SteamRootsOf(homeFolder), homeFolder));
}

std::string ResolvedLinks(const std::string& path) {
    std::error_code error;
    // canonical() fails on a path that does not exist; the error code keeps it from throwing.
    std::filesystem::path resolved = std::filesystem::canonical(path, error);
    return error ? path : resolved.string();
}

ForegroundPaths SystemShell::ForegroundProgramPaths() {
    return PathsOf(watch_->Current());
}
std::string SystemShell::ResolveLinks(const std::string& path) {
    return ResolvedLinks(path);
}
uint32_t SystemShell::SteamAppIdOf(const std::string& gameFile) {
    return SteamAppIdOfGameFile(gameFile);
}
void SystemShell::RemovePin(const std::string& shortcutName) {
    kestrava::RemovePin(QString::fromStdString(shortcutName));
}
void SystemShell::StartProgram(const QString& path) {
    // Without the qualifier this would call itself forever.
    kestrava::StartProgram(path);
}

struct SystemEvents::Sources {
    DeviceNotifier devices;
    SessionEvents session;  // the system bus; DBUS_SYSTEM_BUS_ADDRESS may name another
};

SystemEvents::SystemEvents(HidBackend& backend, QObject* parent)
    : QObject(parent), sources_(std::make_unique<Sources>()) {
    sources_->devices.WatchHidraw();
    sources_->devices.WatchBackend(
        backend);  // the virtual keyboard's plug and unplug reach the same handlers
    connect(&sources_->devices, &DeviceNotifier::deviceArrived, this, &SystemEvents::deviceArrived);
    connect(&sources_->devices, &DeviceNotifier::deviceRemoved, this, &SystemEvents::deviceRemoved);
    connect(&sources_->session, &SessionEvents::consoleConnected, this, &SystemEvents::consoleConnected);
    connect(&sources_->session, &SessionEvents::consoleDisconnected, this,
            &SystemEvents::consoleDisconnected);
    connect(&sources_->session, &SessionEvents::resumed, this, &SystemEvents::resumed);
}

// The backend outlives us, so its watcher is stopped by the backend itself.
SystemEvents::~SystemEvents() = default;

}  // namespace kestrava::ostrum
