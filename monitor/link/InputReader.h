#pragma once
// The reader thread: reads the keyboard's input reports without pause and hands each profile
// switch made on the keyboard to a callback. The callback runs on the reader thread; the monitor
// passes the change to its window thread, which stores, saves and notifies in that order.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <thread>

#include "monitor/link/HidLink.h"

namespace kestrava {

// The profile a profile-switch report announces (04 05 03 p, p in 0..3), from the bytes a read
// transferred; nothing for every other report.
std::optional<int> ProfileFromInputReport(std::span<const uint8_t> transferred);
// The debug line written for every completed read (missing bytes read as 0).
std::string InputReportDebugLine(std::span<const uint8_t> transferred);

class InputReader {
  public:
    using ProfileSwitched = std::function<void(int profile)>;

    InputReader(HidLink& link, ProfileSwitched onProfileSwitched);
    ~InputReader();
    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;

    // Starts the thread on the first call (the first successful attach); later calls do nothing.
    void Start();
    // Wakes the thread and joins it.
    void Stop();
    bool Running() const { return thread_.joinable(); }

  private:
    void Run();
    void ReadOnce(HidDevice& device);

    HidLink& link_;
    ProfileSwitched onProfileSwitched_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace kestrava
