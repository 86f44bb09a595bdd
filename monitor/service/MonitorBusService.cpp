/*
 * Runs the monitor's bus object on a thread of its own and passes it what the core reports. Start
 * connects, registers the object and its name, and only then moves the object over and starts the
 * thread. Each observer method packs its news into a function that owns its data, and Tell queues
 * that for the object's thread. While object_ is null, before Start or after it returned false,
 * news is dropped and the destructor has nothing to undo.
 */
#include "monitor/service/MonitorBusService.h"

#include "platform/BusPeers.h"
#include "platform/base/DebugOut.h"

namespace kestrava::ostrum {

QStringList ToStringList(const ProfileNames& names) {
    QStringList list;
    for (const std::string& name : names) list << QString::fromStdString(name);
    return list;
}

MonitorBusService::MonitorBusService(QObject* parent) : QObject(parent), bus_(QStringLiteral("none")) {
    thread_.setObjectName(QStringLiteral("session bus"));
}

MonitorBusService::~MonitorBusService() {
    if (!object_) return;
    bus_.unregisterService(QString::fromLatin1(kBusName));
    bus_.unregisterObject(QString::fromLatin1(kBusPath));
    // quit() only asks the event loop to end, so wait() must return before the object may be
    // deleted from this thread.
    thread_.quit();
    thread_.wait();
    delete object_;  // its thread has ended: nothing runs in it any more
}

bool MonitorBusService::Start(const BusState& state, const BusRequests& requests) {
    if (!SessionBusAnnounced()) {
        DebugOut("No session bus: the monitor's bus interface is off\n");
        return false;
    }
    bus_ = QDBusConnection::sessionBus();
    if (!bus_.isConnected()) {
        DebugOut("No session bus: the monitor's bus interface is off\n");
        return false;
    }
    if (!BusBelongsToThisUser(bus_)) {
        DebugOut("The session bus belongs to another user: the monitor's bus interface is off\n");
        return false;
    }
    object_ = new MonitorBusObject(bus_, state, requests, this);
    const auto exports = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                         QDBusConnection::ExportAllProperties;
    // The object goes first, so whoever sees the name finds the object behind it. If either step
    // fails, the object is taken back and object_ returns to null, which keeps Tell and the
    // destructor idle.
    if (!bus_.registerObject(QString::fromLatin1(kBusPath), object_, exports) ||
        !bus_.registerService(QString::fromLatin1(kBusName))) {
        DebugOut("Another program holds org.kestrava.Monitor: the monitor's bus interface is off\n");
        bus_.unregisterObject(QString::fromLatin1(kBusPath));
        delete object_;
        object_ = nullptr;
        return false;
    }
    // Moved only once registered: the bus gives the object helpers as its children, and those
    // must be made on the thread the object then lives on, and move with it.
    object_->moveToThread(&thread_);
    thread_.start();
    return true;
}

void MonitorBusService::Tell(std::function<void(MonitorBusObject&)> news) {
    if (!object_) return;
    MonitorBusObject* object = object_;
    // The object is also the context of the call: Qt runs it on the thread the object lives on,
    // and discards it if the object is deleted first.
    QMetaObject::invokeMethod(
        object, [object, news = std::move(news)] { news(*object); }, Qt::QueuedConnection);
}

void MonitorBusService::ProfileChanged(int profile, ProfileChangeReason reason) {
    const QString why = QString::fromLatin1(ReasonName(reason));
    // MonitorCore reports only numbers that passed IsProfileNumber, so the cast meets no negative
    // value.
    Tell([profile, why](MonitorBusObject& o) { o.TellProfileChanged(static_cast<uint>(profile), why); });
}

void MonitorBusService::KeyboardConnectionChanged(bool connected) {
    Tell([connected](MonitorBusObject& o) { o.TellKeyboardConnected(connected); });
}

void MonitorBusService::ProfileNamesChanged(const ProfileNames& names) {
    Tell([list = ToStringList(names)](MonitorBusObject& o) { o.TellProfileNames(list); });
}

void MonitorBusService::ApplyStarted() {
    Tell([](MonitorBusObject& o) { o.TellApplying(true); });
}

void MonitorBusService::ApplyFinished(bool success) {
    Tell([success](MonitorBusObject& o) { o.TellApplyFinished(success); });
}

}  // namespace kestrava::ostrum
