#pragma once
// The running program's folder: where its data (skins, string tables, icon) and the other
// programs of the product lie, whatever folder it was started from or through which link.

#include <string>

namespace kestrava {

// The folder of the program's real file, with a trailing '/'; empty when it cannot be found.
std::string ProgramFolder();

// Points ProgramFolder elsewhere (tests and benchmarks run beside, not among, the programs);
// an empty folder goes back to the program's own.
void SetProgramFolder(std::string folder);

}  // namespace kestrava
