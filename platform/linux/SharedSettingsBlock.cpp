/*
 * Copies one fixed-size record in and out of a POSIX shared memory block guarded by a named
 * semaphore. Open checks names, owner, mode and size before mapping, and sets view_ and lock_
 * together as its last step, so a set view_ means lock_ is set too. Read and Write rely on that
 * and copy the whole record while holding the semaphore.
 */
#include "platform/SharedSettingsBlock.h"

#include "platform/base/DebugOut.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace kestrava {
namespace {

// Another user's block, or one others may write, could feed or change our settings behind
// our back.
bool Trusted(const struct stat& st) {
    // Mode 0644 passes, 0664 does not: others may read, but not write.
    return st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// POSIX names are "/name" with no other slash.
bool ValidName(const std::string& name) {
    // "/a" passes, while "/", "a" and "/a/b" fail. Having no second slash also keeps the file
    // LockTrusted builds directly in /dev/shm.
    return name.size() > 1 && name[0] == '/' && name.find('/', 1) == std::string::npos && name.size() < 200;
}

// glibc keeps named semaphores as /dev/shm/sem.<name>; sem_open offers no descriptor to check.
bool LockTrusted(const std::string& lockName, bool* exists) {
    // lstat judges a symbolic link as itself, so it fails the regular file test instead of being
    // followed.
    struct stat st {};
    std::string file = "/dev/shm/sem." + lockName.substr(1);
    *exists = lstat(file.c_str(), &st) == 0;
    return *exists && S_ISREG(st.st_mode) && Trusted(st);
}

}  // namespace

SharedSettingsBlock::~SharedSettingsBlock() {
    Close();
}

void SharedSettingsBlock::Close() {
    // sem_close drops only this process's handle; the name stays for others. Clearing both
    // pointers makes a second Close do nothing.
    if (view_) munmap(view_, recordSize_);
    if (lock_) sem_close(static_cast<sem_t*>(lock_));
    view_ = nullptr;
    lock_ = nullptr;
}

SharedSettingsBlock::OpenResult SharedSettingsBlock::Open(const std::string& blockName,
                                                          const std::string& lockName) {
    // Whatever fails below, the object is then closed rather than still on an earlier block.
    Close();
    if (!ValidName(blockName) || !ValidName(lockName)) return OpenResult::Absent;
    int fd = shm_open(blockName.c_str(), O_RDWR, 0);  // never O_CREAT: the block is not ours to make
    if (fd < 0) {
        if (errno == ENOENT) return OpenResult::Absent;
        DebugOut("SharedSettingsBlock: cannot open the block");
        return OpenResult::Refused;
    }
    struct stat st {};
    // Asks the open descriptor, not the name, so what is checked is what gets mapped.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !Trusted(st)) {
        DebugOut("SharedSettingsBlock: block not private to this user, not used");
        close(fd);
        return OpenResult::Refused;
    }
    // mmap would accept a short block, but touching pages past its end raises SIGBUS. A larger
    // block is fine; only its first recordSize_ bytes are used.
    if (recordSize_ == 0 || st.st_size < static_cast<off_t>(recordSize_)) {
        DebugOut("SharedSettingsBlock: block too small, not used");
        close(fd);
        return OpenResult::Refused;
    }
    bool lockExists = false;
    if (!LockTrusted(lockName, &lockExists)) {
        DebugOut(lockExists ? "SharedSettingsBlock: lock not private to this user, not used"
                            : "SharedSettingsBlock: block without its lock, not used");
        close(fd);
        return lockExists ? OpenResult::Refused : OpenResult::Absent;
    }
    sem_t* lock = sem_open(lockName.c_str(), 0);
    if (lock == SEM_FAILED) {
        DebugOut("SharedSettingsBlock: cannot open the lock, not used");
        close(fd);
        return OpenResult::Absent;
    }
    void* view = mmap(nullptr, recordSize_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping keeps the memory without the descriptor.
    close(fd);
    if (view == MAP_FAILED) {
        sem_close(lock);
        DebugOut("SharedSettingsBlock: cannot map the block");
        return OpenResult::MapFailed;
    }
    view_ = view;
    lock_ = lock;
    return OpenResult::Opened;
}

bool SharedSettingsBlock::Lock() {
    int result;
    do {
        // Waits without a time limit; a signal only restarts the wait.
        result = sem_wait(static_cast<sem_t*>(lock_));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

void SharedSettingsBlock::Unlock() {
    sem_post(static_cast<sem_t*>(lock_));
}

bool SharedSettingsBlock::Read(std::span<std::byte> record) {
    // Lock comes last: it needs an open block, and a failure after it would leave the semaphore
    // taken.
    if (!view_ || record.size() != recordSize_ || !Lock()) return false;
    std::memcpy(record.data(), view_, recordSize_);
    Unlock();
    return true;
}

bool SharedSettingsBlock::Write(std::span<const std::byte> record) {
    if (!view_ || record.size() != recordSize_ || !Lock()) return false;
    std::memcpy(view_, record.data(), recordSize_);
    Unlock();
    return true;
}

}  // namespace kestrava
