/*
 * Checks how HID report descriptors become top-level collections with report lengths, and how the
 * hidapi backend lists, probes, opens and reads device nodes. Recorded hex descriptors and a
 * recorded enumeration list replace real hardware: ReadHex loads the bytes, the parser or
 * CollectionsFromEnumeration works on them, and the result is compared with tables. The backend
 * tests use missing nodes, a file the user may not open, and a FIFO that behaves like an input
 * node.
 */
#include <gtest/gtest.h>
#include <hidapi/hidapi.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include <fstream>
#include <map>
#include <sstream>

#include "platform/hid/ReportDescriptor.h"
#include "platform/hid/linux/HidapiBackend.h"

namespace kestrava {
namespace {

// The source folder is compiled in, so the data is found whatever the working directory is.
const std::string kData = std::string(KESTRAVA_SOURCE_DIR) + "/tests/platform/hid/data/";

// Hex bytes separated by blanks; '#' starts a comment line.
std::vector<uint8_t> ReadHex(const std::string& name) {
    // A missing file leaves the result empty instead of failing, so RecordedDescriptors checks for
    // that before it parses.
    std::ifstream file(kData + name);
    std::vector<uint8_t> bytes;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string word;
        while (words >> word) bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    }
    return bytes;
}

// Report lengths are in bytes, and 0 means the collection has no report of that kind. The order is
// input, output, feature, unlike HidCollectionInfo.
struct Lengths {
    uint16_t usagePage, usage, input, output, feature;
};

std::vector<Lengths> Summary(const std::vector<TopLevelCollection>& collections) {
    std::vector<Lengths> out;
    for (const auto& c : collections)
        out.push_back(
            {c.usagePage, c.usage, c.inputReportLength, c.outputReportLength, c.featureReportLength});
    return out;
}

// Lets gtest compare whole vectors; without it EXPECT_EQ on the summaries would not compile.
bool operator==(const Lengths& a, const Lengths& b) {
    return a.usagePage == b.usagePage && a.usage == b.usage && a.input == b.input && a.output == b.output &&
           a.feature == b.feature;
}

// gtest finds this by its name and prints readable values on a mismatch. The stream is set back to
// decimal before the lengths.
void PrintTo(const Lengths& l, std::ostream* os) {
    *os << std::hex << l.usagePage << "/" << l.usage << std::dec << " in " << l.input << " out " << l.output
        << " feature " << l.feature;
}

// Lengths count one byte for the report id: a boot keyboard's 8 input bytes give 9 and its single
// output byte gives 2. A node can hold several collections, each with its own lengths.
TEST(ReportDescriptor, RecordedDescriptors) {
    const std::pair<const char*, std::vector<Lengths>> cases[] = {
        {"boot_keyboard.hex", {{0x0001, 0x0006, 9, 2, 0}}},
        {"kestrava_input_node.hex", {{0xFF00, 0x0001, 9, 0, 0}, {0x000C, 0x0001, 3, 0, 0}}},
        {"kestrava_feature_node.hex", {{0xFF01, 0x0001, 0, 65, 9}}},
        {"mouse_with_ids.hex", {{0x0001, 0x0002, 5, 0, 6}, {0x0001, 0x0080, 2, 0, 0}}},
    };
    for (const auto& [file, expected] : cases) {
        std::vector<uint8_t> descriptor = ReadHex(file);
        ASSERT_FALSE(descriptor.empty()) << file;
        EXPECT_EQ(Summary(ParseReportDescriptor(descriptor)), expected) << file;
    }
}

TEST(ReportDescriptor, MalformedInputKeepsCompleteCollections) {
    std::vector<uint8_t> good = ReadHex("kestrava_feature_node.hex");
    std::vector<uint8_t> bytes = good;
    // Opens a second collection and ends with 0x75, an item that announces one data byte that is
    // not there. The complete collection before it must survive, and the open one is not reported.
    bytes.insert(bytes.end(), {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75});  // cut inside an item
    EXPECT_EQ(ParseReportDescriptor(bytes).size(), 1u);
    EXPECT_TRUE(ParseReportDescriptor({}).empty());
    EXPECT_TRUE(ParseReportDescriptor(std::vector<uint8_t>{0xC0, 0xC0}).empty())
        << "end without a collection";
    EXPECT_TRUE(ParseReportDescriptor(std::vector<uint8_t>{0xB4}).empty()) << "pop without push";
    // A hundred pushes with no pop and no collection: deep nesting must end without a result.
    std::vector<uint8_t> pushes(100, 0xA4);
    EXPECT_TRUE(ParseReportDescriptor(pushes).empty());
    // A collection never closed is not reported.
    EXPECT_TRUE(ParseReportDescriptor(std::vector<uint8_t>(good.begin(), good.end() - 1)).empty());
}

TEST(ReportDescriptor, HugeReportsAreClamped) {
    // Report size 0xFFFFFFFF bits, count 0xFFFFFFFF, twice.
    std::vector<uint8_t> bytes = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x77, 0xFF, 0xFF, 0xFF,
                                  0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02, 0x81, 0x02, 0xC0};
    auto collections = ParseReportDescriptor(bytes);
    ASSERT_EQ(collections.size(), 1u);
    // 0xFFFFFFFF times 0xFFFFFFFF bits only just fits in 64 bits, and the second input item would
    // overflow the sum. The length must stop at the largest 16-bit value instead of wrapping to a
    // small one.
    EXPECT_EQ(collections[0].inputReportLength, 0xFFFF);
}

// hid_enumerate's list rebuilt from the recorded entries.
class RecordedEnumeration {
  public:
    RecordedEnumeration() {
        std::ifstream file(kData + "enumeration.txt");
        std::string line;
        while (std::getline(file, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream words(line);
            std::string path;
            unsigned vendor, product, release, page, usage;
            // std::hex stays in force on the stream, so all five numbers are read as hexadecimal.
            words >> path >> std::hex >> vendor >> product >> release >> page >> usage;
            paths_.push_back(path);
            hid_device_info info{};
            info.vendor_id = static_cast<unsigned short>(vendor);
            info.product_id = static_cast<unsigned short>(product);
            info.release_number = static_cast<unsigned short>(release);
            info.usage_page = static_cast<unsigned short>(page);
            info.usage = static_cast<unsigned short>(usage);
            entries_.push_back(info);
        }
        // Pointers are set only after both vectors are complete, since a push_back may move the
        // strings and entries that the list points into.
        for (size_t i = 0; i < entries_.size(); ++i) {
            entries_[i].path = paths_[i].data();
            entries_[i].next = i + 1 < entries_.size() ? &entries_[i + 1] : nullptr;
        }
    }
    // The list points into this object, so the object must outlive its use; a copy would still
    // point into the one it was copied from.
    const hid_device_info* First() const { return entries_.empty() ? nullptr : &entries_[0]; }

  private:
    std::vector<std::string> paths_;
    std::vector<hid_device_info> entries_;
};

TEST(CollectionsFromEnumeration, RecordedMachine) {
    const std::map<std::string, std::string> descriptors = {
        {"/dev/hidraw0", "boot_keyboard.hex"},
        {"/dev/hidraw1", "kestrava_input_node.hex"},
        {"/dev/hidraw2", "kestrava_feature_node.hex"},
        {"/dev/hidraw3", "mouse_with_ids.hex"},
    };
    // Counts how often each node's descriptor is asked for.
    std::map<std::string, int> reads;
    RecordedEnumeration enumeration;
    auto collections = CollectionsFromEnumeration(enumeration.First(), [&](const std::string& path) {
        ++reads[path];
        auto it = descriptors.find(path);
        // An empty descriptor stands for one that could not be read, as with hidraw4.
        return it == descriptors.end() ? std::vector<uint8_t>{} : ReadHex(it->second);
    });
    // The last three numbers are feature, input and output length. hidraw4 keeps its ids and usage
    // from the enumeration, with all lengths 0, instead of being left out.
    const std::vector<HidCollectionInfo> expected = {
        {"/dev/hidraw0", 0x046D, 0xC31C, 0x6400, 0x0001, 0x0006, 0, 9, 2},
        {"/dev/hidraw1", 0x1D57, 0x5E13, 0x0102, 0xFF00, 0x0001, 0, 9, 0},
        {"/dev/hidraw1", 0x1D57, 0x5E13, 0x0102, 0x000C, 0x0001, 0, 3, 0},
        {"/dev/hidraw2", 0x1D57, 0x5E13, 0x0102, 0xFF01, 0x0001, 9, 0, 65},
        {"/dev/hidraw3", 0x046D, 0xC52B, 0x1211, 0x0001, 0x0002, 6, 5, 0},
        {"/dev/hidraw3", 0x046D, 0xC52B, 0x1211, 0x0001, 0x0080, 0, 2, 0},
        {"/dev/hidraw4", 0x0B05, 0x1866, 0x0100, 0x0001, 0x0006, 0, 0, 0},  // descriptor unreadable
    };
    // Must stop the test on a mismatch, as the loop indexes both lists by the expected size.
    ASSERT_EQ(collections.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& got = collections[i];
        const auto& want = expected[i];
        EXPECT_EQ(got.path, want.path) << i;
        EXPECT_EQ(got.vendorId, want.vendorId) << i;
        EXPECT_EQ(got.productId, want.productId) << i;
        EXPECT_EQ(got.versionNumber, want.versionNumber) << i;
        EXPECT_EQ(got.usagePage, want.usagePage) << i;
        EXPECT_EQ(got.usage, want.usage) << i;
        EXPECT_EQ(got.featureReportLength, want.featureReportLength) << i;
        EXPECT_EQ(got.inputReportLength, want.inputReportLength) << i;
        EXPECT_EQ(got.outputReportLength, want.outputReportLength) << i;
    }
    // hidraw1 and hidraw3 each yield two collections, yet their descriptor may be read only once.
    for (const auto& [path, count] : reads) EXPECT_EQ(count, 1) << path << " descriptor read once per node";
}

// The name must be /dev/hidraw followed by digits alone, so a path with ".." or further parts
// cannot lead to another file.
TEST(ReadSysfsReportDescriptor, OnlyHidrawNodeNames) {
    EXPECT_TRUE(ReadSysfsReportDescriptor("/dev/hidraw").empty());
    EXPECT_TRUE(ReadSysfsReportDescriptor("/dev/../etc/passwd").empty());
    EXPECT_TRUE(ReadSysfsReportDescriptor("/dev/hidraw1/../../x").empty());
    EXPECT_TRUE(ReadSysfsReportDescriptor("/dev/hidraw999").empty()) << "no such node here";
}

TEST(HidapiBackend, StartsCleanlyWithoutDevices) {
    HidapiBackend backend;
    std::vector<HidCollectionInfo> collections;
    // Only success is checked, because the machine running the test may have devices of its own.
    EXPECT_TRUE(backend.Enumerate(collections));
    EXPECT_EQ(backend.Probe("/dev/hidraw-none"), HidError::NotFound);
    // Starts as None, so that NotFound can only have come from Open.
    HidError error = HidError::None;
    EXPECT_EQ(backend.Open("/dev/hidraw-none", HidAccess::Read, &error), nullptr);
    EXPECT_EQ(error, HidError::NotFound);
    EXPECT_EQ(backend.Open("/dev/hidraw-none", HidAccess::ReadWrite, &error), nullptr);
    EXPECT_EQ(error, HidError::NotFound);
}

TEST(HidapiBackend, ARealKeyboardKeepsTheRealPausesWhateverTheTestsSet) {
    // Set before the backend is built, so the divisor must stay 1 whether the variable is read at
    // construction or at the call.
    setenv("KESTRAVA_SIM_PAUSE_DIVISOR", "10", 1);
    HidapiBackend backend;
    EXPECT_EQ(backend.PauseDivisor(), 1);
    unsetenv("KESTRAVA_SIM_PAUSE_DIVISOR");
}

TEST(HidapiBackend, AccessDeniedIsToldApart) {
    if (geteuid() == 0) GTEST_SKIP() << "root may open anything";
    HidapiBackend backend;
    // The file exists but ordinary users may not read it, so the result must be AccessDenied and
    // not NotFound.
    EXPECT_EQ(backend.Probe("/etc/shadow"), HidError::AccessDenied);
}

// The input side waits in poll, so a FIFO stands in for a hidraw node.
TEST(HidapiBackend, InputReadIsCancellable) {
    // mkdtemp writes the chosen name into this array, so it cannot be a string literal.
    char folder[] = "/tmp/kestrava-hid-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string node = std::string(folder) + "/hidraw9";
    ASSERT_EQ(mkfifo(node.c_str(), 0600), 0);
    HidapiBackend backend;
    HidError error = HidError::Failed;
    // The FIFO has no writer yet, so Open must not wait for one.
    std::unique_ptr<HidDevice> device = backend.Open(node, HidAccess::Read, &error);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(error, HidError::None);
    // Opened after the reader: a non-blocking open for writing fails on a FIFO that nobody reads.
    int writer = open(node.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);

    std::vector<uint8_t> buffer(9);
    // The cancel may come before or during the wait. Read has no time limit here, so a cancel that
    // comes first must be remembered or the test would hang.
    std::thread canceller([&] { device->CancelRead(); });
    EXPECT_EQ(device->Read(buffer, -1), 0) << "a cancelled wait returns 0";
    canceller.join();

    const uint8_t report[] = {0x04, 0x05, 0x03, 0x02};
    ASSERT_EQ(write(writer, report, sizeof report), 4);
    // The earlier cancel is used up, so this read returns data: 4 bytes, although the buffer has
    // room for 9.
    EXPECT_EQ(device->Read(buffer, -1), 4);
    EXPECT_EQ(buffer[3], 0x02);
    EXPECT_EQ(device->Read(buffer, 0), 0) << "nothing waiting";
    EXPECT_FALSE(device->SetFeature(report)) << "the input side sends nothing";

    close(writer);
    // Closing the only writer ends the stream, which must give -1 and not the 0 of a cancelled or
    // empty read.
    EXPECT_EQ(device->Read(buffer, -1), -1) << "the other end gone";
    device.reset();
    // The node has to go first, as rmdir removes only an empty folder.
    unlink(node.c_str());
    rmdir(folder);
}

}  // namespace
}  // namespace kestrava
