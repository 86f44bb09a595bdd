#include "platform/linux/UnixStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kestrava {

UnixStream::~UnixStream() { Close(); }

bool UnixStream::Connect(const QString& path) {
    Close();
    const QByteArray name = path.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || static_cast<size_t>(name.size()) >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) return false;
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        Close();
        return false;
    }
    fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &UnixStream::ReadSome);
    return true;
}

void UnixStream::Write(const QByteArray& bytes) {
    qsizetype done = 0;
    while (m_fd >= 0 && done < bytes.size()) {
        const ssize_t sent = send(m_fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done), MSG_NOSIGNAL);
        if (sent > 0) {
            done += sent;
        } else if (errno != EINTR) {
            Broken();
        }
    }
}

QByteArray UnixStream::ReadAll() {
    QByteArray bytes;
    bytes.swap(m_received);
    return bytes;
}

void UnixStream::Close() {
    m_notifier.reset();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

void UnixStream::ReadSome() {
    char buffer[16384];
    for (;;) {
        const ssize_t got = recv(m_fd, buffer, sizeof(buffer), 0);
        if (got > 0) {
            m_received.append(buffer, got);
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        const bool ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        if (!m_received.isEmpty()) emit readyRead();
        if (ended && m_fd >= 0) Broken();
        return;
    }
}

void UnixStream::Broken() {
    Close();
    emit closed();
}

}  // namespace kestrava
