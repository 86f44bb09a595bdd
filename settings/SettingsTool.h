#pragma once
// kestrava-settings: show, check and create settings files from the command line.

#include <ostream>
#include <string>
#include <vector>

namespace kestrava {

// Exit status: 0 done, 1 the files are damaged or could not be read or written, 2 bad usage.
int RunSettingsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The --help text.
const char* SettingsToolUsage();

}  // namespace kestrava
