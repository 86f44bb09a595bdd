/*
 * Presents a simulated keyboard, served by another process over a Unix socket, as HID devices.
 * Enumerate uses a short-lived connection, while each opened device holds its own and sends
 * requests on it one at a time. A watcher thread keeps a further connection, turns plug messages
 * into queued events and writes to a pipe that the user of the backend can poll. Devices share a
 * WakeSignal with the watcher: one that loses its peer signals it, which ends the watch connection
 * and leads to an unplug event. The same signal, sent after stopping_ is set, ends the thread.
 */
#include "platform/hid/linux/VirtualHidBackend.h"

#include "platform/base/DebugOut.h"
#include "platform/hid/linux/FrameSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kestrava {
namespace {

using wire::Frame;
using wire::MessageType;
using wire::ReceiveStatus;

constexpr char kPathPrefix[] = "kestrava-sim/";
// The longest pause between two watch connections; a wake signal cuts it short.
constexpr int kReconnectMs = 250;

struct VirtualPath {
    uint32_t generation = 0;
    uint8_t collection = 0;
};

// The extra %c catches trailing text: "kestrava-sim/7/2" converts two values and passes,
// "kestrava-sim/7/2x" converts three and is refused. The ranges are checked before the values are
// narrowed.
bool ParsePath(const std::string& path, VirtualPath* out) {
    unsigned long generation = 0, collection = 0;
    char extra = 0;
    if (path.rfind(kPathPrefix, 0) != 0) return false;
    if (std::sscanf(path.c_str() + std::strlen(kPathPrefix), "%lu/%lu%c", &generation, &collection, &extra) !=
        2)
        return false;
    if (generation > UINT32_MAX || collection >= wire::kMaxCollections) return false;
    *out = {uint32_t(generation), uint8_t(collection)};
    return true;
}

std::string MakePath(uint32_t generation, uint8_t collection) {
    return kPathPrefix + std::to_string(generation) + "/" + std::to_string(collection);
}

// Slow means that the connection still stands but a reply may yet arrive on it; Gone means that it
// is of no more use.
enum class Answer { Ok, Slow, Gone };

// One request and its reply on a fresh or given connection.
Answer Exchange(int fd, MessageType type, std::span<const uint8_t> payload, MessageType replyType,
                Frame& reply, int timeoutMs) {
    if (!wire::SendFrame(fd, type, payload)) return Answer::Gone;
    for (;;) {
        switch (wire::ReceiveFrame(fd, reply, timeoutMs, wire::kMaxRequestBytes)) {
            case ReceiveStatus::Ok:
                // Leaves the switch, not the loop, and goes on to the type checks below.
                break;
            case ReceiveStatus::TimedOut:
            case ReceiveStatus::Cancelled:
                return Answer::Slow;
            case ReceiveStatus::Closed:
            case ReceiveStatus::Failed:
                return Answer::Gone;
        }
        if (reply.type == replyType) return Answer::Ok;
        // Input reports can come between a request and its reply, and are dropped here. Another
        // type means the two sides are out of step, so the connection is given up.
        if (reply.type != MessageType::InputReport) return Answer::Gone;
    }
}

// Opens a collection of the attachment on a new connection; -1 with the error when it cannot.
int OpenConnection(const std::string& socketPath, const VirtualPath& where, HidAccess access, int timeoutMs,
                   HidCollectionInfo* info, HidError* error) {
    int fd = wire::ConnectSocket(socketPath);
    if (fd < 0) {
        *error = HidError::NotFound;
        return -1;
    }
    // Six bytes: four for the generation, one for the collection and one that is 1 for read-write
    // access.
    auto payload = wire::Writer()
                       .U32(where.generation)
                       .U8(where.collection)
                       .U8(access == HidAccess::ReadWrite ? 1 : 0)
                       .Take();
    Frame reply;
    // A slow answer closes the connection as well, so a late OpenReply has nowhere to go.
    if (Exchange(fd, MessageType::Open, payload, MessageType::OpenReply, reply, timeoutMs) != Answer::Ok) {
        close(fd);
        *error = HidError::Failed;
        return -1;
    }
    wire::Reader r(reply.payload);
    auto status = HidError(r.U8());
    uint8_t index = 0;
    *info = wire::DecodeCollection(r, &index);
    // A refusal keeps the status the peer sent, while a reply that claims success but cannot be
    // decoded becomes Failed. By now *info has been written in either case, so callers must go by
    // the returned descriptor.
    if (status != HidError::None || !r.ok()) {
        close(fd);
        *error = status == HidError::None ? HidError::Failed : status;
        return -1;
    }
    *error = HidError::None;
    return fd;
}

// Where a device came from, so that it can open its collection again on a new connection.
struct DeviceOrigin {
    std::string socketPath;
    VirtualPath where;
    HidAccess access = HidAccess::Read;
    int replyTimeoutMs = 0;
    std::shared_ptr<WakeSignal> peerLost;  // tells the backend's watcher
};

class VirtualHidDevice : public HidDevice {
  public:
    // Takes over fd, which the destructor closes unless a slow answer has closed it already.
    VirtualHidDevice(int fd, const HidCollectionInfo& info, DeviceOrigin origin)
        : fd_(fd), info_(info), origin_(std::move(origin)) {
        cancelFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
    ~VirtualHidDevice() override {
        if (fd_ >= 0) close(fd_);
        if (cancelFd_ >= 0) close(cancelFd_);
    }

    bool SetFeature(std::span<const uint8_t> data) override {
        if (info_.featureReportLength == 0) return false;
        return Request(MessageType::SetFeature, data);
    }

    bool GetFeature(std::span<uint8_t> data) override {
        // The size travels as 16 bits, and the first byte of the buffer is sent along, so neither
        // an empty nor a larger buffer can be asked for.
        if (info_.featureReportLength == 0 || data.empty() || data.size() > UINT16_MAX) return false;
        // Held for the whole exchange: replies carry no request number, so a second request in
        // between could take this one's answer.
        std::lock_guard lock(mutex_);
        auto payload = wire::Writer().U16(uint16_t(data.size())).U8(data[0]).Take();
        Frame reply;
        if (!Ask(MessageType::GetFeature, payload, MessageType::GetFeatureReply, reply)) return false;
        wire::Reader r(reply.payload);
        bool ok = r.U8() != 0 && r.ok();
        auto bytes = r.Rest();
        if (!ok) return false;
        // Clears what the reply does not fill: with a buffer of 8 and 5 bytes received, the last 3
        // are zero. A longer reply is cut to the buffer. On failure the buffer keeps its contents.
        std::memset(data.data(), 0, data.size());
        std::memcpy(data.data(), bytes.data(), std::min(bytes.size(), data.size()));
        return true;
    }

    bool Write(std::span<const uint8_t> data) override {
        if (info_.outputReportLength == 0) return false;
        return Request(MessageType::Write, data);
    }

    int Read(std::span<uint8_t> buffer, int timeoutMs) override {
        // A collection without input reports has nothing to receive, so the call just waits for
        // its timeout or a cancel.
        if (info_.inputReportLength == 0) return WaitForCancel(timeoutMs);
        if (gone_) return -1;
        // Fixed once, so frames of other types skipped in the loop do not restart the timeout.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        for (;;) {
            int left = timeoutMs < 0
                           ? -1
                           : int(std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                            deadline - std::chrono::steady_clock::now())
                                                            .count()));
            Frame frame;
            switch (wire::ReceiveFrame(fd_, frame, left, wire::kMaxRequestBytes, cancelFd_)) {
                case ReceiveStatus::Ok:
                    // Continues the for loop, not the switch, with the time that is left.
                    if (frame.type != MessageType::InputReport) continue;
                    std::memcpy(buffer.data(), frame.payload.data(),
                                std::min(frame.payload.size(), buffer.size()));
                    return int(std::min(frame.payload.size(), buffer.size()));
                case ReceiveStatus::Cancelled:
                    // The counter must go back to zero, or the next Read would be cancelled too.
                    DrainCancel();
                    return 0;
                case ReceiveStatus::TimedOut:
                    return 0;
                case ReceiveStatus::Closed:
                case ReceiveStatus::Failed:
                    PeerGone();
                    return -1;
            }
        }
    }

    void CancelRead() override {
        // The eventfd holds the cancel until it is drained, so one sent just before Read starts is
        // not lost.
        uint64_t one = 1;
        if (write(cancelFd_, &one, sizeof(one)) < 0) DebugOut("VirtualHidDevice: cancel failed");
    }

  private:
    bool Request(MessageType type, std::span<const uint8_t> data) {
        std::lock_guard lock(mutex_);
        Frame reply;
        if (!Ask(type, data, MessageType::Result, reply)) return false;
        // Byte 0 of the Result says whether the peer carried the request out; an empty Result
        // counts as refused.
        return !reply.payload.empty() && reply.payload[0] != 0;
    }

    // A slow answer fails this request only: its late reply must not be taken for the next one's,
    // so the connection is dropped and the next request opens the collection again.
    bool Ask(MessageType type, std::span<const uint8_t> payload, MessageType replyType, Frame& reply) {
        // Once gone_ is set it stays set, so later requests fail here without touching the socket.
        // The caller must hold mutex_, because fd_ may be replaced.
        if (gone_ || !Reconnected()) return false;
        switch (Exchange(fd_, type, payload, replyType, reply, origin_.replyTimeoutMs)) {
            case Answer::Ok:
                return true;
            case Answer::Slow:
                DebugOut("VirtualHidDevice: no answer in time; the next request connects again");
                close(fd_);
                fd_ = -1;
                return false;
            case Answer::Gone:
                PeerGone();
                return false;
        }
        return false;
    }

    // Only the feature collection connects again: the input collection's reader never times out.
    bool Reconnected() {
        // fd_ is -1 after a slow answer. The same generation and collection are asked for again,
        // and the returned info is dropped because info_ already holds it from the first opening.
        if (fd_ >= 0) return true;
        HidCollectionInfo info;
        HidError error = HidError::None;
        fd_ = OpenConnection(origin_.socketPath, origin_.where, origin_.access, origin_.replyTimeoutMs, &info,
                             &error);
        if (fd_ >= 0) return true;
        // A failed reopening is final for this device, whatever the error was.
        PeerGone();
        return false;
    }

    // The keyboard or the simulator is gone although no unplug may have been seen: the watcher
    // reports one, and a plug when the keyboard is still there, so the user of the device starts over.
    void PeerGone() {
        // A reader and a requester may both notice the loss; exchange lets the first one through,
        // so the watcher is signalled once per device.
        if (gone_.exchange(true)) return;
        DebugOut("VirtualHidDevice: the virtual keyboard is gone");
        if (origin_.peerLost) origin_.peerLost->Signal();
    }

    int WaitForCancel(int timeoutMs) {
        pollfd p{cancelFd_, POLLIN, 0};
        while (poll(&p, 1, timeoutMs) < 0 && errno == EINTR) {
        }
        // A timeout and a cancel both return 0, and draining leaves no cancel behind for the next
        // call.
        DrainCancel();
        return 0;
    }

    void DrainCancel() {
        uint64_t count = 0;
        // The first read takes the whole counter and sets it to zero. The next one fails because
        // the descriptor is non-blocking, which ends the loop.
        while (read(cancelFd_, &count, sizeof(count)) > 0) {
        }
    }

    int fd_;
    int cancelFd_ = -1;
    HidCollectionInfo info_;
    DeviceOrigin origin_;
    std::mutex mutex_;
    std::atomic<bool> gone_{false};
};

}  // namespace

// Adds to the eventfd's counter, so signals sent before the watcher looks merge into one wake-up.
void WakeSignal::Signal() {
    uint64_t one = 1;
    if (write(fd_, &one, sizeof(one)) < 0) DebugOut("VirtualHidBackend: cannot wake the watcher");
}

void WakeSignal::Drain() {
    uint64_t count = 0;
    while (read(fd_, &count, sizeof(count)) > 0) {
    }
}

WakeSignal::WakeSignal() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
WakeSignal::~WakeSignal() {
    if (fd_ >= 0) close(fd_);
}

VirtualHidBackend::VirtualHidBackend(std::string socketPath, int replyTimeoutMs)
    : socketPath_(socketPath.empty() ? wire::DefaultSocketPath() : std::move(socketPath)),
      replyTimeoutMs_(replyTimeoutMs),
      wake_(std::make_shared<WakeSignal>()) {}

// Gives 1 unless the whole value is a number from 1 to 100: "20" gives 20, while "20ms", "0" and
// "101" give 1.
int VirtualHidBackend::PauseDivisor() const {
    const char* value = std::getenv("KESTRAVA_SIM_PAUSE_DIVISOR");
    if (value == nullptr) return 1;
    char* end = nullptr;
    const long divisor = std::strtol(value, &end, 10);
    return (end != value && *end == '\0' && divisor >= 1 && divisor <= 100) ? static_cast<int>(divisor) : 1;
}

VirtualHidBackend::~VirtualHidBackend() {
    // The thread works on this object's members, so it has to end before they are destroyed.
    StopWatching();
}

bool VirtualHidBackend::Enumerate(std::vector<HidCollectionInfo>& collections) {
    collections.clear();
    int fd = wire::ConnectSocket(socketPath_);
    if (fd < 0) return true;  // no simulator: no keyboard
    Frame reply;
    bool ok = Exchange(fd, MessageType::Enumerate, {}, MessageType::EnumerateReply, reply, replyTimeoutMs_) ==
              Answer::Ok;
    close(fd);
    if (!ok) return false;
    wire::Reader r(reply.payload);
    bool plugged = r.U8() != 0;
    uint32_t generation = r.U32();
    // The reply holds a plugged flag, the generation, a count and then the collections. The count
    // is capped, so a bad one cannot make the list grow past kMaxCollections.
    size_t count = std::min<size_t>(r.U8(), wire::kMaxCollections);
    for (size_t i = 0; i < count && plugged; ++i) {
        uint8_t index = 0;
        HidCollectionInfo info = wire::DecodeCollection(r, &index);
        // The list may already hold the collections decoded so far, so a caller should not use it
        // after false.
        if (!r.ok()) return false;
        // Generation 7 and index 2 give "kestrava-sim/7/2". With the generation in it, a path from
        // an earlier attachment does not match the present one.
        info.path = MakePath(generation, index);
        collections.push_back(info);
    }
    return r.ok();
}

// Looks for the path in a fresh enumeration. With no simulator running the list is empty, so the
// answer is NotFound and not Failed.
HidError VirtualHidBackend::Probe(const std::string& path) {
    std::vector<HidCollectionInfo> collections;
    if (!Enumerate(collections)) return HidError::Failed;
    for (const auto& c : collections)
        if (c.path == path) return HidError::None;
    return HidError::NotFound;
}

std::unique_ptr<HidDevice> VirtualHidBackend::Open(const std::string& path, HidAccess access,
                                                   HidError* error) {
    HidError ignored;
    HidError& result = error ? *error : ignored;
    VirtualPath where;
    if (!ParsePath(path, &where)) {
        result = HidError::NotFound;
        return nullptr;
    }
    HidCollectionInfo info;
    const int fd = OpenConnection(socketPath_, where, access, replyTimeoutMs_, &info, &result);
    if (fd < 0) return nullptr;
    info.path = path;
    return std::make_unique<VirtualHidDevice>(
        fd, info, DeviceOrigin{socketPath_, where, access, replyTimeoutMs_, wake_});
}

int VirtualHidBackend::StartWatchingPlugs() {
    // Already watching: the caller gets the same descriptor again. It belongs to the backend and
    // is closed by StopWatching.
    if (watcher_.joinable()) return notifyRead_;
    int fds[2];
    // Without a wake descriptor the thread could not be stopped, since it waits for frames with no
    // time limit.
    if (wake_->Fd() < 0 || pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    notifyRead_ = fds[0];
    notifyWrite_ = fds[1];
    lastPlugged_ = false;
    stopping_ = false;
    // Clears signals left from before, such as one by a device that lost its peer while nobody
    // watched. This and the flags are set before the thread that uses them starts.
    wake_->Drain();
    watcher_ = std::thread([this] { WatchLoop(); });
    return notifyRead_;
}

std::vector<HidPlugEvent> VirtualHidBackend::TakePlugEvents() {
    char drain[64];
    // The pipe is emptied before the events are taken. An event pushed in between costs at worst a
    // wake-up with an empty list; the other way round its byte could be eaten while the event
    // stayed behind unannounced.
    while (notifyRead_ >= 0 && read(notifyRead_, drain, sizeof(drain)) > 0) {
    }
    std::lock_guard lock(eventsMutex_);
    std::vector<HidPlugEvent> taken(events_.begin(), events_.end());
    events_.clear();
    return taken;
}

void VirtualHidBackend::StopWatching() {
    if (!watcher_.joinable()) return;
    // Set before the signal, so the watcher finds it true once that signal wakes it.
    stopping_ = true;
    wake_->Signal();
    // The pipe is closed after the join because the watcher writes to it in PushEvent.
    watcher_.join();
    for (int* fd : {&notifyRead_, &notifyWrite_}) {
        close(*fd);
        *fd = -1;
    }
}

void VirtualHidBackend::WatchLoop() {
    for (;;) {
        if (!WatchOnce()) return;
        pollfd p{wake_->Fd(), POLLIN, 0};
        // Waits before connecting again, so a missing simulator is not retried in a tight loop.
        // Draining may swallow the stop signal, which is why stopping_ is read right after.
        if (poll(&p, 1, kReconnectMs) > 0) wake_->Drain();
        if (stopping_) return;
    }
}

// One connection's worth of watching; false when asked to stop. A device that lost its peer
// ends the connection too: the unplug it reports makes the user of the devices start over, and
// the next connection reports the keyboard again if it is there.
bool VirtualHidBackend::WatchOnce() {
    int fd = wire::ConnectSocket(socketPath_);
    // No simulator yet: true makes WatchLoop pause and try again.
    if (fd < 0) return true;
    if (wire::SendFrame(fd, MessageType::Watch, {})) {
        for (;;) {
            Frame frame;
            // With no time limit, this ends on a frame, a lost connection or the wake signal.
            auto status = wire::ReceiveFrame(fd, frame, -1, wire::kMaxRequestBytes, wake_->Fd());
            if (status == ReceiveStatus::Cancelled) {
                wake_->Drain();
                break;
            }
            if (status != ReceiveStatus::Ok) break;
            if (frame.type != MessageType::PlugEvent) continue;
            wire::Reader r(frame.payload);
            bool plugged = r.U8() != 0;
            uint32_t generation = r.U32();
            if (!r.ok()) break;
            if (plugged) {
                // A new generation while still plugged means that an unplug was missed. Plugged
                // with generation 3 and then 4 gives an unplug and a plug; generation 3 twice
                // gives nothing more.
                bool reattached = lastPlugged_ && generation != lastGeneration_;
                if (reattached) PushEvent(false);
                if (!lastPlugged_ || reattached) PushEvent(true);
            } else if (lastPlugged_) {
                PushEvent(false);
            }
            lastPlugged_ = plugged;
            lastGeneration_ = generation;
        }
    }
    close(fd);
    // Stopping pushes no closing unplug event.
    if (stopping_) return false;
    // A lost connection counts as an unplug. Clearing lastPlugged_ makes the next connection
    // report the keyboard as plugged even if its generation is unchanged.
    if (lastPlugged_) PushEvent(false);
    lastPlugged_ = false;
    return true;
}

void VirtualHidBackend::PushEvent(bool plugged) {
    {
        // The event is queued before the byte is written, so whoever is woken by the byte finds
        // it. The lock is released before the write.
        std::lock_guard lock(eventsMutex_);
        events_.push_back({plugged, "kestrava-sim"});
    }
    char one = 1;
    // EAGAIN means that the pipe is full: unread bytes are already waiting to wake the reader, so
    // nothing is lost.
    if (write(notifyWrite_, &one, 1) < 0 && errno != EAGAIN)
        DebugOut("VirtualHidBackend: cannot signal an event");
}

}  // namespace kestrava
