/*
 * Subscribes to the monitor's D-Bus signals and hands each change to the sink as a WatchEvent,
 * called directly from the slot. A service watcher adds a last event when the monitor's name
 * leaves the bus.
 */
#include "tools/control/ControlWatch.h"

namespace kestrava::control {

ControlWatch::ControlWatch(const QDBusConnection& bus, Sink sink)
    : bus_(bus), sink_(std::move(sink)), gone_(kMonitorService, bus, QDBusServiceWatcher::WatchForUnregistration) {
    // The first refused connect stops the chain and leaves subscribed_ false. Slots are matched by
    // these signature strings at run time, so a changed parameter type must be changed here too.
    subscribed_ =
        bus_.connect(kMonitorService, kMonitorPath, kMonitorInterface, "ProfileChanged", this,
                     SLOT(OnProfileChanged(uint, QString))) &&
        bus_.connect(kMonitorService, kMonitorPath, kMonitorInterface, "ApplyFinished", this, SLOT(OnApplyFinished(bool))) &&
        bus_.connect(kMonitorService, kMonitorPath, QStringLiteral("org.freedesktop.DBus.Properties"), "PropertiesChanged",
                     this, SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList)));
    connect(&gone_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        // The sink gets its event before monitorGone is emitted, so the last line is out before a
        // listener ends the event loop.
        sink_(WatchEvent{WatchEvent::Kind::MonitorGone});
        emit monitorGone();
    });
}

void ControlWatch::OnProfileChanged(uint profile, const QString& reason) {
    WatchEvent event{WatchEvent::Kind::Profile};
    event.profile = static_cast<int>(profile);
    event.reason = reason;
    sink_(event);
}

void ControlWatch::OnApplyFinished(bool success) {
    WatchEvent event{WatchEvent::Kind::ApplyFinished};
    event.flag = success;
    sink_(event);
}

void ControlWatch::OnPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                       const QStringList&) {
    // PropertiesChanged names the interface it is about in its first argument. One signal can
    // carry several properties and so cause up to three events.
    if (interface != kMonitorInterface) return;
    // CurrentProfile is told by ProfileChanged, with its reason.
    if (changed.contains("KeyboardConnected")) {
        WatchEvent event{WatchEvent::Kind::Keyboard};
        event.flag = changed.value("KeyboardConnected").toBool();
        sink_(event);
    }
    if (changed.contains("ProfileNames")) {
        WatchEvent event{WatchEvent::Kind::Names};
        event.names = changed.value("ProfileNames").toStringList();
        sink_(event);
    }
    if (changed.contains("Applying")) {
        WatchEvent event{WatchEvent::Kind::Applying};
        event.flag = changed.value("Applying").toBool();
        sink_(event);
    }
}

}  // namespace kestrava::control
