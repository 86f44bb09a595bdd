#include "platform/ProgramImage.h"

#include "platform/base/SteamLibrary.h"
#include "platform/base/WineProgram.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace kestrava {
namespace {

std::string LinkTarget(const std::string& link) {
    char target[PATH_MAX];
    const ssize_t length = readlink(link.c_str(), target, sizeof(target));
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof(target))) return {};
    return std::string(WithoutDeletedMark(std::string_view(target, static_cast<size_t>(length))));
}

// Up to limit bytes of the file, read in growing steps (most are small); complete tells whether
// its end was reached.
std::optional<std::string> ReadBounded(const std::string& path, size_t limit, bool* complete) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    size_t step = 4096;
    for (;;) {
        const size_t filled = bytes.size();
        if (filled == limit) {
            char probe = 0;
            *complete = read(fd, &probe, 1) == 0;
            break;
        }
        bytes.resize(std::min(limit, filled + step));
        const ssize_t got = read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            close(fd);
            return std::nullopt;
        }
        bytes.resize(filled + static_cast<size_t>(got));
        if (got == 0) {
            *complete = true;
            break;
        }
        step = std::min<size_t>(step * 2, 64 * 1024);
    }
    close(fd);
    return bytes;
}

std::string RealPath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return {};
    std::string result(resolved);
    free(resolved);
    return result;
}

// The file the Windows path names through the prefix's drive links. Wine finds files ignoring
// letter case, so when the path as written does not exist only the drive's folder is resolved.
std::string HostPathOf(const std::string& windowsPath, const std::string& prefix) {
    const std::optional<DrivePath> drive = SplitDrivePath(windowsPath);
    if (!drive) return {};
    const std::string device = prefix + "/dosdevices/" + drive->device;
    std::string whole = RealPath(device + "/" + drive->rest);
    if (!whole.empty()) return whole;
    std::string root = RealPath(device);
    if (root.empty()) return {};
    if (root.back() != '/') root += '/';
    return root + drive->rest;
}

// A game stays in front for minutes: its path is resolved once, not on every tick (resolving
// reads every link on the way, one call per folder).
std::string RememberedHostPathOf(const std::string& windowsPath, const std::string& prefix) {
    static std::mutex lock;
    static std::string lastKey, lastHostPath;
    const std::string key = prefix + '\0' + windowsPath;
    std::lock_guard<std::mutex> guard(lock);
    if (key != lastKey) {
        lastHostPath = HostPathOf(windowsPath, prefix);
        lastKey = key;
    }
    return lastHostPath;
}

// Steam's app id of a native program is read from its environment once per process: a game stays
// in front for minutes, and the environment a process started with does not change.
class RememberedSteamAppId {
  public:
    // process: its /proc folder.
    std::optional<uint32_t> Of(const std::string& process, const std::string& executable) {
        std::lock_guard<std::mutex> guard(lock_);
        if (process != process_ || executable != executable_) return std::nullopt;
        return appId_;
    }
    void Keep(const std::string& process, const std::string& executable, uint32_t appId) {
        std::lock_guard<std::mutex> guard(lock_);
        process_ = process;
        executable_ = executable;
        appId_ = appId;
    }

  private:
    std::mutex lock_;
    std::string process_;
    std::string executable_;
    uint32_t appId_ = 0;
};

}  // namespace

ProgramImage ReadProgramImage(const std::string& procRoot, long long pid) {
    ProgramImage image;
    if (pid <= 0) return image;
    const std::string folder = procRoot + "/" + std::to_string(pid) + "/";
    image.executable = LinkTarget(folder + "exe");
    if (image.executable.empty()) return image;
    // Steam names every game it starts, native or Proton, whatever program runs it (a launcher).
    static RememberedSteamAppId remembered;
    const bool wine = IsWineLoader(image.executable);
    if (!wine) {
        if (const std::optional<uint32_t> appId = remembered.Of(folder, image.executable)) {
            image.steamAppId = *appId;
            return image;
        }
    }
    bool complete = false;
    const std::optional<std::string> environment =
        ReadBounded(folder + "environ", kEnvironmentReadLimit, &complete);
    if (environment) image.steamAppId = SteamAppIdOfEnvironment(*environment);
    if (!wine) {
        if (environment) remembered.Keep(folder, image.executable, image.steamAppId);
        return image;
    }

    bool commandLineComplete = false;
    const std::optional<std::string> commandLine =
        ReadBounded(folder + "cmdline", kCommandLineReadLimit, &commandLineComplete);
    if (!commandLine) return image;
    image.windowsPath = WindowsProgramOf(*commandLine);
    if (image.windowsPath.empty() || !environment) return image;
    const char* ownHome = std::getenv("HOME");
    const std::optional<std::string> prefix = WinePrefixOf(*environment, complete, ownHome ? ownHome : "");
    if (prefix) image.hostPath = RememberedHostPathOf(image.windowsPath, *prefix);
    return image;
}

}  // namespace kestrava
