#pragma once
// What a process runs, read from /proc: its executable and, for a Windows program under Wine or
// Proton, that program's Windows path and the file the path names on this machine.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrava {

struct ProgramImage {
    std::string executable;   // links resolved by the kernel; empty when it cannot be read
    std::string windowsPath;  // "C:\\Games\\Race\\race.exe"; empty for a native program
    std::string hostPath;     // the same program as a Unix path, links resolved; empty when unknown
    uint32_t steamAppId = 0;  // the Steam game Steam started it as (its environment), 0 for none
};

// Outside input: /proc/<pid>/cmdline and environ are read no further than this.
inline constexpr size_t kCommandLineReadLimit = 64 * 1024;
inline constexpr size_t kEnvironmentReadLimit = 256 * 1024;

// Reads <procRoot>/<pid>/{exe,cmdline,environ}; procRoot is "/proc", or a folder laid out like
// it in tests. A process that is gone or cannot be read gives an empty image; one that cannot
// be read in part gives the part that could.
ProgramImage ReadProgramImage(const std::string& procRoot, long long pid);

}  // namespace kestrava
