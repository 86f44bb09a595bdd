#pragma once
// The kestrava-sim command line: `serve` runs the keyboard, the other subcommands control it.

#include <ostream>
#include <string>
#include <vector>

namespace kestrava::sim {

// Exit status: 0 done, 1 the keyboard refused the command, 2 bad command line,
// 3 no kestrava-sim serves the socket (or serve could not start).
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const char* const kUsage;

}  // namespace kestrava::sim
