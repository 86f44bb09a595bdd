/*
 * Finds the Steam app id of a game from its file path or from a process's environment. A path is
 * split into its steamapps folder and game folder, and manifests are then searched for a matching
 * installdir, first beside the game and then in the libraries handed in. That library list is
 * built separately from the install roots, so a caller gathers it first and passes it on. File
 * text goes through one size-limited reader and one tokenizer that yields a flat list of pairs.
 * Nothing is kept between calls.
 */
#include "platform/base/SteamLibrary.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "platform/base/WineProgram.h"

namespace kestrava {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Lower(x) == Lower(y);
           });
}

enum class TokenKind { Text, Open, Close, End };
struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;
};

// Walks the text once. at_ only grows and stays at or below the text's size, which substr needs
// because it throws past the end. The text is viewed, not copied, so it must outlive this object.
class VdfTokens {
  public:
    explicit VdfTokens(std::string_view text) : text_(text) {}

    Token Next() {
        SkipBlanksAndComments();
        if (at_ >= text_.size()) return {};
        const char c = text_[at_];
        if (c == '{' || c == '}') {
            ++at_;
            return {c == '{' ? TokenKind::Open : TokenKind::Close, {}};
        }
        // Blanks, braces and quotes are ruled out by now, so Bare takes at least one character and
        // the walk moves forward.
        return c == '"' ? Quoted() : Bare();
    }

  private:
    void SkipBlanksAndComments() {
        for (;;) {
            while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
            if (text_.substr(at_, 2) != "//") return;
            const size_t end = text_.find('\n', at_);
            at_ = end == std::string_view::npos ? text_.size() : end;
        }
    }
    // Without its closing quote the text was cut: nothing more is taken.
    Token Quoted() {
        std::string value;
        for (size_t i = at_ + 1; i < text_.size(); ++i) {
            char c = text_[i];
            if (c == '"') {
                at_ = i + 1;
                return {TokenKind::Text, std::move(value)};
            }
            if (c == '\\' && i + 1 < text_.size()) {
                c = text_[++i];
                // Any escaped character other than n and t stands for itself, so \" does not end
                // the token and C:\\g reads as C:\g.
                c = c == 'n' ? '\n' : c == 't' ? '\t' : c;
            }
            value += c;
        }
        at_ = text_.size();
        // The default token is End, so VdfPairs stops here and a half-read value does not become a
        // pair.
        return {};
    }
    Token Bare() {
        const size_t start = at_;
        while (at_ < text_.size() && !IsBlank(text_[at_]) && text_[at_] != '"' && text_[at_] != '{' &&
               text_[at_] != '}')
            ++at_;
        return {TokenKind::Text, std::string(text_.substr(start, at_ - start))};
    }

    std::string_view text_;
    size_t at_ = 0;
};

// The whole file when it is a regular file no larger than the limit; a pipe or device is never opened
// for reading, so it cannot hold us up.
std::optional<std::string> ReadSmallFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::string> bytes;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
        static_cast<size_t>(info.st_size) <= kSteamFileReadLimit) {
        // One byte more than the limit, so a file that grew after fstat is noticed instead of
        // being silently cut.
        std::string buffer(kSteamFileReadLimit + 1, '\0');
        size_t filled = 0;
        ssize_t got = 0;
        while (filled < buffer.size() && (got = read(fd, buffer.data() + filled, buffer.size() - filled)) > 0)
            filled += static_cast<size_t>(got);
        // A file that grew past the limit while read is skipped too.
        if (got >= 0 && filled <= kSteamFileReadLimit) {
            buffer.resize(filled);
            bytes = std::move(buffer);
        }
    }
    close(fd);
    return bytes;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Resolving links gives one spelling per folder, which lets SteamLibraries drop duplicates.
// realpath allocates its result, so it is freed here. A missing path or a non-folder gives an
// empty string.
std::string RealFolder(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return {};
    std::string result(resolved);
    free(resolved);
    return IsFolder(result) ? result : std::string();
}

// The id in "appmanifest_<id>.acf", nothing for other names.
std::optional<uint32_t> ManifestId(std::string_view name) {
    constexpr std::string_view kStart = "appmanifest_", kEnd = ".acf";
    // At least one character must lie between the two parts. For appmanifest_42.acf, 18 characters
    // less 12 and 4 leave the 2 of "42".
    if (name.size() <= kStart.size() + kEnd.size() || !name.starts_with(kStart) || !name.ends_with(kEnd))
        return std::nullopt;
    return ParseAppId(name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size()));
}

std::optional<std::string> ValueOf(const std::vector<std::pair<std::string, std::string>>& pairs,
                                   std::string_view key) {
    for (const auto& [name, value] : pairs)
        if (EqualIgnoringCase(name, key)) return value;
    return std::nullopt;
}

// The libraries one install lists; old files list paths under numbered keys, newer ones as "path".
std::vector<std::string> ListedLibraries(const std::string& root) {
    for (const char* file : {"/steamapps/libraryfolders.vdf", "/config/libraryfolders.vdf"}) {
        const std::optional<std::string> text = ReadSmallFile(root + file);
        // Only an unreadable file leads on to the next one; a readable file that lists no library
        // still ends the search.
        if (!text) continue;
        std::vector<std::string> paths;
        for (const auto& [key, value] : VdfPairs(*text)) {
            const bool numbered = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
                return c >= '0' && c <= '9';
            });
            // The leading slash is needed as well as the key: a numbered pair such as "42" "1000"
            // is not a path and is passed over.
            if ((EqualIgnoringCase(key, "path") || numbered) && value.starts_with('/')) paths.push_back(value);
            if (paths.size() == kSteamLibrariesRead) break;
        }
        return paths;
    }
    return {};
}

}  // namespace

// A text token is held as a key until the next token decides: another text completes the pair, a
// brace drops it. For lib { path /g } the key lib goes at the opening brace and the one pair is
// path, /g. A key left over at the end is discarded.
std::vector<std::pair<std::string, std::string>> VdfPairs(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    VdfTokens tokens(text);
    std::optional<std::string> key;
    for (Token token = tokens.Next(); token.kind != TokenKind::End; token = tokens.Next()) {
        if (token.kind != TokenKind::Text) {
            key.reset();  // a block's name, or a stray brace
            continue;
        }
        if (key) {
            pairs.emplace_back(std::move(*key), std::move(token.text));
            key.reset();
        } else {
            key = std::move(token.text);
        }
    }
    return pairs;
}

// Lowering works byte by byte, so an offset found in the lowered copy also fits the other two
// strings. With /g/steamapps/common/Race/race.exe the match is at 2, the game folder spans 20 to
// 24, and the first 12 characters are the steamapps folder. The last match counts when there are
// several.
std::optional<SteamGamePlace> SteamGamePlaceOf(std::string_view path) {
    std::string unix(path);
    std::replace(unix.begin(), unix.end(), '\\', '/');
    std::string lower = unix;
    std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
    constexpr std::string_view kCommon = "/steamapps/common/";
    const size_t at = lower.rfind(kCommon);
    if (at == std::string::npos) return std::nullopt;
    const size_t start = at + kCommon.size();
    const size_t end = unix.find('/', start);
    if (end == std::string::npos || end == start) return std::nullopt;  // the folder itself, not a file in it
    std::string steamapps(path.substr(0, at + std::string_view("/steamapps").size()));
    return SteamGamePlace{std::move(steamapps), unix.substr(start, end - start)};
}

std::string FlatpakSteamHome(const std::string& home) {
    return home + "/.var/app/com.valvesoftware.Steam";
}

std::vector<std::string> SteamRootsOf(const std::string& home) {
    if (home.empty()) return {};
    return {home + "/.steam/steam", home + "/.local/share/Steam", FlatpakSteamHome(home) + "/.local/share/Steam"};
}

std::vector<std::string> SteamLibraries(const std::vector<std::string>& roots, const std::string& home) {
    std::vector<std::string> libraries;
    std::set<std::string> seen;
    auto add = [&](const std::string& steamapps) {
        std::string real = RealFolder(steamapps);
        if (!real.empty() && seen.insert(real).second) libraries.push_back(std::move(real));
    };
    for (const std::string& root : roots) {
        add(root + "/steamapps");
        for (const std::string& listed : ListedLibraries(root)) {
            const std::string steamapps = listed + "/steamapps";
            // The path as listed is preferred. Only when it is missing and lies under home is it
            // moved: with home /home/u, /home/u/lib/steamapps becomes
            // /home/u/.var/app/com.valvesoftware.Steam/lib/steamapps. The slash added to home
            // keeps /home/u2 from matching.
            if (IsFolder(steamapps) || home.empty() || !listed.starts_with(home + "/")) {
                add(steamapps);
            } else {
                add(FlatpakSteamHome(home) + steamapps.substr(home.size()));
            }
        }
    }
    return libraries;
}

// Manifests that cannot be read or have no installdir are passed over. 0 can stand for no match
// because ParseAppId never yields it.
uint32_t AppIdInLibrary(const std::string& steamapps, std::string_view installdir) {
    DIR* folder = opendir(steamapps.c_str());
    if (!folder) return 0;
    uint32_t found = 0;
    size_t looked = 0;
    while (const dirent* entry = readdir(folder)) {
        // Counts every entry, not just manifests, and leaves by break so that closedir still runs.
        if (++looked > kSteamFolderEntriesRead) break;
        const std::optional<uint32_t> id = ManifestId(entry->d_name);
        if (!id) continue;
        const std::optional<std::string> text = ReadSmallFile(steamapps + "/" + entry->d_name);
        if (!text) continue;
        const std::optional<std::string> dir = ValueOf(VdfPairs(*text), "installdir");
        if (dir && EqualIgnoringCase(*dir, installdir)) {
            found = *id;
            break;
        }
    }
    closedir(folder);
    return found;
}

uint32_t SteamAppIdOfGameFile(std::string_view gameFile, const std::vector<std::string>& libraries) {
    const std::optional<SteamGamePlace> place = SteamGamePlaceOf(gameFile);
    if (!place) return 0;
    // A drive path names its folder in Windows terms, so it goes straight to the given libraries.
    // For a Unix path its own library comes first, so a same-named folder elsewhere does not win.
    if (!IsWindowsDrivePath(gameFile)) {
        if (const uint32_t id = AppIdInLibrary(place->steamapps, place->installdir)) return id;
    }
    for (const std::string& library : libraries)
        if (const uint32_t id = AppIdInLibrary(library, place->installdir)) return id;
    return 0;
}

std::optional<uint32_t> ParseAppId(std::string_view text) {
    // Ten digits are enough for 4294967295, and ten nines still fit the 64-bit sum, so the range
    // test after the loop is exact. Leading zeros are accepted within the ten: 0042 gives 42.
    if (text.empty() || text.size() > 10) return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value == 0 || value > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(value);
}

uint32_t SteamAppIdOfEnvironment(std::string_view environment) {
    // As getenv sees them: the first entry of a name counts.
    std::optional<std::string_view> appId, gameId;
    size_t start = 0;
    for (size_t end = environment.find('\0'); end != std::string_view::npos;
         start = end + 1, end = environment.find('\0', start)) {
        const std::string_view entry = environment.substr(start, end - start);
        if (!appId && entry.starts_with("SteamAppId=")) appId = entry.substr(11);
        if (!gameId && entry.starts_with("SteamGameId=")) gameId = entry.substr(12);
    }
    // A SteamAppId that is present but does not parse, such as 0, still lets SteamGameId answer.
    if (const std::optional<uint32_t> id = appId ? ParseAppId(*appId) : std::nullopt) return *id;
    const std::optional<uint32_t> id = gameId ? ParseAppId(*gameId) : std::nullopt;
    return id.value_or(0);
}

}  // namespace kestrava
