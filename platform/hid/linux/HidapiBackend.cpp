/*
 * Reaches real HID devices on Linux, with separate device classes for reading input reports and
 * for sending features and writes. Enumeration takes the entries from hidapi and fills in report
 * lengths by parsing each node's descriptor from sysfs. Open then returns either a poll-based
 * reader on the raw node or a hidapi handle, and each refuses the other's operations. A read can
 * be ended from another thread through an eventfd that the reader owns.
 */
#include "platform/hid/linux/HidapiBackend.h"

#include <errno.h>
#include <fcntl.h>
#include <hidapi/hidapi.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <utility>

#include "platform/hid/ReportDescriptor.h"

namespace kestrava {
namespace {

constexpr size_t kMaxDescriptorSize = 4096;  // the kernel's HID_MAX_DESCRIPTOR_SIZE

HidError ErrorFromErrno(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return HidError::AccessDenied;
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return HidError::NotFound;
        default:
            return HidError::Failed;
    }
}

// Feature reports and writes through hidapi.
class HidapiFeatureDevice final : public HidDevice {
  public:
    // Takes over the handle, which the destructor closes.
    explicit HidapiFeatureDevice(hid_device* device) : device_(device) {}
    ~HidapiFeatureDevice() override { hid_close(device_); }

    bool SetFeature(std::span<const uint8_t> data) override {
        // Success needs the full size back, so a short transfer counts as a failure. By hidapi's
        // convention the first byte is the report ID, which is why empty data is refused.
        return !data.empty() &&
               hid_send_feature_report(device_, data.data(), data.size()) == static_cast<int>(data.size());
    }
    bool GetFeature(std::span<uint8_t> data) override {
        return !data.empty() && hid_get_feature_report(device_, data.data(), data.size()) > 0;
    }
    bool Write(std::span<const uint8_t> data) override {
        return !data.empty() && hid_write(device_, data.data(), data.size()) == static_cast<int>(data.size());
    }
    int Read(std::span<uint8_t>, int) override { return -1; }
    void CancelRead() override {}

  private:
    hid_device* device_;
};

// Input reports straight from the node, waited for with poll so another thread can cancel.
class HidrawInputDevice final : public HidDevice {
  public:
    HidrawInputDevice(int fd, int cancelFd) : fd_(fd), cancelFd_(cancelFd) {}
    ~HidrawInputDevice() override {
        close(fd_);
        close(cancelFd_);
    }

    bool SetFeature(std::span<const uint8_t>) override { return false; }
    bool GetFeature(std::span<uint8_t>) override { return false; }
    bool Write(std::span<const uint8_t>) override { return false; }

    int Read(std::span<uint8_t> buffer, int timeoutMs) override {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {cancelFd_, POLLIN, 0}};
        int ready = 0;
        do {
            ready = poll(fds, 2, timeoutMs);
        } while (ready < 0 && errno == EINTR);
        if (ready < 0) return -1;
        // Cancel is checked before data. Reading the eventfd sets its counter back to zero, so
        // several CancelRead calls before this point end one Read, and a cancel sent while nobody
        // reads ends the next one at once.
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] ssize_t drained = read(cancelFd_, &count, sizeof count);
            return 0;
        }
        if (ready == 0) return 0;
        // Unplugging shows up as an error or hangup here; -1 tells the caller to give the device
        // up, unlike the 0 for a timeout or cancel.
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return -1;
        ssize_t got = read(fd_, buffer.data(), buffer.size());
        return got < 0 ? -1 : static_cast<int>(got);
    }

    void CancelRead() override {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(cancelFd_, &one, sizeof one);
    }

  private:
    int fd_;
    int cancelFd_;
};

std::unique_ptr<HidDevice> OpenForReading(const std::string& path, HidError* error) {
    // O_NONBLOCK keeps the read after poll from blocking where a cancel could not reach it.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = ErrorFromErrno(errno);
        return nullptr;
    }
    int cancelFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (cancelFd < 0) {
        close(fd);
        *error = HidError::Failed;
        return nullptr;
    }
    return std::make_unique<HidrawInputDevice>(fd, cancelFd);
}

// "/dev/hidraw3" gives "hidraw3"; a path without a slash comes back whole.
std::string NodeName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Caps instead of wrapping: 70000 becomes 65535, where a plain cast would give 4464.
uint16_t Clamp16(unsigned value) {
    return static_cast<uint16_t>(std::min(value, 0xFFFFu));
}

}  // namespace

std::vector<uint8_t> ReadSysfsReportDescriptor(const std::string& path) {
    // The 6 below is the length of "hidraw": "hidraw12" passes, while "hidraw" alone and
    // "hidraw1a" give an empty result.
    std::string node = NodeName(path);
    // Only hidraw node names reach the sysfs path built from them.
    if (node.rfind("hidraw", 0) != 0 || node.size() == 6 ||
        !std::all_of(node.begin() + 6, node.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    std::ifstream file("/sys/class/hidraw/" + node + "/device/report_descriptor", std::ios::binary);
    std::vector<uint8_t> bytes(kMaxDescriptorSize);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A descriptor shorter than the buffer ends the read early, and gcount then gives its true
    // size. A file that did not open counts 0 bytes and so yields an empty descriptor.
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    return bytes;
}

std::vector<HidCollectionInfo> CollectionsFromEnumeration(const hid_device_info* entries,
                                                          const DescriptorReader& readDescriptor) {
    std::vector<HidCollectionInfo> collections;
    // Parsed once per node; each descriptor collection serves one entry.
    std::map<std::string, std::vector<std::pair<TopLevelCollection, bool>>> nodes;
    for (const hid_device_info* e = entries; e; e = e->next) {
        HidCollectionInfo info;
        info.path = e->path ? e->path : "";
        info.vendorId = e->vendor_id;
        info.productId = e->product_id;
        info.versionNumber = e->release_number;
        info.usagePage = e->usage_page;
        info.usage = e->usage;
        auto [node, added] = nodes.try_emplace(info.path);
        // Entries with the same path share one parse. An unreadable descriptor leaves an empty
        // list that is not tried again, and the lengths of that node's entries are not filled in.
        if (added && readDescriptor) {
            for (const TopLevelCollection& c : ParseReportDescriptor(readDescriptor(info.path)))
                node->second.emplace_back(c, false);
        }
        for (auto& [c, used] : node->second) {
            if (used || c.usagePage != info.usagePage || c.usage != info.usage) continue;
            // Marking the match lets two collections with the same usage page and usage go to two
            // entries in descriptor order, instead of both entries getting the first one's
            // lengths.
            used = true;
            info.inputReportLength = Clamp16(c.inputReportLength);
            info.outputReportLength = Clamp16(c.outputReportLength);
            info.featureReportLength = Clamp16(c.featureReportLength);
            break;
        }
        collections.push_back(std::move(info));
    }
    return collections;
}

HidapiBackend::HidapiBackend() : initialised_(hid_init() == 0) {}

HidapiBackend::~HidapiBackend() {
    if (initialised_) hid_exit();
}

bool HidapiBackend::Enumerate(std::vector<HidCollectionInfo>& collections) {
    collections.clear();
    if (!initialised_) return false;
    // No device (or no udev) gives an empty list, not a failure.
    hid_device_info* entries = hid_enumerate(0, 0);
    collections = CollectionsFromEnumeration(entries, ReadSysfsReportDescriptor);
    // The conversion above walks this list, so it is freed afterwards, and by hidapi, which
    // allocated it.
    hid_free_enumeration(entries);
    return true;
}

HidError HidapiBackend::Probe(const std::string& path) {
    // Asks for both rights without opening the node, so a node that is readable but not writable
    // is reported as AccessDenied.
    if (access(path.c_str(), R_OK | W_OK) == 0) return HidError::None;
    return ErrorFromErrno(errno);
}

std::unique_ptr<HidDevice> HidapiBackend::Open(const std::string& path, HidAccess access, HidError* error) {
    HidError ignored = HidError::None;
    HidError& result = error ? *error : ignored;
    result = HidError::None;
    // Comes before the initialised_ check because the reader opens the node itself and works
    // without hidapi.
    if (access == HidAccess::Read) return OpenForReading(path, &result);
    if (!initialised_) {
        result = HidError::Failed;
        return nullptr;
    }
    hid_device* device = hid_open_path(path.c_str());
    if (!device) {
        // Probe supplies the reason for the failed open. If it finds nothing wrong the result
        // still becomes Failed, so a null device does not come with None.
        result = Probe(path);
        if (result == HidError::None) result = HidError::Failed;
        return nullptr;
    }
    return std::make_unique<HidapiFeatureDevice>(device);
}

}  // namespace kestrava
