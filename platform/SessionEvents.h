#pragma once
// Console-session changes and resume from sleep, from the login manager (systemd-logind).

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QDBusPendingCallWatcher;

namespace kestrava {

class SessionEvents : public QObject {
    Q_OBJECT
  public:
    // Watches the system bus; without one it writes a debug line and never signals.
    explicit SessionEvents(QObject* parent = nullptr);
    // Watches the given bus (tests run a stand-in login manager on a private bus).
    explicit SessionEvents(const QDBusConnection& bus, QObject* parent = nullptr);

    bool IsWatching() const { return watching_; }
    // The object path of this process's session once it has been found, else empty.
    QString SessionPath() const { return sessionPath_; }

  signals:
    void resumed();
    void consoleConnected();
    void consoleDisconnected();

  private slots:
    void OnPrepareForSleep(bool sleeping);
    void OnSessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                    const QStringList& invalidated);

  private:
    void Start();
    void FindSession();
    void AskForSession(const QString& method, const QVariant& argument, bool byPid);
    void OnSessionFound(QDBusPendingCallWatcher* call, bool byPid);
    void FindDisplaySession();
    void AskForDisplay(const QString& userPath);
    void NoSessionFound();
    void WatchSession(const QString& path);
    void ReadActive();
    void ReportActive(bool active);

    QDBusConnection bus_;
    bool watching_ = false;
    QString sessionPath_;
};

}  // namespace kestrava
