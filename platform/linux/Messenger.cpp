#include "platform/Messenger.h"

#include "platform/base/DebugOut.h"
#include "platform/base/RuntimeFolder.h"
#include "platform/linux/UnixDatagram.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <thread>

namespace kestrava {
namespace {

// Letters, digits, '-' and '_' stay; every other byte of the UTF-8 title becomes %XX, so any
// title is one safe file name and two titles never share one.
std::string EncodeTitle(const QString& title) {
    static const char hex[] = "0123456789ABCDEF";
    std::string name;
    for (unsigned char c : title.toUtf8()) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_';
        if (plain) {
            name += static_cast<char>(c);
        } else {
            name += '%';
            name += hex[c >> 4];
            name += hex[c & 15];
        }
    }
    return name;
}

std::string SocketPath(const QString& title) {
    return EndpointPath(title).toStdString();
}

}  // namespace

QString EndpointPath(const QString& title) {
    if (title.isEmpty()) return {};
    std::string folder = RuntimeFolder();
    if (folder.empty()) return {};
    std::string path = folder + "/msg-" + EncodeTitle(title);
    if (path.size() >= 108) return {};  // sockaddr_un::sun_path
    return QString::fromStdString(path);
}

bool FindEndpoint(const QString& title) {
    std::string path = SocketPath(title);
    return !path.empty() && unixdgram::ProbeEndpoint(path) == unixdgram::Probe::Live;
}

bool Post(const QString& title, uint32_t message, uint64_t wParam, int64_t lParam) {
    std::string path = SocketPath(title);
    if (path.empty()) return false;
    switch (unixdgram::SendTo(path, {message, wParam, lParam})) {
        case unixdgram::Send::Sent:
            return true;
        case unixdgram::Send::NoEndpoint:
            return false;
        case unixdgram::Send::Failed:
            break;
    }
    DebugOut("Messenger: post to " + title.toStdString() + " failed");
    return false;
}

// A thread takes every datagram off the socket as soon as it arrives and queues it for the
// owner's thread, so a busy owner never makes the small socket queue overflow and lose posts.
struct Endpoint::Socket {
    int fd = -1;
    int stopFd = -1;
    std::string path;
    std::thread reader;
    std::atomic<int> waiting{0};  // taken off the socket, not yet delivered

    ~Socket() {
        if (reader.joinable()) {
            uint64_t one = 1;
            if (write(stopFd, &one, sizeof(one)) < 0) DebugOut("Messenger: cannot stop the reader");
            reader.join();
        }
        if (stopFd >= 0) close(stopFd);
        if (fd >= 0) {
            unixdgram::FolderLock lock(path);
            unlink(path.c_str());
            close(fd);
        }
    }
};

Endpoint::Endpoint(QObject* parent) : QObject(parent) {}

Endpoint::~Endpoint() {
    Close();
}

bool Endpoint::Open(const QString& title) {
    if (socket_ && title == title_) return true;
    Close();
    std::string path = SocketPath(title);
    if (path.empty()) {
        DebugOut("Messenger: no endpoint can be made for " + title.toStdString());
        return false;
    }
    int fd = unixdgram::OpenReceiver(path);
    if (fd < 0) {
        DebugOut("Messenger: endpoint taken or unavailable: " + title.toStdString());
        return false;
    }
    socket_ = std::make_unique<Socket>();
    socket_->fd = fd;
    socket_->path = path;
    socket_->stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (socket_->stopFd < 0) {
        socket_.reset();
        return false;
    }
    title_ = title;
    ++generation_;
    socket_->reader = std::thread(
        [this, socket = socket_.get(), generation = generation_] { ReadLoop(socket, generation); });
    return true;
}

void Endpoint::Close() {
    socket_.reset();
    title_.clear();
}

bool Endpoint::IsOpen() const {
    return socket_ != nullptr;
}

QString Endpoint::Title() const {
    return title_;
}

void Endpoint::ReadLoop(Socket* socket, quint64 generation) {
    pollfd fds[2] = {{socket->fd, POLLIN, 0}, {socket->stopFd, POLLIN, 0}};
    for (;;) {
        // Past the limit the socket is left to fill, so senders learn that the owner does not keep up.
        const bool full = socket->waiting.load() >= kMaxWaiting;
        fds[0].events = full ? 0 : POLLIN;
        if (poll(fds, 2, full ? 10 : -1) < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
        if (full || !(fds[0].revents & POLLIN)) continue;
        PostedMessage message;
        switch (unixdgram::ReceiveOne(socket->fd, &message)) {
            case unixdgram::Receive::Empty:
            case unixdgram::Receive::Dropped:
                break;
            case unixdgram::Receive::Message:
                ++socket->waiting;
                QMetaObject::invokeMethod(
                    this, [this, generation, message] { Deliver(generation, message); },
                    Qt::QueuedConnection);
                break;
        }
    }
}

// On the owner's thread. A handler may close or reopen this endpoint: what the old socket had
// taken in is then dropped, as a closed window's messages are.
void Endpoint::Deliver(quint64 generation, const PostedMessage& message) {
    if (!socket_ || generation != generation_) return;
    --socket_->waiting;
    emit messageReceived(message.message, message.wParam, message.lParam);
}

}  // namespace kestrava
