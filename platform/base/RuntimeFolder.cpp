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

// Empty when the folder exists or was made and is this user's alone; else why not.
std::string MakePrivateFolder(const std::string& path) {
    if (path.size() > kMaxFolderLength) return path + " is too long for a socket address";
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return path + " cannot be made";
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return path + " is not a folder";
    if (st.st_uid != getuid()) return path + " belongs to another user";
    if ((st.st_mode & 0077) != 0) return path + " may be used by other users";
    return {};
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
    const std::string first = !places.runtimeDir.empty() ? places.runtimeDir + "/kestrava"
                              : !places.tempDir.empty()
                                  ? places.tempDir + "/kestrava-" + std::to_string(getuid())
                                  : "";
    if (!first.empty()) {
        choice.refusal = MakePrivateFolder(first);
        if (choice.refusal.empty()) {
            choice.folder = first;
            return choice;
        }
    }
    // Only the user can make folders in their own cache folder, so nobody can take this one first.
    if (places.cacheDir.empty()) {
        choice.refusal +=
            (choice.refusal.empty() ? "" : "; ") + std::string("no cache folder (HOME is not set)");
        return choice;
    }
    mkdir(places.cacheDir.c_str(), 0700);  // a missing cache folder is made as the desktop would
    const std::string fallback = places.cacheDir + "/kestrava-runtime";
    const std::string refused = MakePrivateFolder(fallback);
    if (refused.empty()) {
        choice.folder = fallback;
    } else {
        choice.refusal += (choice.refusal.empty() ? "" : "; ") + refused;
    }
    return choice;
}

std::string RuntimeFolder() {
    const RuntimeFolderChoice choice = ChooseRuntimeFolder(RuntimePlacesFromEnvironment());
    if (choice.folder.empty()) DebugOut("RuntimeFolder: no private folder: " + choice.refusal);
    return choice.folder;
}

}  // namespace kestrava
