/*
 * Takes an exclusive flock on the folder's own descriptor in the constructor and keeps it until
 * the destructor closes that descriptor. Since flock has no time limit of its own, the wait is a
 * loop of non-blocking tries.
 */
#include "platform/base/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/base/DebugOut.h"

namespace kestrava {

FolderLock::FolderLock(const std::filesystem::path& folder, int waitLimitMs) {
    const std::filesystem::path path = folder.empty() ? std::filesystem::path(".") : folder;
    fd_ = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;  // no folder yet: nothing in it to keep in step
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitLimitMs);
    for (;;) {
        if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return;
        }
        // Another holder or an interrupting signal may pass; other errors end the wait at once.
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        // Tested after a try, so even a limit of 0 makes one attempt.
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    DebugOut("settings folder not locked, going on without: " + path.string() + "\n");
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) close(fd_);  // closing lets go of the lock
}

}  // namespace kestrava
