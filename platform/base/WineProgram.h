#pragma once
// How a Windows program run by Wine or Proton shows itself on Linux: its process runs Wine's
// loader, the first word of its command line is the program's Windows path, and the prefix's
// dosdevices folder maps drive letters to folders. Decisions only; ProgramImage reads /proc.

#include <optional>
#include <string>
#include <string_view>

namespace kestrava {

// The target of /proc/<pid>/exe without the mark the kernel adds once the file is deleted or
// replaced while it runs.
std::string_view WithoutDeletedMark(std::string_view exeTarget);

// Whether the executable is Wine's loader or preloader (wine, wine64, wine-preloader,
// wine64-preloader), wherever it is installed (distribution, WineHQ's /opt, a Proton build).
bool IsWineLoader(std::string_view executable);

// The Windows path of the program from /proc/<pid>/cmdline, its words ending in NUL: the first
// word when it is an absolute drive path ("C:\\Games\\race.exe"), with '/' written '\\' and the
// "\\\\?\\" prefix removed. Empty for anything else, a first word cut short (no NUL) included.
std::string WindowsProgramOf(std::string_view commandLine);

// The Wine prefix named by the process's environment (/proc/<pid>/environ, "NAME=value" entries
// ending in NUL): WINEPREFIX, else Proton's STEAM_COMPAT_DATA_PATH + "/pfx", else HOME + "/.wine"
// (HOME from that environment, else fallbackHome). Nothing when complete is false (the read was
// cut) and neither of the first two was seen, or when no absolute folder results.
std::optional<std::string> WinePrefixOf(std::string_view environment, bool complete,
                                        std::string_view fallbackHome);

// A drive path split into its dosdevices entry and the rest as a relative Unix path:
// "C:\\Games\\race.exe" gives {"c:", "Games/race.exe"}.
struct DrivePath {
    std::string device;
    std::string rest;
};
std::optional<DrivePath> SplitDrivePath(std::string_view windowsPath);

// Whether a path is written the Windows way: a drive letter, a colon and a separator.
bool IsWindowsDrivePath(std::string_view path);

}  // namespace kestrava
