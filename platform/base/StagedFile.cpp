/*
 * Writes a file's new bytes under its one temporary name, then renames that over the target. Stage
 * opens, locks, fills and syncs the temporary; ReplaceTarget renames it; the caller then uses
 * SyncFolder to make the rename last. An flock on the temporary marks a live writer: Stage waits
 * for it, while the two functions for leftovers only try it and leave a held file alone. Since a
 * rename can move the file away during the wait, a lock counts only after SameFile has confirmed
 * the name.
 */
#include "platform/base/StagedFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/base/DebugOut.h"

namespace kestrava {

namespace {

// Device and inode together identify a file. lstat does not follow a link, so a link at the name
// never passes for the file it points to.
bool SameFile(int descriptor, const std::filesystem::path& path) {
    struct stat opened {
    }, named{};
    return fstat(descriptor, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool IsRegular(int descriptor) {
    struct stat status {};
    return fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

// The temporary file, opened and locked, once no other writer holds it. Whatever else sits at
// its name (a link, a pipe) is removed first.
int OpenLockedTemporary(const std::filesystem::path& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        // No O_TRUNC here: another writer may still be filling this file, so it is emptied only
        // under the lock. O_NONBLOCK keeps a pipe without a reader from hanging the open.
        const int fd =
            open(temporary.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        // ELOOP means a link at the name and ENXIO a pipe nobody reads; both are unlinked below
        // and the open is tried again.
        if (fd < 0 && errno != ELOOP && errno != ENXIO) return -1;
        if (fd < 0 || !IsRegular(fd)) {
            if (fd >= 0) close(fd);
            unlink(temporary.c_str());
            continue;
        }
        // A writer we waited for has renamed this file over its target: start again.
        if (flock(fd, LOCK_EX) == 0 && SameFile(fd, temporary)) return fd;
        close(fd);
    }
    return -1;
}

// The target keeps its permissions.
void TakePermissions(int fd, const std::filesystem::path& target) {
    struct stat status {};
    // Without an existing regular target the file keeps the mode open gave it, 0666 less the
    // umask.
    if (stat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode)) fchmod(fd, status.st_mode & 07777);
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as failure, since repeating it could loop forever.
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::filesystem::path TemporaryPathFor(const std::filesystem::path& target) {
    std::filesystem::path temporary = target;
    temporary += ".tmp";
    return temporary;
}

std::unique_ptr<StagedFile> StagedFile::Stage(const std::filesystem::path& target, std::string_view bytes) {
    const std::filesystem::path temporary = TemporaryPathFor(target);
    const int fd = OpenLockedTemporary(temporary);
    if (fd < 0) {
        DebugOut("cannot write " + temporary.string() + ": " + std::strerror(errno) + "\n");
        return nullptr;
    }
    // From here the object owns the descriptor, so a return on failure also unlinks the temporary
    // and closes it.
    std::unique_ptr<StagedFile> staged(new StagedFile(target, fd));
    TakePermissions(fd, target);
    // A longer leftover would otherwise keep its tail behind the new bytes. fsync comes before the
    // caller's rename, so the target's name never leads to bytes that are not yet on disk.
    if (ftruncate(fd, 0) != 0 || !WriteAll(fd, bytes) || fsync(fd) != 0) {
        DebugOut("cannot write " + temporary.string() + ": " + std::strerror(errno) + "\n");
        return nullptr;
    }
    return staged;
}

StagedFile::StagedFile(std::filesystem::path target, int descriptor)
    : target_(std::move(target)), descriptor_(descriptor) {}

StagedFile::~StagedFile() {
    // Still under the lock, so no other writer's file is removed.
    if (!replaced_) unlink(TemporaryPathFor(target_).c_str());
    // Closed last, because this releases the lock and lets the next writer in.
    close(descriptor_);
}

bool StagedFile::ReplaceTarget() {
    // The lock belongs to the open file, not its name, so it outlasts the rename. A writer waiting
    // on it then finds the name gone or changed and starts over. If the rename fails, the
    // destructor removes the temporary.
    replaced_ = rename(TemporaryPathFor(target_).c_str(), target_.c_str()) == 0;
    return replaced_;
}

bool SyncFolder(const std::filesystem::path& folder) {
    // A target without a folder part has an empty parent path, which stands for the current
    // folder.
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

namespace {

// The whole file when it is exactly size bytes long.
bool ReadExactly(int fd, std::size_t size, std::string& bytes) {
    struct stat status {};
    // The size is compared before anything is allocated or read, so a leftover of another length
    // costs no more than this call.
    if (fstat(fd, &status) != 0 || static_cast<std::size_t>(status.st_size) != size) return false;
    bytes.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, bytes.data() + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        // 0 means the file became shorter after fstat.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool FinishUnusedTemporaryFile(const std::filesystem::path& target, std::size_t size,
                               const std::function<bool(std::string_view bytes)>& isExpected) {
    const std::filesystem::path temporary = TemporaryPathFor(target);
    const int fd = open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    std::string bytes;
    // The order matters: the lock comes before the name check and the read, so no writer that
    // honours it changes the bytes in between, and the rename runs only when all other tests have
    // passed. LOCK_NB makes a live writer's file an immediate false.
    const bool finished = IsRegular(fd) && flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, temporary) &&
                          ReadExactly(fd, size, bytes) && isExpected(bytes) &&
                          rename(temporary.c_str(), target.c_str()) == 0;
    close(fd);
    return finished;
}

void RemoveUnusedTemporaryFile(const std::filesystem::path& temporary) {
    const int fd = open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A link or pipe at the name is nobody's file in progress.
        if (errno == ELOOP) unlink(temporary.c_str());
        return;
    }
    // Something other than a regular file is removed without a lock, as Stage writes only to
    // regular ones. A regular file goes only if its lock is free and the name still leads to it;
    // otherwise the unlink could hit a newer writer's file.
    if (!IsRegular(fd) || (flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, temporary))) {
        DebugOut("removed stale " + temporary.string() + "\n");
        unlink(temporary.c_str());
    }
    close(fd);
}

}  // namespace kestrava
