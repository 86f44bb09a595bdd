#pragma once
// HID devices arriving and leaving: hidraw nodes through udev, and a HID backend's own plug
// events (the virtual keyboard's) through the same signals.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kestrava {

class HidBackend;

struct DeviceChange {
    bool arrived = false;
    QString name;  // device node or source name, for debug lines
};

class DeviceNotifier : public QObject {
    Q_OBJECT
  public:
    explicit DeviceNotifier(QObject* parent = nullptr);
    ~DeviceNotifier() override;

    // Watches hidraw devices through udev. Without a running udev it writes a debug line and
    // returns false; the other sources still work.
    bool WatchHidraw();

    // Watches the backend's own plug events; false when it has none (the machine's devices come
    // through WatchHidraw). The backend must outlive this notifier.
    bool WatchBackend(HidBackend& backend);

    // Watches a source whose descriptor becomes readable when changes are waiting; take() returns
    // them (and makes the descriptor quiet again). The descriptor stays the source's.
    void WatchSource(int fd, std::function<std::vector<DeviceChange>()> take);

  signals:
    // Each change gives one of the first two signals, then devicesChanged().
    void deviceArrived(const QString& name);
    void deviceRemoved(const QString& name);
    void devicesChanged();

  private:
    void Report(const std::vector<DeviceChange>& changes);

    struct Source;
    std::vector<std::unique_ptr<Source>> sources_;
};

}  // namespace kestrava
