/*
 * Starts a program detached and without arguments, so it can outlive this process; a failed start
 * is logged and returned as false.
 */
#include "platform/Shell.h"

#include "platform/base/DebugOut.h"

#include <QProcess>

namespace kestrava {

bool StartProgram(const QString& path) {
    if (path.isEmpty()) return false;
    bool started = QProcess::startDetached(path, {});
    if (!started) DebugOut("StartProgram: cannot start " + path.toStdString());
    return started;
}

void RemovePin(const QString&) {
    DebugOut("Path no exsit!\n");
}

}  // namespace kestrava
