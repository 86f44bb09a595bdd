/*
 * Drives the client side of a Unix stream socket from the Qt event loop. Connect sets up a
 * notifier that calls ReadSome, which gathers bytes in received_ until ReadAll takes them. A
 * stream that ends or fails goes through Broken, which closes first and then emits closed().
 */
#include "platform/linux/UnixStream.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "platform/base/DebugOut.h"

namespace kestrava {
namespace {

// Read in pieces of at most this much: a peer that never stops sending cannot hold the event loop
// nor grow what waits to be handled without bound.
constexpr qsizetype kMostUnhandled = 1 << 20;

// A socket in a folder another user could write may be theirs.
bool PeerIsThisUser(int fd) {
    ucred peer{};
    socklen_t length = sizeof(peer);
    // The kernel supplies the peer's uid; if it cannot be had, the peer counts as foreign.
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid();
}

}  // namespace

UnixStream::~UnixStream() {
    Close();
}

bool UnixStream::Connect(const QString& path) {
    Close();
    const QByteArray name = path.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || static_cast<size_t>(name.size()) >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        Close();
        return false;
    }
    if (!PeerIsThisUser(fd_)) {
        DebugOut("UnixStream: " + name.toStdString() + " is served by another user; not used\n");
        Close();
        return false;
    }
    // Done after connecting, so connect itself could still wait for a final answer. ReadSome needs
    // it: once drained, recv must return EAGAIN instead of blocking.
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &UnixStream::ReadSome);
    return true;
}

void UnixStream::Write(const QByteArray& bytes) {
    qsizetype done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
        const ssize_t sent =
            send(fd_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done), MSG_NOSIGNAL);
        if (sent > 0) {
            done += sent;
        } else if (errno != EINTR) {
            // A full send buffer (EAGAIN) ends here too. Broken sets fd_ to -1, which stops the
            // loop.
            Broken();
        }
    }
}

QByteArray UnixStream::ReadAll() {
    QByteArray bytes;
    bytes.swap(received_);
    return bytes;
}

void UnixStream::Close() {
    // The notifier goes first, so it never watches a closed descriptor.
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void UnixStream::ReadSome() {
    char buffer[16384];
    while (received_.size() < kMostUnhandled) {
        const ssize_t got = recv(fd_, buffer, sizeof(buffer), 0);
        if (got > 0) {
            received_.append(buffer, got);
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        const bool ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        // Handed out before closed(), so the last bytes are not lost.
        if (!received_.isEmpty()) emit readyRead();
        // A readyRead handler may have called Close, as SwayFocus does on garbage; then closed()
        // must not follow.
        if (ended && fd_ >= 0) Broken();
        return;
    }
    emit readyRead();  // the rest when the loop comes back
}

void UnixStream::Broken() {
    Close();
    emit closed();
}

}  // namespace kestrava
