/*
 * Replaces a file through a randomly named temporary beside it, and probes whether a folder
 * accepts new files. The replacement runs in a fixed order: create, write, fsync, rename, then
 * sync the folder. A failure up to the rename removes the temporary and leaves the target as it
 * was.
 */
#include "platform/base/FreshFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include "platform/base/DebugOut.h"
#include "platform/base/StagedFile.h"

namespace kestrava {
namespace {

constexpr int kAttempts = 100;

std::string RandomSuffix() {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::string suffix;
    // The array's size counts its closing zero byte, so one is taken off: 62 characters, indexes 0
    // to 61.
    for (int i = 0; i < 12; ++i) suffix += kLetters[random() % (sizeof(kLetters) - 1)];
    return suffix;
}

// A new file of a random name beside target (its path in temporary), or -1.
int CreateFreshBeside(const std::filesystem::path& target, std::filesystem::path& temporary) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // It has to lie in the target's own folder, because rename cannot cross file systems.
        temporary = target.parent_path() / ("." + target.filename().string() + "." + RandomSuffix() + ".tmp");
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a name already taken is worth another random one; other errors go back with errno
        // set for the caller's message.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

bool ReplaceThroughFreshTemporary(const std::filesystem::path& target, std::string_view bytes) {
    std::filesystem::path temporary;
    const int fd = CreateFreshBeside(target, temporary);
    if (fd < 0) {
        DebugOut("cannot write beside " + target.string() + ": " + std::strerror(errno) + "\n");
        return false;
    }
    const bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
    // Kept now because close may change errno before the message is built.
    const int error = errno;
    close(fd);
    if (!written || rename(temporary.c_str(), target.c_str()) != 0) {
        DebugOut("cannot write " + target.string() + ": " + std::strerror(written ? errno : error) + "\n");
        unlink(temporary.c_str());
        return false;
    }
    SyncFolder(target.parent_path());
    return true;
}

bool CanCreateFilesIn(const std::filesystem::path& folder) {
    // mkdtemp fills in the X's in place, so pattern then holds the real folder name.
    std::string pattern = (folder / ".kestrava-probe.XXXXXX").string();
    if (!mkdtemp(pattern.data())) return false;  // made 0700, random, never an existing one
    const std::string probe = pattern + "/probe";
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        close(fd);
        unlink(probe.c_str());
    }
    // rmdir takes only an empty folder, so the probe file has to go first.
    rmdir(pattern.c_str());
    return fd >= 0;
}

}  // namespace kestrava
