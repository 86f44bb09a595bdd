#pragma once
// `kestrava watch`: the monitor's signals as WatchEvents, until the monitor leaves the bus.

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QVariantMap>

#include <functional>

#include "tools/control/ControlText.h"

namespace kestrava::control {

// Where the monitor answers on the session bus.
inline constexpr char kMonitorService[] = "org.kestrava.Monitor";
inline constexpr char kMonitorPath[] = "/org/kestrava/Monitor";
inline constexpr char kMonitorInterface[] = "org.kestrava.Monitor1";

class ControlWatch final : public QObject {
    Q_OBJECT
  public:
    using Sink = std::function<void(const WatchEvent&)>;
    // False when the bus refuses the subscriptions.
    ControlWatch(const QDBusConnection& bus, Sink sink);
    bool Subscribed() const { return subscribed_; }

  signals:
    void monitorGone();

  private slots:
    void OnProfileChanged(uint profile, const QString& reason);
    void OnApplyFinished(bool success);
    void OnPropertiesChanged(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated);

  private:
    QDBusConnection bus_;
    Sink sink_;
    QDBusServiceWatcher gone_;
    bool subscribed_ = false;
};

}  // namespace kestrava::control
