#pragma once
// Our layer over the machine's HID devices. The keyboard link reaches the keyboard only through
// this interface; the hidapi backend serves real keyboards, the virtual backend kestrava-sim.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kestrava {

// One top-level collection of a HID device, as enumeration reports it.
struct HidCollectionInfo {
    std::string path;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t versionNumber = 0;
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    uint16_t featureReportLength = 0;  // lengths include the report ID byte
    uint16_t inputReportLength = 0;
    uint16_t outputReportLength = 0;
};

enum class HidError {
    None,
    AccessDenied,  // the collection exists but this user may not open it
    NotFound,      // gone since it was enumerated
    Failed,        // any other failure
};

enum class HidAccess {
    Read,       // input collection: read by the reader thread
    ReadWrite,  // feature collection: commands and bulk writes
};

// An open collection. Calls on one device may come from two threads: the reader thread calls
// Read and the window thread calls everything else (CancelRead included).
class HidDevice {
  public:
    virtual ~HidDevice() = default;
    // Feature reports: data[0] is the report ID. Both return false on failure.
    virtual bool SetFeature(std::span<const uint8_t> data) = 0;
    virtual bool GetFeature(std::span<uint8_t> data) = 0;
    // Output report (data[0] is the report ID); false on failure or short write.
    virtual bool Write(std::span<const uint8_t> data) = 0;
    // Waits up to timeoutMs (-1: no limit) for one input report. Returns the number of bytes
    // read, 0 on time-out or cancellation, -1 on failure (the device is gone, for example).
    virtual int Read(std::span<uint8_t> buffer, int timeoutMs) = 0;
    // Makes a pending or the next Read return 0 at once.
    virtual void CancelRead() = 0;
};

// A device of the backend's own arriving or leaving, which the machine's device list (udev)
// does not report: the virtual keyboard's plug and unplug.
struct HidPlugEvent {
    bool plugged = false;
    std::string device;  // for debug lines
};

class HidBackend {
  public:
    virtual ~HidBackend() = default;
    // The collections of every present HID device; false when the list cannot be had at all.
    virtual bool Enumerate(std::vector<HidCollectionInfo>& collections) = 0;
    // Whether this user may open the collection, without opening it for use.
    virtual HidError Probe(const std::string& path) = 0;
    virtual std::unique_ptr<HidDevice> Open(const std::string& path, HidAccess access, HidError* error) = 0;

    // The backend's own plug events. StartWatchingPlugs gives a descriptor (still the backend's)
    // that is readable whenever events wait, or -1 when the backend has none of its own;
    // TakePlugEvents empties the queue and makes the descriptor quiet again.
    virtual int StartWatchingPlugs() { return -1; }
    virtual std::vector<HidPlugEvent> TakePlugEvents() { return {}; }

    // By how much the link may shorten the protocol's pauses: 1 (none) for a real keyboard.
    virtual int PauseDivisor() const { return 1; }
};

}  // namespace kestrava
