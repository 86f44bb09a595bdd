#pragma once
// The monitor's ports over the platform's shell, foreground and event sources.

#include <QObject>
#include <QString>

#include <memory>

#include "monitor/service/MonitorPorts.h"
#include "platform/ForegroundProgram.h"

namespace kestrava {
class ForegroundWatch;
class HidBackend;
}  // namespace kestrava

namespace kestrava::ostrum {

class SystemShell final : public ForegroundSource, public Shell {
  public:
    SystemShell();
    ~SystemShell() override;
    // Tells when the compositor reports another window in front, between the timer's ticks.
    ForegroundWatch& Watch() { return *watch_; }
    ForegroundPaths ForegroundProgramPaths() override;
    std::string ResolveLinks(const std::string& path) override;
    uint32_t SteamAppIdOf(const std::string& gameFile) override;
    void RemovePin(const std::string& shortcutName) override;
    void StartProgram(const QString& path);

  private:
    std::unique_ptr<ForegroundWatch> watch_;
};

// The platform's view of a process as the paths the watcher compares.
ForegroundPaths PathsOf(const ForegroundProgramInfo& program);
std::string ResolvedLinks(const std::string& path);
// The app id of the Steam game a GameFile lies in, looked up in the user's Steam libraries.
uint32_t SteamAppIdOfGameFile(const std::string& gameFile);

// Device arrival and removal, console connect and disconnect, and resume from sleep, as signals
// on the window thread. A source the machine lacks (no udev, no D-Bus) stays silent.
class SystemEvents final : public QObject {
    Q_OBJECT
  public:
    explicit SystemEvents(HidBackend& backend, QObject* parent = nullptr);
    ~SystemEvents() override;

  signals:
    void deviceArrived(const QString& interfaceName);
    void deviceRemoved(const QString& interfaceName);
    void consoleConnected();
    void consoleDisconnected();
    void resumed();

  private:
    struct Sources;
    std::unique_ptr<Sources> sources_;
};

}  // namespace kestrava::ostrum
