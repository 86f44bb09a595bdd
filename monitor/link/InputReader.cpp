/*
 * Runs a loop on its own thread that waits until a keyboard is present and open, reads one report
 * at a time and passes recognised profile switches to the callback. Each pass takes the device
 * afresh from the link, so a replaced collection is picked up on the next one. Stop ends the loop
 * for good.
 */
#include "monitor/link/InputReader.h"

#include <algorithm>
#include <array>
#include <vector>

#include "monitor/link/DebugFormat.h"
#include "platform/base/DebugOut.h"
#include "protocol/KestravaProtocol.h"

namespace kestrava {
namespace {

constexpr int kProfileCountOnKeyboard = 4;
// Reports carry at most 64 bytes plus the report ID; larger recorded lengths are not trusted.
constexpr size_t kMaxInputReport = 65;
// A read that fails (device gone, flag not yet cleared) waits this long before the next try,
// unless a new input collection is opened first.
constexpr int kFailedReadBackoffMs = 1000;

}  // namespace

std::optional<int> ProfileFromInputReport(std::span<const uint8_t> transferred) {
    // The length test comes first because the prefix comparison and the index below do no bounds
    // checks of their own. With the prefix 04 05 03, a fourth byte of 02 gives profile 2, while 04
    // is refused.
    if (transferred.size() < protocol::kProfileSwitchLength) return std::nullopt;
    if (!std::equal(std::begin(protocol::kProfileSwitchPrefix), std::end(protocol::kProfileSwitchPrefix),
                    transferred.begin()))
        return std::nullopt;
    int profile = transferred[3];
    if (profile >= kProfileCountOnKeyboard) return std::nullopt;
    return profile;
}

std::string InputReportDebugLine(std::span<const uint8_t> transferred) {
    std::array<uint8_t, 4> head{};
    std::copy_n(transferred.begin(), std::min(transferred.size(), head.size()), head.begin());
    return FormatLine(
        "ReadThreadFun ReadBuffer[0]:0x%02x,ReadBuffer[1]:0x%02x,ReadBuffer[2]:0x%02x, "
        "ReadBuffer[3]:0x%02x,ReadBuffer[3]:0x%02x\n",
        head[0], head[1], head[2], head[3], head[3]);
}

InputReader::InputReader(HidLink& link, ProfileSwitched onProfileSwitched)
    : link_(link), onProfileSwitched_(std::move(onProfileSwitched)) {}

InputReader::~InputReader() {
    Stop();
}

void InputReader::Start() {
    // stopping_ is not cleared again, so a stopped reader cannot be restarted.
    if (thread_.joinable() || stopping_) return;
    thread_ = std::thread([this] { Run(); });
}

void InputReader::Stop() {
    stopping_ = true;
    link_.readEvent.Set();
    link_.CancelInputRead();
    if (thread_.joinable()) thread_.join();
}

void InputReader::Run() {
    while (!stopping_) {
        // Reset before the state is examined: a device or flag change after this point leaves the
        // event set, so the wait below returns. Resetting after the checks could erase that
        // wake-up.
        link_.readEvent.Reset();
        std::shared_ptr<HidDevice> device = link_.InputDevice();
        if (link_.devicePresent != 1 || !device) {
            link_.readEvent.Wait();
            continue;
        }
        ReadOnce(*device);
    }
}

void InputReader::ReadOnce(HidDevice& device) {
    // A recorded length of 0 becomes 1 and 200 becomes 65, so the buffer is neither empty nor
    // oversized.
    size_t length = std::clamp<size_t>(link_.inputReportLength, 1, kMaxInputReport);
    std::vector<uint8_t> buffer(length, 0);
    int got = device.Read(buffer, -1);
    // The read may have ended because of a cancel, so its result is dropped without a debug line
    // or a backoff.
    if (stopping_ || link_.devicePresent != 1) return;
    if (got < 0) {
        DebugOut(InputReportDebugLine({}));
        link_.readEvent.WaitFor(kFailedReadBackoffMs);
        return;
    }
    std::span<const uint8_t> report(buffer.data(), std::min(static_cast<size_t>(got), buffer.size()));
    DebugOut(InputReportDebugLine(report));
    if (auto profile = ProfileFromInputReport(report); profile && onProfileSwitched_)
        onProfileSwitched_(*profile);
}

}  // namespace kestrava
