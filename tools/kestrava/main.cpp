// kestrava: drives the running monitor from scripts and shortcuts (status, profile, apply, watch,
// open) through its session-bus interface. Exit codes: tools/control/ControlText.h, README.

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#include "platform/text/StringTable.h"
#include "tools/control/ControlRun.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return kestrava::control::RunControl(arguments, kestrava::StringTable::ForProgram(), stdout, stderr);
}
