#pragma once
// The monitor's small session-bus service that the desktop's own script (a KWin script, a GNOME
// Shell extension) calls with the process id of each window that comes to the front.

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>

#include <functional>

#include "platform/linux/FocusSource.h"

namespace kestrava {

inline constexpr char kFocusServiceName[] = "org.kestrava.Ostrum";
inline constexpr char kFocusServicePath[] = "/Foreground";
inline constexpr char kFocusServiceInterface[] = "org.kestrava.Foreground";
inline constexpr char kKWinService[] = "org.kde.KWin";
inline constexpr char kGnomeShellService[] = "org.gnome.Shell";
inline constexpr char kGnomeExtensionUuid[] = "kestrava-foreground@kestrava.org";

class FocusService : public FocusSource {
    Q_OBJECT
  public:
    // Only calls from the owner of desktopService count: no other program can pick the profile.
    FocusService(QDBusConnection bus, const QString& desktopService, QObject* parent = nullptr);
    ~FocusService() override;

    bool Registered() const { return registered_; }

  protected:
    QDBusConnection bus_;
    QString desktopService_;
    QDBusServiceWatcher desktopWatcher_;

  private:
    class Endpoint;
    bool Activated(const QDBusMessage& call);

    Endpoint* endpoint_;
    bool registered_ = false;
};

// The same service, with KWin told to run the script that calls it; unloaded again on destruction.
class KWinFocus final : public FocusService {
    Q_OBJECT
  public:
    KWinFocus(QDBusConnection bus, const QString& scriptFolder, QObject* parent = nullptr);
    ~KWinFocus() override;

    bool ScriptLoaded() const { return loaded_; }

  private:
    void LoadScript();
    void ScriptLoadAnswered(const QDBusMessage& id);
    void WhenAnswered(const QDBusMessage& call, int attempt, std::function<void(const QDBusMessage&)> then);

    QString scriptPath_;
    bool loaded_ = false;
    int attempt_ = 0;
};

}  // namespace kestrava
