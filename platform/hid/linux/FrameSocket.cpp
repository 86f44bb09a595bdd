/*
 * Carries length-prefixed frames over Unix stream sockets and makes sure the peer belongs to the
 * same user before a caller gets a connection. ReceiveFrame sets one deadline, waits for the first
 * byte, then reads the header and the payload against that same deadline. SendControl strings the
 * parts together: connect, send one command, take one reply, close. Sockets from ConnectSocket
 * belong to the caller, who closes them.
 */
#include "platform/hid/linux/FrameSocket.h"

#include "platform/base/RuntimeFolder.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace kestrava::wire {
namespace {

using Clock = std::chrono::steady_clock;

// A negative timeoutMs becomes poll's -1, no limit, whatever the deadline says. A deadline already
// passed gives 0, so poll still looks once for data that has arrived.
int RemainingMs(Clock::time_point deadline, int timeoutMs) {
    if (timeoutMs < 0) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : int(left);
}

// Reads exactly size bytes before the deadline.
ReceiveStatus ReadExactly(int fd, uint8_t* data, size_t size, Clock::time_point deadline, int timeoutMs) {
    size_t done = 0;
    while (done < size) {
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, RemainingMs(deadline, timeoutMs));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return ReceiveStatus::Failed;
        if (ready == 0) return ReceiveStatus::TimedOut;
        ssize_t n = recv(fd, data + done, size - done, 0);
        // Going round again polls with the time that is left, so interruptions do not extend the
        // deadline.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return ReceiveStatus::Failed;
        // A stream socket returns 0 when the peer has closed its end, even in the middle of a
        // frame.
        if (n == 0) return ReceiveStatus::Closed;
        done += size_t(n);
    }
    return ReceiveStatus::Ok;
}

// Waits until fd is readable, or a byte arrives on cancelFd.
ReceiveStatus WaitReadable(int fd, int cancelFd, Clock::time_point deadline, int timeoutMs) {
    for (;;) {
        pollfd p[2] = {{fd, POLLIN, 0}, {cancelFd, POLLIN, 0}};
        int ready = poll(p, cancelFd >= 0 ? 2 : 1, RemainingMs(deadline, timeoutMs));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return ReceiveStatus::Failed;
        if (ready == 0) return ReceiveStatus::TimedOut;
        // The cancel is looked at before the data, so it wins when both are ready.
        if (cancelFd >= 0 && (p[1].revents & POLLIN)) return ReceiveStatus::Cancelled;
        // A hangup or socket error on fd also ends up here as Ok; the recv that follows tells
        // which it was.
        return ReceiveStatus::Ok;
    }
}

}  // namespace

std::string DefaultSocketPath() {
    std::string folder = RuntimeFolder();
    return folder.empty() ? std::string() : folder + "/sim.socket";
}

namespace {

int ConnectAnyPeer(const std::string& path) {
    sockaddr_un addr{};
    // The >= keeps room for the terminating NUL that the copy below includes: sun_path has 108
    // bytes on Linux, so 107 characters is the longest path.
    if (path.empty() || path.size() >= sizeof(addr.sun_path)) return -1;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int ConnectSocket(const std::string& path) {
    int fd = ConnectAnyPeer(path);
    // A keyboard served by another user could be anyone's: talk only to our own.
    if (fd >= 0 && !PeerIsSameUser(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SocketIsServed(const std::string& path) {
    int fd = ConnectAnyPeer(path);
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool SendFrame(int fd, MessageType type, std::span<const uint8_t> payload) {
    std::vector<uint8_t> bytes = EncodeFrame(type, payload);
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE
        // would end the process by default.
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

ReceiveStatus ReceiveFrame(int fd, Frame& frame, int timeoutMs, size_t maxBytes, int cancelFd) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    // cancelFd is watched here and not during the reads below, so a cancel cannot leave half a
    // frame in the stream.
    ReceiveStatus status = WaitReadable(fd, cancelFd, deadline, timeoutMs);
    if (status != ReceiveStatus::Ok) return status;
    uint8_t header[kFrameHeaderBytes];
    status = ReadExactly(fd, header, sizeof(header), deadline, timeoutMs);
    if (status != ReceiveStatus::Ok) return status;
    Reader r(header);
    uint32_t length = r.U32();
    // The length counts the type byte and the payload: 5 means a type and 4 payload bytes, 1 an
    // empty payload, and 0 would leave no type. The limit is checked before the payload is
    // allocated, so a huge length costs no memory.
    if (length == 0 || length - 1 > maxBytes) return ReceiveStatus::Failed;
    frame.type = MessageType(r.U8());
    frame.payload.assign(length - 1, 0);
    return ReadExactly(fd, frame.payload.data(), frame.payload.size(), deadline, timeoutMs);
}

bool PeerIsSameUser(int fd) {
    ucred cred{};
    socklen_t size = sizeof(cred);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof(cred)) return false;
    return cred.uid == getuid();
}

bool SendControl(const std::string& socketPath, const std::string& command, std::string* reply,
                 bool* accepted) {
    int fd = ConnectSocket(socketPath);
    if (fd < 0) return false;
    Frame frame;
    // The chain stops at the first failure, and the non-empty payload it demands is what makes
    // reading byte 0 below valid.
    bool ok = SendFrame(fd, MessageType::Control,
                        std::span(reinterpret_cast<const uint8_t*>(command.data()), command.size())) &&
              ReceiveFrame(fd, frame, 10000, kMaxReplyBytes) == ReceiveStatus::Ok &&
              frame.type == MessageType::ControlReply && !frame.payload.empty();
    close(fd);
    if (!ok) return false;
    *accepted = frame.payload[0] != 0;
    // Byte 0 was the accepted flag and the rest is the text: 1, 'o', 'k' gives true and "ok". Both
    // outputs stay untouched when false is returned.
    reply->assign(frame.payload.begin() + 1, frame.payload.end());
    return true;
}

}  // namespace kestrava::wire
