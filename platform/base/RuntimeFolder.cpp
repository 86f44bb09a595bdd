#include "platform/base/RuntimeFolder.h"

#include "platform/base/DebugOut.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

namespace kestrava {
namespace {

// Socket addresses hold 107 bytes; the longest name we put in the folder needs about 30.
constexpr size_t kMaxFolderLength = 72;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Empty when no other user can rename or replace what the folder holds; else why not.
std::string ParentRefusal(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st {};
    if (slash == std::string::npos || stat(parent.c_str(), &st) != 0) return {};
    if (st.st_uid != getuid() && st.st_uid != 0) return parent + " belongs to another user";
    const bool othersWrite = (st.st_mode & 0022) != 0;
    const bool sticky = (st.st_mode & S_ISVTX) != 0;
    if (othersWrite && !sticky) return parent + " lets other users move what it holds";
    return {};
}

// Empty when the folder exists or was made and is this user's alone; else why not.
std::string MakePrivateFolder(const std::string& path) {
    if (path.size() > kMaxFolderLength) return path + " is too long for a socket address";
    if (const std::string refused = ParentRefusal(path); !refused.empty()) return refused;
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return path + " cannot be made";
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return path + " is not a folder";
    if (st.st_uid != getuid()) return path + " belongs to another user";
    if ((st.st_mode & 0077) != 0) return path + " may be used by other users";
    return {};
}

std::string CacheFolderPlace(const RuntimePlaces& places) {
    return places.cacheDir.empty() ? "" : places.cacheDir + "/kestrava-runtime";
}

std::string TempFolderPlace(const RuntimePlaces& places) {
    return places.tempDir.empty() ? "" : places.tempDir + "/kestrava-" + std::to_string(getuid());
}

// Decided by the environment alone, never by what exists.
std::string ThePlace(const RuntimePlaces& places) {
    if (!places.runtimeDir.empty()) return places.runtimeDir + "/kestrava";
    const std::string cache = CacheFolderPlace(places);
    if (!cache.empty() && cache.size() <= kMaxFolderLength) return cache;
    return TempFolderPlace(places);
}

}  // namespace

RuntimePlaces RuntimePlacesFromEnvironment() {
    const std::string home = Env("HOME");
    const std::string cache = Env("XDG_CACHE_HOME");
    const std::string temp = Env("TMPDIR");
    return {Env("XDG_RUNTIME_DIR"), temp.empty() ? "/tmp" : temp,
            !cache.empty() ? cache
            : home.empty() ? ""
                           : home + "/.cache"};
}

RuntimeFolderChoice ChooseRuntimeFolder(const RuntimePlaces& places) {
    RuntimeFolderChoice choice;
    const std::string place = ThePlace(places);
    if (place.empty()) {
        choice.refusal = "no runtime, cache or temporary folder is known";
        return choice;
    }
    // A missing cache folder is made as the desktop would.
    if (place == CacheFolderPlace(places)) mkdir(places.cacheDir.c_str(), 0700);
    choice.refusal = MakePrivateFolder(place);
    if (choice.refusal.empty()) choice.folder = place;
    return choice;
}

std::string RuntimeFolder() {
    const RuntimeFolderChoice choice = ChooseRuntimeFolder(RuntimePlacesFromEnvironment());
    if (choice.folder.empty()) DebugOut("RuntimeFolder: no private folder: " + choice.refusal);
    return choice.folder;
}

}  // namespace kestrava
