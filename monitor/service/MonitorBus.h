#pragma once
// The monitor on the session bus: org.kestrava.Monitor1 at /org/kestrava/Monitor, under the name
// org.kestrava.Monitor (docs/dbus/org.kestrava.Monitor1.xml is the promise).
//
// The object lives on a thread of its own, so it answers while the window thread spends seconds
// writing the keyboard. Requests run on the window thread; their replies, like the state the
// monitor reports, come back through the object's thread, so a caller that reads a property after
// its reply sees what its request did. Only while an apply runs or waits are SelectProfile and
// OpenConfigurator answered at once, their work queued behind the apply.

#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>

namespace kestrava::ostrum {

constexpr char kBusName[] = "org.kestrava.Monitor";
constexpr char kBusPath[] = "/org/kestrava/Monitor";
constexpr char kBusInterface[] = "org.kestrava.Monitor1";

struct BusState {
    uint currentProfile = 0;
    bool keyboardConnected = false;
    QStringList profileNames;
    bool applying = false;
};

// Work for the window thread; each is called there.
struct BusRequests {
    std::function<void(int profile)> selectProfile;
    std::function<bool()> apply;  // true when everything reached the keyboard
    std::function<void()> openConfigurator;
};

class MonitorBusObject final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kestrava.Monitor1")
    Q_PROPERTY(uint CurrentProfile READ CurrentProfile)
    Q_PROPERTY(bool KeyboardConnected READ KeyboardConnected)
    Q_PROPERTY(QStringList ProfileNames READ ProfileNames)
    Q_PROPERTY(bool Applying READ Applying)

  public:
    // window: an object on the window thread, where requests run.
    MonitorBusObject(const QDBusConnection& bus, BusState state, BusRequests requests, QObject* window);

    // Property reads. QtDBus gives getters no caller, so unlike the methods they cannot refuse
    // other users; what they tell is harmless, and a normal session bus lets no other user in.
    uint CurrentProfile() const { return state_.currentProfile; }
    bool KeyboardConnected() const { return state_.keyboardConnected; }
    QStringList ProfileNames() const { return state_.profileNames; }
    bool Applying() const { return state_.applying; }

    // The monitor's news, on this object's thread.
    void TellProfileChanged(uint profile, const QString& reason);
    void TellKeyboardConnected(bool connected);
    void TellProfileNames(const QStringList& names);
    void TellApplying(bool applying);
    void TellApplyFinished(bool success);

  public slots:
    void SelectProfile(uint profile);
    bool Apply();
    void OpenConfigurator();

  signals:
    void ProfileChanged(uint profile, const QString& reason);
    void ApplyFinished(bool success);

  private:
    bool RefuseOtherUsers();
    // Runs work on the window thread. answerWhenDone: the reply, with work's results, leaves
    // from this thread once it is done; else the caller is answered at once.
    void RunOnWindow(std::function<QVariantList()> work, bool answerWhenDone);
    // An apply runs or waits: the window thread may not get to new work for seconds.
    bool Busy() const;
    void SendPropertiesChanged(const QString& name, const QVariant& value);

    QDBusConnection bus_;
    BusState state_;
    BusRequests requests_;
    QObject* window_;
    QHash<QString, bool> callerAllowed_;
    int appliesWaiting_ =
        0;  // asked on the bus and not yet answered  // unique names are never reused on a bus
};

}  // namespace kestrava::ostrum
