#include "platform/base/RuntimeFolder.h"

#include "platform/base/DebugOut.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrava {
namespace {

bool IsPrivateFolder(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 0077) == 0;
}

}  // namespace

std::string RuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && *runtime ? std::string(runtime) + "/kestrava"
                                             : "/tmp/kestrava-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        DebugOut("RuntimeFolder: cannot create " + folder);
        return {};
    }
    if (!IsPrivateFolder(folder)) {
        DebugOut("RuntimeFolder: not private, refused: " + folder);
        return {};
    }
    return folder;
}

}  // namespace kestrava
