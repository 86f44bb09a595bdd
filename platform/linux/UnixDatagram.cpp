/*
 * Carries posted messages between processes, one per datagram, over Unix sockets bound to paths.
 * OpenReceiver binds an endpoint, SendTo connects and sends, and ReceiveOne checks the sender's
 * uid before it decodes. A socket file outlives the process that bound it, so a refused connect is
 * taken as the sign of a stale one. Stale files are removed under FolderLock; otherwise two
 * processes could both find the same file stale, and one would delete the endpoint the other had
 * just bound.
 */
#include "platform/linux/UnixDatagram.h"

#include "platform/base/DebugOut.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace kestrava::unixdgram {
namespace {

// How long a post waits for a receiver that takes nothing in, and how often it looks again.
constexpr int kSendWaitMs = 2000;
constexpr int kSendPollMs = 50;

bool MakeAddress(const std::string& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    // A path must be shorter than the field, so a zero from the memset still ends it: 108 bytes
    // hold at most 107 characters.
    if (path.empty() || path.size() >= sizeof(address->sun_path)) return false;
    std::memcpy(address->sun_path, path.data(), path.size());
    return true;
}

int NewSocket() {
    return socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

bool IsSocketFile(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Tries a throwaway socket. Connecting a datagram socket sends nothing, so a live owner notices
// nothing. Only ECONNREFUSED counts; after other errors the file is left alone.
bool Refused(const sockaddr_un& address) {
    int fd = NewSocket();
    if (fd < 0) return false;
    bool refused = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 &&
                   errno == ECONNREFUSED;
    close(fd);
    return refused;
}

// Removes a stale socket, checking again under the folder lock so that an endpoint bound at the
// same path meanwhile is never removed.
void RemoveStale(const std::string& path, const sockaddr_un& address) {
    // Must not be called with a FolderLock already held: flock treats two opens of a file as
    // separate holders even within one process, so it would wait for itself. OpenReceiver
    // therefore unlinks directly.
    FolderLock lock(path);
    if (IsSocketFile(path) && Refused(address)) unlink(path.c_str());
}

}  // namespace

FolderLock::FolderLock(const std::string& socketPath) {
    // "/run/x/a" gives "/run/x/". Without a slash, npos + 1 wraps to 0 and the folder is empty, so
    // the lock file lands in the current directory.
    std::string folder = socketPath.substr(0, socketPath.rfind('/') + 1);
    fd_ = open((folder + ".endpoints.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ >= 0) {
        while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

FolderLock::~FolderLock() {
    // Closing the descriptor also releases the lock.
    if (fd_ >= 0) close(fd_);
}

Probe ProbeEndpoint(const std::string& path) {
    sockaddr_un address;
    if (!MakeAddress(path, &address) || !IsSocketFile(path)) return Probe::Absent;
    int fd = NewSocket();
    if (fd < 0) return Probe::Absent;
    int result = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    // Saved because close may change errno.
    int error = errno;
    close(fd);
    if (result == 0) return Probe::Live;
    if (error == ECONNREFUSED) {
        RemoveStale(path, address);  // its process is gone
        return Probe::Stale;
    }
    return Probe::Absent;
}

int OpenReceiver(const std::string& path) {
    sockaddr_un address;
    if (!MakeAddress(path, &address)) return -1;
    int fd = NewSocket();
    if (fd < 0) return -1;
    int on = 1;
    // Set before bind, so that no datagram can be queued without credentials.
    if (setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof(on)) != 0) {
        close(fd);
        return -1;
    }
    // Held until return, so that the first bind, the check, the unlink and the second bind are one
    // step for others.
    FolderLock lock(path);
    auto bindIt = [&] { return bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0; };
    bool bound = bindIt();
    // The address is also in use when a live process or an ordinary file has the path; neither may
    // be unlinked.
    if (!bound && errno == EADDRINUSE && IsSocketFile(path) && Refused(address)) {
        unlink(path.c_str());  // left behind by a process that is gone
        bound = bindIt();
    }
    if (!bound) {
        close(fd);
        return -1;
    }
    return fd;
}

Receive ReceiveOne(int fd, PostedMessage* message) {
    // With the spare byte, a datagram one byte too long reaches DecodeMessage with its real
    // length; a longer one sets MSG_TRUNC.
    uint8_t buffer[kMessageWireSize + 1];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    iovec io{buffer, sizeof(buffer)};
    msghdr header{};
    header.msg_iov = &io;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof(control);
    ssize_t length = recvmsg(fd, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    // An interrupted read is Dropped, not Empty, so a caller reading until Empty does not stop
    // early.
    if (length < 0) return errno == EINTR ? Receive::Dropped : Receive::Empty;

    const ucred* credentials = nullptr;
    // The whole list is walked before any check returns, since descriptors that came along must be
    // closed even when the datagram is dropped.
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
            c->cmsg_len == CMSG_LEN(sizeof(ucred))) {
            credentials = reinterpret_cast<const ucred*>(CMSG_DATA(c));
        } else if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
            // Nobody has a reason to pass us descriptors; do not keep them.
            size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int passed;
                std::memcpy(&passed, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
                close(passed);
            }
        }
    }
    if (!credentials || credentials->uid != getuid()) {
        DebugOut("Messenger: datagram from another user dropped");
        return Receive::Dropped;
    }
    if (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) {
        DebugOut("Messenger: malformed datagram dropped");
        return Receive::Dropped;
    }
    auto decoded = DecodeMessage({buffer, static_cast<size_t>(length)});
    if (!decoded) {
        DebugOut("Messenger: malformed datagram dropped");
        return Receive::Dropped;
    }
    *message = *decoded;
    return Receive::Message;
}

// Connected, the socket can wait for room in the receiver's queue instead of failing at once.
Send SendTo(const std::string& path, const PostedMessage& message) {
    sockaddr_un address;
    if (!MakeAddress(path, &address)) return Send::NoEndpoint;
    int fd = NewSocket();
    if (fd < 0) return Send::Failed;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        int error = errno;
        close(fd);
        if (error == ECONNREFUSED) {
            RemoveStale(path, address);
            return Send::NoEndpoint;
        }
        // ENOENT means nobody has bound the path; other errors, such as missing permission, are
        // failures.
        return error == ENOENT ? Send::NoEndpoint : Send::Failed;
    }
    uint8_t datagram[kMessageWireSize];
    EncodeMessage(message, datagram);
    Send result = Send::Failed;
    // Fixed once before the loop, so repeated waits cannot extend it, and steady, so setting the
    // clock does not matter.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSendWaitMs);
    for (;;) {
        ssize_t sent = send(fd, datagram, sizeof(datagram), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent == static_cast<ssize_t>(sizeof(datagram))) {
            result = Send::Sent;
            break;
        }
        // Only a full queue (EAGAIN) or a signal is worth another try, and only until the
        // deadline.
        if (sent >= 0 || (errno != EAGAIN && errno != EINTR) || std::chrono::steady_clock::now() >= deadline)
            break;
        pollfd p{fd, POLLOUT, 0};
        // The result does not matter: after room, timeout or signal, send is tried again. A last
        // wait begun just before 2000 ms ends near 2050.
        poll(&p, 1, kSendPollMs);
    }
    close(fd);
    return result;
}

}  // namespace kestrava::unixdgram
