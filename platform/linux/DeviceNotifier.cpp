/*
 * Turns plugs and unplugs into Qt signals, either from udev for hidraw nodes or from a
 * HidBackend's own events. Each watched descriptor gets a Source whose socket notifier fires when
 * there is something to read. The handler first collects the pending events into a list, and
 * Report then emits them in order.
 */
#include "platform/DeviceNotifier.h"

#include "platform/base/DebugOut.h"
#include "platform/hid/HidBackend.h"

#include <QPointer>
#include <QSocketNotifier>

#include <libudev.h>
#include <unistd.h>

namespace kestrava {

struct DeviceNotifier::Source {
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void()> cleanup;
    ~Source() {
        // The socket notifier must go before cleanup, which may close the descriptor it is still
        // watching.
        notifier.reset();
        if (cleanup) cleanup();
    }
};

namespace {

// Empties the monitor's queue; the receive call returns null once nothing is waiting. The changes
// are gathered before any signal goes out, so a receiver that destroys the notifier cannot pull
// the monitor away from under this loop.
std::vector<DeviceChange> TakeUdevChanges(udev_monitor* monitor) {
    std::vector<DeviceChange> changes;
    while (udev_device* device = udev_monitor_receive_device(monitor)) {
        const char* action = udev_device_get_action(device);
        const char* node = udev_device_get_devnode(device);
        // A device without a node is named by its sysfs path instead. Actions other than add and
        // remove are read and dropped.
        QString name = QString::fromLocal8Bit(node ? node : udev_device_get_syspath(device));
        if (action && qstrcmp(action, "add") == 0) changes.push_back({true, name});
        if (action && qstrcmp(action, "remove") == 0) changes.push_back({false, name});
        udev_device_unref(device);
    }
    return changes;
}

}  // namespace

DeviceNotifier::DeviceNotifier(QObject* parent) : QObject(parent) {}

DeviceNotifier::~DeviceNotifier() = default;

bool DeviceNotifier::WatchHidraw() {
    // Without udevd the kernel's events never reach the udev netlink group.
    if (access("/run/udev", F_OK) != 0) {
        DebugOut("DeviceNotifier: udev is not running, hidraw devices not watched");
        return false;
    }
    udev* context = udev_new();
    udev_monitor* monitor = context ? udev_monitor_new_from_netlink(context, "udev") : nullptr;
    if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        if (monitor) udev_monitor_unref(monitor);
        if (context) udev_unref(context);
        DebugOut("DeviceNotifier: cannot watch hidraw devices");
        return false;
    }
    auto source = std::make_unique<Source>();
    // The monitor owns the descriptor, so both udev objects have to live as long as the Source
    // does.
    source->cleanup = [monitor, context] {
        udev_monitor_unref(monitor);
        udev_unref(context);
    };
    source->notifier = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(monitor), QSocketNotifier::Read);
    connect(source->notifier.get(), &QSocketNotifier::activated, this,
            [this, monitor] { Report(TakeUdevChanges(monitor)); });
    sources_.push_back(std::move(source));
    return true;
}

// The backend is captured by reference and must outlive this object's use of it. The descriptor
// stays the backend's: the Source made for it has no cleanup and does not close it.
bool DeviceNotifier::WatchBackend(HidBackend& backend) {
    const int fd = backend.StartWatchingPlugs();
    if (fd < 0) return false;
    WatchSource(fd, [&backend] {
        std::vector<DeviceChange> changes;
        for (const HidPlugEvent& event : backend.TakePlugEvents())
            changes.push_back({event.plugged, QString::fromStdString(event.device)});
        return changes;
    });
    return true;
}

void DeviceNotifier::WatchSource(int fd, std::function<std::vector<DeviceChange>()> take) {
    auto source = std::make_unique<Source>();
    source->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(source->notifier.get(), &QSocketNotifier::activated, this,
            [this, take = std::move(take)] { Report(take()); });
    sources_.push_back(std::move(source));
}

void DeviceNotifier::Report(const std::vector<DeviceChange>& changes) {
    QPointer<DeviceNotifier> self(this);  // a receiver may delete us
    for (const DeviceChange& change : changes) {
        if (change.arrived)
            emit deviceArrived(change.name);
        else
            emit deviceRemoved(change.name);
        if (!self) return;
        // Follows each single change, so a list of two changes emits devicesChanged twice.
        emit devicesChanged();
        if (!self) return;
    }
}

}  // namespace kestrava
