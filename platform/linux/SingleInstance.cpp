/*
 * Finds out whether this process is the first of its name by taking an exclusive flock on a file
 * in the runtime folder. The constructor does all the work and leaves the answer in state_; fd_
 * stays open only in the process that got the lock, since closing it gives the lock up.
 */
#include "platform/SingleInstance.h"

#include "platform/base/DebugOut.h"
#include "platform/base/RuntimeFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

namespace kestrava {
namespace {

// The name becomes part of a file name, so dots and slashes are out: "app_1" passes, "../x" fails.
bool SafeName(const std::string& name) {
    if (name.empty() || name.size() > 200) return false;
    for (char c : name) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_';
        if (!plain) return false;
    }
    return true;
}

}  // namespace

// The lock goes with the process: the kernel releases it however the holder ends.
SingleInstance::SingleInstance(const std::string& name) {
    std::string folder = RuntimeFolder();
    if (folder.empty() || !SafeName(name)) {
        DebugOut("SingleInstance: no lock for " + name);
        return;
    }
    std::string path = folder + "/" + name + ".lock";
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        DebugOut("SingleInstance: cannot open " + path);
        return;
    }
    int result;
    do {
        result = flock(fd_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        state_ = State::First;
        return;
    }
    // errno is read first, before logging or close can change it. EWOULDBLOCK means someone else
    // holds the lock.
    state_ = errno == EWOULDBLOCK ? State::Another : State::Unavailable;
    if (state_ == State::Unavailable) DebugOut("SingleInstance: cannot lock " + path);
    close(fd_);
    fd_ = -1;
}

SingleInstance::~SingleInstance() {
    if (fd_ >= 0) close(fd_);
}

}  // namespace kestrava
