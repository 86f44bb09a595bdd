#pragma once
// The monitor's keyboard-link state: the two open collections, their report lengths, the
// device-present flag and the read event that wakes the reader thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "monitor/link/Clock.h"
#include "monitor/link/ReadEvent.h"
#include "platform/hid/HidBackend.h"

namespace kestrava {

class HidLink {
  public:
    HidLink(HidBackend& backend, Clock& clock) : backend(backend), clock(clock) {}

    HidBackend& backend;
    Clock& clock;

    // Window thread only: commands and bulk writes.
    std::unique_ptr<HidDevice> featureDevice;
    uint16_t featureReportLength = 0;
    std::atomic<uint16_t> inputReportLength{0};
    std::atomic<int> devicePresent{0};
    std::string devicePath;   // the last collection examined by discovery
    int failedTransfers = 0;  // window thread: set-features and data reports that did not go out
    ReadEvent readEvent;

    // The input collection is shared with the reader thread, which may still be reading the old
    // one when discovery opens a new one; the old one closes when the reader lets it go.
    std::shared_ptr<HidDevice> InputDevice() const;
    // Stores a newly opened input collection, cancels a read pending on the old one and sets the
    // read event so a waiting reader picks the new one up.
    void ReplaceInputDevice(std::shared_ptr<HidDevice> device, uint16_t reportLength);
    // Makes a reader blocked on the current input collection return (used when stopping).
    void CancelInputRead();
    // Sets the device-present flag. Present wakes a reader that saw the new input collection
    // before the flag was set; absent makes a reader blocked on the old keyboard return.
    void SetDevicePresent(bool present);

  private:
    mutable std::mutex inputMutex_;
    std::shared_ptr<HidDevice> inputDevice_;
};

}  // namespace kestrava
