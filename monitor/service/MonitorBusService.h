#pragma once
// Puts the monitor on the session bus and hands MonitorCore's news to the bus object's thread.

#include <QDBusConnection>
#include <QObject>
#include <QThread>

#include <functional>

#include "monitor/service/MonitorBus.h"
#include "monitor/service/MonitorObserver.h"

namespace kestrava::ostrum {

class MonitorBusService final : public QObject, public MonitorObserver {
    Q_OBJECT
  public:
    explicit MonitorBusService(QObject* parent = nullptr);
    ~MonitorBusService() override;

    // False, with a debug line, when there is no session bus of this user or another monitor
    // holds the name; the monitor then runs without the interface.
    bool Start(const BusState& state, const BusRequests& requests);

    void ProfileChanged(int profile, ProfileChangeReason reason) override;
    void KeyboardConnectionChanged(bool connected) override;
    void ProfileNamesChanged(const ProfileNames& names) override;
    void ApplyStarted() override;
    void ApplyFinished(bool success) override;

  private:
    void Tell(std::function<void(MonitorBusObject&)> news);

    QDBusConnection bus_;
    QThread thread_;
    MonitorBusObject* object_ = nullptr;
};

QStringList ToStringList(const ProfileNames& names);

}  // namespace kestrava::ostrum
