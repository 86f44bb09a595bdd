#pragma once
// Starting our other program and the desktop's pinned launchers.

#include <QString>

namespace kestrava {

// Runs the executable at path with no arguments, detached from us. The path is never handed to a
// shell, so no character in it has a meaning of its own. False when it could not be started.
bool StartProgram(const QString& path);

// Removes the launcher named name from the desktop's pinned launchers. No Linux desktop offers a
// list we can change safely, so this only writes the debug line of a pin that was not found.
void RemovePin(const QString& name);

}  // namespace kestrava
