#pragma once
// HidBackend over kestrava-sim, the virtual keyboard, reached through its Unix socket.
//
// Enumerate lists the keyboard's two collections while it is plugged and nothing while it is
// unplugged or no kestrava-sim runs. Paths look like "kestrava-sim/<attachment>/<collection>";
// a path of an earlier attachment is NotFound. A device opened on the input collection serves
// Read/CancelRead; one opened on the feature collection serves SetFeature, GetFeature and Write
// (calls a collection has no reports for fail at once). A request that gets no answer in time
// fails alone: the next one connects again. Once the keyboard is unplugged or the simulator ends
// or stops answering, every call on an open device fails, Read returns -1, and the watcher
// reports an unplug (and a plug if the keyboard is still there), even when the simulator itself
// could not say so.
//
// Plug and unplug are the backend's own plug events (HidBackend::StartWatchingPlugs), device
// "kestrava-sim"; StopWatching, also done by the destructor, ends them and closes the descriptor.
// A background thread keeps a connection to the simulator, reconnecting every 250 ms while
// none runs. A simulator that starts with the keyboard plugged reports a plug; one that ends
// while the keyboard is plugged reports an unplug.

#include "platform/hid/HidBackend.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kestrava {

// An eventfd that wakes the plug watcher; shared with the devices, which may outlive the backend.
class WakeSignal {
  public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;
    int Fd() const { return fd_; }
    void Signal();
    void Drain();

  private:
    int fd_ = -1;
};

class VirtualHidBackend : public HidBackend {
  public:
    // An empty path means the default, RuntimeFolder() + "/sim.socket". A request not answered
    // within replyTimeoutMs fails; the device's next request tries again on a new connection.
    explicit VirtualHidBackend(std::string socketPath = {}, int replyTimeoutMs = 5000);
    ~VirtualHidBackend() override;
    VirtualHidBackend(const VirtualHidBackend&) = delete;
    VirtualHidBackend& operator=(const VirtualHidBackend&) = delete;

    bool Enumerate(std::vector<HidCollectionInfo>& collections) override;
    HidError Probe(const std::string& path) override;
    std::unique_ptr<HidDevice> Open(const std::string& path, HidAccess access, HidError* error) override;

    int StartWatchingPlugs() override;
    std::vector<HidPlugEvent> TakePlugEvents() override;
    void StopWatching();

    const std::string& SocketPath() const { return socketPath_; }

    // The tests' virtual keyboard takes pauses shortened by KESTRAVA_SIM_PAUSE_DIVISOR (a real
    // keyboard never does), so user paths need not wait out every apply; its reports keep their
    // real times, and a test with the real pauses checks them.
    int PauseDivisor() const override;

  private:
    void WatchLoop();
    bool WatchOnce();
    void PushEvent(bool plugged);

    std::string socketPath_;
    int replyTimeoutMs_;
    std::shared_ptr<WakeSignal> wake_;  // stop, or a device lost its peer
    std::atomic<bool> stopping_{false};
    std::thread watcher_;
    int notifyRead_ = -1;
    int notifyWrite_ = -1;
    std::mutex eventsMutex_;
    std::deque<HidPlugEvent> events_;
    bool lastPlugged_ = false;  // watcher thread only
    uint32_t lastGeneration_ = 0;
};

}  // namespace kestrava
