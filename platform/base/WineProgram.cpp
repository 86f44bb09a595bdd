/*
 * Works out, from text the caller has already read, which Windows program a Wine process runs and
 * which prefix folder it uses. The functions depend on their arguments alone, with no file access
 * or shared state. One drive path test serves both the command line and the splitting, so a
 * non-empty result of WindowsProgramOf can go straight to SplitDrivePath.
 */
#include "platform/base/WineProgram.h"

#include <algorithm>
#include <array>

namespace kestrava {
namespace {

constexpr std::string_view kDeletedMark = " (deleted)";

std::string_view FileNameOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// An absolute folder without its trailing slashes, as Wine takes WINEPREFIX.
std::optional<std::string> AbsoluteFolder(std::string_view value) {
    if (value.empty() || value.front() != '/') return std::nullopt;
    while (value.size() > 1 && value.back() == '/') value.remove_suffix(1);
    return std::string(value);
}

}  // namespace

std::string_view WithoutDeletedMark(std::string_view exeTarget) {
    if (exeTarget.size() > kDeletedMark.size() && exeTarget.ends_with(kDeletedMark))
        exeTarget.remove_suffix(kDeletedMark.size());
    return exeTarget;
}

bool IsWineLoader(std::string_view executable) {
    static constexpr std::array<std::string_view, 4> kLoaders = {"wine", "wine64", "wine-preloader",
                                                                 "wine64-preloader"};
    const std::string_view name = FileNameOf(executable);
    return std::find(kLoaders.begin(), kLoaders.end(), name) != kLoaders.end();
}

// A separator must follow the colon, so C:race, which depends on the drive's current folder, does
// not count. SplitDrivePath relies on this test before it indexes and cuts the first three
// characters.
bool IsWindowsDrivePath(std::string_view path) {
    return path.size() >= 3 && IsLetter(path[0]) && path[1] == ':' && IsSeparator(path[2]);
}

std::string WindowsProgramOf(std::string_view commandLine) {
    const size_t end = commandLine.find('\0');
    if (end == std::string_view::npos) return {};
    std::string_view word = commandLine.substr(0, end);
    // The drive test looks at the very first character, so these prefixes have to go before it:
    // \\?\C:\g is tested as C:\g.
    for (std::string_view local : {"\\\\?\\", "\\??\\"})
        if (word.starts_with(local)) word.remove_prefix(local.size());
    if (!IsWindowsDrivePath(word)) return {};
    std::string path(word);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::optional<std::string> WinePrefixOf(std::string_view environment, bool complete,
                                        std::string_view fallbackHome) {
    std::optional<std::string_view> winePrefix, compatData, home;
    size_t start = 0;
    // An entry without its NUL is the cut end of a read; it is not taken.
    for (size_t end = environment.find('\0'); end != std::string_view::npos;
         start = end + 1, end = environment.find('\0', start)) {
        const std::string_view entry = environment.substr(start, end - start);
        const size_t equals = entry.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view name = entry.substr(0, equals), value = entry.substr(equals + 1);
        if (name == "WINEPREFIX" && !value.empty()) winePrefix = value;
        if (name == "STEAM_COMPAT_DATA_PATH" && !value.empty()) compatData = value;
        if (name == "HOME" && !value.empty()) home = value;
    }
    // A variable that is set decides alone: a relative WINEPREFIX gives nothing instead of falling
    // through to the next choice.
    if (winePrefix) return AbsoluteFolder(*winePrefix);
    if (compatData) {
        std::optional<std::string> data = AbsoluteFolder(*compatData);
        if (!data) return std::nullopt;
        // The root is the one folder that keeps its slash, so it is dropped here to give /pfx and
        // not //pfx.
        return (*data == "/" ? "" : *data) + "/pfx";
    }
    // The part not read might hold WINEPREFIX, so a default built from HOME would be a guess.
    if (!complete) return std::nullopt;
    std::optional<std::string> folder = AbsoluteFolder(home ? *home : fallbackHome);
    if (!folder) return std::nullopt;
    return (*folder == "/" ? "" : *folder) + "/.wine";
}

std::optional<DrivePath> SplitDrivePath(std::string_view windowsPath) {
    if (!IsWindowsDrivePath(windowsPath)) return std::nullopt;
    DrivePath split;
    // Setting bit 0x20 lowers an ASCII letter, C (0x43) to c (0x63). This holds only because the
    // drive test has ensured a letter.
    split.device = {static_cast<char>(windowsPath[0] | 0x20), ':'};  // dosdevices entries are lower case
    std::string_view rest = windowsPath.substr(3);
    while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
    split.rest.assign(rest);
    std::replace(split.rest.begin(), split.rest.end(), '\\', '/');
    return split;
}

}  // namespace kestrava
