#pragma once
// Desktop notifications (org.freedesktop.Notifications on the session bus): how the monitor
// reaches the user on desktops that show no tray icons.

#include <QDBusConnection>
#include <QString>

namespace kestrava {

class DesktopNotifier {
  public:
    DesktopNotifier();  // the session bus
    explicit DesktopNotifier(const QDBusConnection& bus);

    // Sends one notification without waiting for the answer, so a hung notification service
    // never blocks the caller; false when there is no bus to send it on.
    bool Notify(const QString& appName, const QString& summary, const QString& body);

  private:
    QDBusConnection bus_;
};

}  // namespace kestrava
