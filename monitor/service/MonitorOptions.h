#pragma once
// The monitor's command line.

#include <QString>
#include <QStringList>

namespace kestrava::ostrum {

struct MonitorOptions {
    enum class Device { Hid, Virtual };
    Device device = Device::Hid;
    bool debug = false;
    bool help = false;
    QString socketPath;  // the virtual keyboard's socket; empty for its default
    QString error;       // set when the command line cannot be used
};

// arguments without the program name; deviceFromEnvironment is KESTRAVA_DEVICE ("virtual"
// chooses the virtual keyboard; the command line wins over it).
MonitorOptions ParseMonitorOptions(const QStringList& arguments, const QString& deviceFromEnvironment);
QString MonitorUsage();

}  // namespace kestrava::ostrum
