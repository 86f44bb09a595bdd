#include "platform/Messenger.h"

#include "platform/base/DebugOut.h"
#include "platform/base/RuntimeFolder.h"
#include "platform/linux/UnixDatagram.h"

#include <QPointer>
#include <QSocketNotifier>

#include <unistd.h>

namespace kestrava {
namespace {

// Letters, digits, '-' and '_' stay; every other byte of the UTF-8 title becomes %XX, so any
// title is one safe file name and two titles never share one.
std::string EncodeTitle(const QString& title) {
    static const char hex[] = "0123456789ABCDEF";
    std::string name;
    for (unsigned char c : title.toUtf8()) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_';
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

struct Endpoint::Socket {
    int fd = -1;
    std::string path;
    std::unique_ptr<QSocketNotifier> notifier;

    ~Socket() {
        notifier.reset();
        if (fd >= 0) {
            unixdgram::FolderLock lock(path);
            unlink(path.c_str());
            close(fd);
        }
    }
};

Endpoint::Endpoint(QObject* parent) : QObject(parent) {}

Endpoint::~Endpoint() = default;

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
    socket_->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(socket_->notifier.get(), &QSocketNotifier::activated, this, &Endpoint::ReadPending);
    title_ = title;
    ++generation_;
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

void Endpoint::ReadPending() {
    // A handler may close, reopen or delete this endpoint; stop reading once it did.
    QPointer<Endpoint> self(this);
    const quint64 generation = generation_;
    PostedMessage message;
    while (self && socket_ && generation == generation_) {
        switch (unixdgram::ReceiveOne(socket_->fd, &message)) {
        case unixdgram::Receive::Empty:
            return;
        case unixdgram::Receive::Dropped:
            break;
        case unixdgram::Receive::Message:
            emit messageReceived(message.message, message.wParam, message.lParam);
            break;
        }
    }
}

}  // namespace kestrava
