#pragma once
// Steam's own names for games: the app id of a game's folder in a Steam library (its
// steamapps/appmanifest_<id>.acf names the folder as "installdir"), the libraries a Steam install
// knows (libraryfolders.vdf), and the app id Steam puts in the environment of every game it starts.
// The files are Steam's, so they are outside input: sizes and counts read are bounded.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrava {

// Steam's own interface in gamescope's focused-app property; no game.
inline constexpr uint32_t kSteamOwnInterfaceAppId = 769;

// A manifest is about 1 KB and libraryfolders.vdf a few; larger files are not Steam's and are skipped.
inline constexpr size_t kSteamFileReadLimit = 64 * 1024;
// Files looked at in one steamapps folder, and libraries taken from one Steam install.
inline constexpr size_t kSteamFolderEntriesRead = 8192;
inline constexpr size_t kSteamLibrariesRead = 64;

// The "key" "value" pairs of a Valve KeyValues text (appmanifest, libraryfolders.vdf), at any depth,
// in their order; quoted or bare tokens, "//" comments, \" and \\ escapes. A text cut short gives the
// pairs before the cut.
std::vector<std::pair<std::string, std::string>> VdfPairs(std::string_view text);

// A game's place in a Steam library, from a Unix or a Windows path:
// "/g/SteamLibrary/steamapps/common/Race/bin/race" gives {"/g/SteamLibrary/steamapps", "Race"}.
struct SteamGamePlace {
    std::string steamapps;   // the library's steamapps folder, written as in the path
    std::string installdir;  // the game's folder under steamapps/common
};
std::optional<SteamGamePlace> SteamGamePlaceOf(std::string_view path);

// The Steam installs of a user: ~/.steam/steam, ~/.local/share/Steam and Flatpak Steam's.
std::vector<std::string> SteamRootsOf(const std::string& home);
// Flatpak Steam's folder, whose own home is ~/.var/app/com.valvesoftware.Steam.
std::string FlatpakSteamHome(const std::string& home);

// The steamapps folders of the installs: each install's own and those its libraryfolders.vdf lists
// (a path under home written from inside Flatpak's sandbox is looked for in Flatpak Steam's home),
// each once, existing ones only.
std::vector<std::string> SteamLibraries(const std::vector<std::string>& roots, const std::string& home);

// The app id whose manifest in the steamapps folder names installdir (ignoring letter case, as
// Windows paths do); 0 when none does.
uint32_t AppIdInLibrary(const std::string& steamapps, std::string_view installdir);

// A GameFile's app id: looked for in its own library when that is on this machine, else in the
// libraries given. 0 outside a Steam library or when no manifest names its folder.
uint32_t SteamAppIdOfGameFile(std::string_view gameFile, const std::vector<std::string>& libraries);

// The app id in a process's environment (/proc/<pid>/environ): SteamAppId, else SteamGameId; 0 when
// neither names one (a non-Steam game's 64-bit SteamGameId included). Entries cut short are not taken.
uint32_t SteamAppIdOfEnvironment(std::string_view environment);

// A decimal app id as Steam writes it; nothing for anything else (signs, blanks, overflow, 0).
std::optional<uint32_t> ParseAppId(std::string_view text);

}  // namespace kestrava
