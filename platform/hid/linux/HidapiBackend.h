#pragma once
// HID access through hidapi (hidraw on Linux). hidapi 0.13 gives each top-level collection's
// usage but not its report lengths, so those come from the report descriptor in sysfs.

#include <functional>
#include <string>
#include <vector>

#include "platform/hid/HidBackend.h"

struct hid_device_info;

namespace kestrava {

// The report descriptor of a hidraw node; empty when it cannot be read.
using DescriptorReader = std::function<std::vector<uint8_t>(const std::string& path)>;

// Reads /sys/class/hidraw/<node>/device/report_descriptor for a /dev/hidraw<N> path.
std::vector<uint8_t> ReadSysfsReportDescriptor(const std::string& path);

// One collection per enumeration entry; the entry's usage page and usage pick the descriptor's
// top-level collection whose report lengths it gets (all 0 when none matches).
std::vector<HidCollectionInfo> CollectionsFromEnumeration(const hid_device_info* entries,
                                                          const DescriptorReader& readDescriptor);

class HidapiBackend final : public HidBackend {
  public:
    HidapiBackend();
    ~HidapiBackend() override;
    HidapiBackend(const HidapiBackend&) = delete;
    HidapiBackend& operator=(const HidapiBackend&) = delete;

    bool Enumerate(std::vector<HidCollectionInfo>& collections) override;
    HidError Probe(const std::string& path) override;
    // Read opens the node for reading only (the reader's cancellable wait); ReadWrite opens it
    // through hidapi for feature reports and writes.
    std::unique_ptr<HidDevice> Open(const std::string& path, HidAccess access, HidError* error) override;

  private:
    bool initialised_ = false;
};

}  // namespace kestrava
