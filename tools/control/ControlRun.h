#pragma once
// The `kestrava` command: talks to the monitor's session-bus interface and prints for people
// (texts from the string tables) or scripts (--json). Returns the exit code (ControlText.h).

#include <QStringList>

#include <cstdio>

#include "platform/text/StringTable.h"

namespace kestrava::control {

// Needs a QCoreApplication (watch runs its event loop until the monitor leaves the bus).
int RunControl(const QStringList& arguments, const StringTable& strings, std::FILE* out, std::FILE* err);

}  // namespace kestrava::control
