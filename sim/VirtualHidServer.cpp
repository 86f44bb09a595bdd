/*
 * Serves the emulated keyboard on a Unix stream socket from a single poll loop. Listen has to
 * succeed before Run; Run then lets ReadFrom collect bytes and cut them into frames, and Dispatch
 * passes each frame to keyboard_ and replies on the same socket. A client starts Unbound and
 * becomes a Device through Open or a Watcher through Watch, for as long as it is connected.
 * DeliverEvents pushes what the keyboard has queued in the meantime. A handler that returns false
 * gets its client dropped, and clients_ owns the descriptors it is keyed by.
 */
#include "sim/VirtualHidServer.h"

#include "platform/base/DebugOut.h"
#include "platform/hid/linux/FrameSocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace kestrava {
namespace {

using wire::Frame;
using wire::MessageType;

constexpr int kPollMs = 100;

// A client that stops reading must not stall the keyboard for long.
void LimitSendTime(int fd) {
    // Two seconds. Accepted sockets are blocking, so a send to a full buffer would otherwise wait
    // without end and hold up the only loop.
    timeval limit{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
}

}  // namespace

VirtualHidServer::~VirtualHidServer() {
    for (auto& [fd, client] : clients_) close(fd);
    // listenFd_ stays set only after a successful Listen, so a server that failed to start does
    // not remove the socket file of another.
    if (listenFd_ >= 0) {
        close(listenFd_);
        unlink(path_.c_str());
    }
}

bool VirtualHidServer::Listen(const std::string& path, std::string* error) {
    // The socket listens under another name first and then takes its own: a client that finds the
    // path connects, where between bind and listen it would be refused.
    const std::string pending = path + ".new";
    sockaddr_un addr{};
    // The longer, temporary name must fit with its terminator. With the 108 bytes Linux has for
    // sun_path, pending may have 107 characters and path 103.
    if (path.empty() || pending.size() >= sizeof(addr.sun_path)) {
        *error = "unusable socket path: " + path;
        return false;
    }
    struct stat st {};
    // lstat does not follow links, so a symbolic link at the path counts as "not a socket" and is
    // refused.
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            *error = "not a socket, left alone: " + path;
            return false;
        }
        // A socket file nobody serves is not deleted here; the rename below replaces it in one
        // step.
        if (wire::SocketIsServed(path)) {
            *error = "another kestrava-sim already serves " + path;
            return false;
        }
    }
    // bind fails on a name that exists. Anything but a socket is kept, and bind then reports the
    // error.
    if (lstat(pending.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(pending.c_str());  // left by a crash
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, pending.c_str(), pending.size() + 1);
    // Non-blocking, because a connection that poll announced can be gone before accept4 runs, and
    // the loop must not wait for the next one.
    listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        *error = "cannot bind " + pending + ": " + std::strerror(errno);
        // The message is complete by now; close could overwrite errno.
        if (listenFd_ >= 0) close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    // Set before listen, while nobody can connect yet, so the mode holds from the first connection
    // on.
    chmod(pending.c_str(), 0600);
    if (listen(listenFd_, 16) != 0 || rename(pending.c_str(), path.c_str()) != 0) {
        *error = "cannot listen on " + path + ": " + std::strerror(errno);
        close(listenFd_);
        listenFd_ = -1;
        unlink(pending.c_str());
        return false;
    }
    path_ = path;
    return true;
}

void VirtualHidServer::Run(const std::atomic<bool>& stop) {
    while (!stop.load()) {
        // Rebuilt every round, since clients come and go. Entry 0 is the listening socket and
        // clients start at 1.
        std::vector<pollfd> fds{{listenFd_, POLLIN, 0}};
        for (auto& [fd, client] : clients_) fds.push_back({fd, POLLIN, 0});
        int ready = poll(fds.data(), fds.size(), kPollMs);
        // After an interrupted poll ready is negative, so reading and accepting are skipped and
        // the round only delivers events.
        if (ready < 0 && errno != EINTR) break;
        for (size_t i = 1; ready > 0 && i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            // Looked up again because DeliverEvents, after an earlier client in this round, may
            // have dropped this one.
            auto it = clients_.find(fds[i].fd);
            if (it != clients_.end() && !ReadFrom(it->first, it->second)) Drop(fds[i].fd);
            // Running this after each client sends the reply before the events its request caused,
            // and closes stale devices before their next request is read.
            DeliverEvents();
        }
        // Accepting comes after the client loop: a descriptor number freed in the loop could
        // otherwise go to a new client and be matched with the old one's poll result.
        if (ready > 0 && (fds[0].revents & POLLIN)) Accept();
        DeliverEvents();
    }
    // The keyboard is gone for everyone connected.
    for (auto& [fd, client] : clients_) close(fd);
    // Emptied so that the destructor does not close the same descriptors again.
    clients_.clear();
}

void VirtualHidServer::Accept() {
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    if (!wire::PeerIsSameUser(fd)) {
        DebugOut("kestrava-sim: refused a peer of another user");
        keyboard_.PeerRefused();
        close(fd);
        return;
    }
    LimitSendTime(fd);
    clients_[fd] = Client{};
}

// Reads what is waiting and handles every whole frame; false to drop the client.
bool VirtualHidServer::ReadFrom(int fd, Client& client) {
    // One read of at most 4096 bytes per round keeps a busy client from holding the loop; poll
    // announces the rest again.
    uint8_t chunk[4096];
    ssize_t n = recv(fd, chunk, sizeof(chunk), MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    // Zero means the peer closed its end.
    if (n <= 0) return false;
    client.received.insert(client.received.end(), chunk, chunk + n);
    while (client.received.size() >= wire::kFrameHeaderBytes) {
        wire::Reader r(client.received);
        uint32_t length = r.U32();
        // The length counts the type byte and the payload: 3 means a type and two payload bytes, 7
        // bytes in all with the length itself. Zero is tested first, as length - 1 would wrap
        // around.
        if (length == 0 || length - 1 > wire::kMaxRequestBytes) return false;
        if (client.received.size() < 4 + size_t(length)) break;
        Frame frame;
        frame.type = MessageType(r.U8());
        frame.payload.assign(client.received.begin() + wire::kFrameHeaderBytes,
                             client.received.begin() + 4 + length);
        client.received.erase(client.received.begin(), client.received.begin() + 4 + length);
        if (!Dispatch(fd, client, frame)) return false;
        // Must come before client is used again, since the reference ends with its map entry.
        if (!clients_.count(fd)) return true;
    }
    return true;
}

// Enumerate and Control work in every role, Open and Watch only while Unbound, and report requests
// only for a Device. A frame out of turn or of another type gets no reply; the client is dropped.
bool VirtualHidServer::Dispatch(int fd, Client& client, const Frame& frame) {
    wire::Reader r(frame.payload);
    switch (frame.type) {
        case MessageType::Enumerate: {
            wire::Writer w;
            auto collections = keyboard_.Collections();
            size_t count = std::min(collections.size(), wire::kMaxCollections);
            w.U8(keyboard_.Plugged() ? 1 : 0).U32(keyboard_.Generation()).U8(uint8_t(count));
            for (size_t i = 0; i < count; ++i) wire::EncodeCollection(w, uint8_t(i), collections[i]);
            return wire::SendFrame(fd, MessageType::EnumerateReply, w.Take());
        }
        case MessageType::Open:
            return client.role == Role::Unbound && HandleOpen(fd, client, r);
        case MessageType::SetFeature:
        case MessageType::GetFeature:
        case MessageType::Write:
            return client.role == Role::Device && HandleDeviceRequest(fd, client, frame);
        case MessageType::Watch: {
            if (client.role != Role::Unbound) return false;
            // The current state goes out at once, so a watcher has a starting point and hears of
            // later changes through DeliverEvents.
            client.role = Role::Watcher;
            auto payload = wire::Writer().U8(keyboard_.Plugged() ? 1 : 0).U32(keyboard_.Generation()).Take();
            return wire::SendFrame(fd, MessageType::PlugEvent, payload);
        }
        case MessageType::Control: {
            bool accepted = false;
            std::string command(frame.payload.begin(), frame.payload.end());
            std::string reply = keyboard_.Control(command, &accepted);
            auto payload = wire::Writer().U8(accepted ? 1 : 0).Text(reply).Take();
            return wire::SendFrame(fd, MessageType::ControlReply, payload);
        }
        default:
            return false;
    }
}

// A refused open is answered with NotFound and leaves the client Unbound, free to try again. A
// generation of 1 is refused once the keyboard is at 2, even if the index exists.
bool VirtualHidServer::HandleOpen(int fd, Client& client, wire::Reader& r) {
    uint32_t generation = r.U32();
    uint8_t index = r.U8();
    r.U8();  // access: both collections may be opened either way, as hidraw allows
    auto collections = keyboard_.Collections();
    wire::Writer w;
    if (!r.ok() || !keyboard_.Plugged() || generation != keyboard_.Generation() ||
        index >= collections.size()) {
        w.U8(uint8_t(HidError::NotFound));
        return wire::SendFrame(fd, MessageType::OpenReply, w.Take());
    }
    client.role = Role::Device;
    client.collection = index;
    client.generation = generation;
    w.U8(uint8_t(HidError::None));
    wire::EncodeCollection(w, index, collections[index]);
    return wire::SendFrame(fd, MessageType::OpenReply, w.Take());
}

// A request the keyboard refuses is answered with 0 and the connection stays open; false is
// returned only when sending fails.
bool VirtualHidServer::HandleDeviceRequest(int fd, Client& client, const Frame& frame) {
    if (frame.type == MessageType::GetFeature) {
        wire::Reader r(frame.payload);
        size_t length = r.U16();
        uint8_t reportId = r.U8();
        std::vector<uint8_t> report(std::min<size_t>(length, wire::kMaxRequestBytes), 0);
        // A requested length of 0 gives an empty buffer, and report[0] must not be touched then.
        bool ok = r.ok() && !report.empty();
        if (ok) {
            report[0] = reportId;
            ok = keyboard_.GetFeature(client.collection, report);
        }
        wire::Writer w;
        w.U8(ok ? 1 : 0);
        if (ok) w.Bytes(report);
        return wire::SendFrame(fd, MessageType::GetFeatureReply, w.Take());
    }
    bool ok = frame.type == MessageType::SetFeature ? keyboard_.SetFeature(client.collection, frame.payload)
                                                    : keyboard_.Write(client.collection, frame.payload);
    return wire::SendFrame(fd, MessageType::Result, wire::Writer().U8(ok ? 1 : 0).Take());
}

// The plug payload is built from the present state, not from the event. If an unplug and a plug
// are queued together, watchers get the new generation twice, and old devices are still found by
// their generation number.
void VirtualHidServer::DeliverEvents() {
    for (const VirtualKeyboardEvent& event : keyboard_.TakeEvents()) {
        // Failed clients are collected first, because Drop erases from the map being iterated.
        std::vector<int> lost;
        if (event.kind == VirtualKeyboardEvent::Kind::PlugChanged) {
            auto payload = wire::Writer().U8(keyboard_.Plugged() ? 1 : 0).U32(keyboard_.Generation()).Take();
            for (auto& [fd, client] : clients_) {
                // A stale device gets no message; the closed connection is its sign that the
                // keyboard went away.
                bool stale = client.role == Role::Device &&
                             (!keyboard_.Plugged() || client.generation != keyboard_.Generation());
                if (stale ||
                    (client.role == Role::Watcher && !wire::SendFrame(fd, MessageType::PlugEvent, payload)))
                    lost.push_back(fd);
            }
        } else {
            for (auto& [fd, client] : clients_) {
                if (client.role != Role::Device || client.collection != wire::kInputCollection) continue;
                if (!wire::SendFrame(fd, MessageType::InputReport, event.report)) lost.push_back(fd);
            }
        }
        for (int fd : lost) Drop(fd);
    }
}

// Closes only what was still in the map. A second close of the same number could hit a descriptor
// opened since.
void VirtualHidServer::Drop(int fd) {
    if (clients_.erase(fd)) close(fd);
}

}  // namespace kestrava
