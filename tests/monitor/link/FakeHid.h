/*
 * Replaces the HID layer with memory that a test can script and inspect. The devices a backend
 * opens share its one state object, so a test can queue input, set answers or unplug the keyboard
 * while the link holds the devices. The state's mutex guards transfers, and its condition variable
 * wakes blocked reads. Beside the backend stand two ready-made collections and a capture of debug
 * lines.
 */
#pragma once
// A HID backend for the link's tests: scripted collections, access and answers; it records every
// report with the fake clock's time and serves input reports from a queue.

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "monitor/link/Clock.h"
#include "platform/base/DebugOut.h"
#include "platform/hid/HidBackend.h"

namespace kestrava::test {

enum class ReportKind { SetFeature, GetFeature, Write };

// The bytes are a copy of the caller's buffer at the time of the call; for GetFeature that is the
// request, before an answer overwrites it. Without a clock timeMs is 0.
struct RecordedReport {
    ReportKind kind;
    std::string path;
    std::vector<uint8_t> bytes;
    int64_t timeMs;
};

// Input queues are kept by path, while the answers form one queue for all devices, handed out in
// order.
struct FakeHidState {
    std::mutex mutex;
    std::condition_variable inputChanged;
    Clock* clock = nullptr;
    std::vector<RecordedReport> reports;
    std::deque<std::vector<uint8_t>> answers;  // served to GetFeature; none: the call fails
    std::map<std::string, std::deque<std::vector<uint8_t>>> inputs;
    bool gone = false;          // unplugged: every transfer fails, reads end with -1
    int reportsUntilGone = -1;  // counts down on each set-feature and write; at 0 the keyboard goes
    int reads = 0;

    // The caller must hold the mutex. Failed transfers are recorded too, so a test also sees what
    // was attempted on a missing keyboard.
    void Record(ReportKind kind, const std::string& path, std::span<const uint8_t> bytes) {
        reports.push_back({kind, path, {bytes.begin(), bytes.end()}, clock ? clock->NowMs() : 0});
        // The report that brings the count to 0 still succeeds, because the callers read gone
        // before they record. With 3, three reports arrive and the fourth fails; 0 or less leaves
        // the countdown off.
        if (kind != ReportKind::GetFeature && reportsUntilGone > 0 && --reportsUntilGone == 0) gone = true;
    }
};

class FakeHidDevice final : public HidDevice {
  public:
    FakeHidDevice(std::shared_ptr<FakeHidState> state, std::string path)
        : state_(std::move(state)), path_(std::move(path)) {}

    bool SetFeature(std::span<const uint8_t> data) override {
        std::lock_guard lock(state_->mutex);
        bool ok = !state_->gone;
        state_->Record(ReportKind::SetFeature, path_, data);
        return ok;
    }
    bool GetFeature(std::span<uint8_t> data) override {
        std::lock_guard lock(state_->mutex);
        state_->Record(ReportKind::GetFeature, path_, data);
        // A failed call leaves the queued answer for a later one.
        if (state_->gone || state_->answers.empty()) return false;
        std::vector<uint8_t> answer = state_->answers.front();
        state_->answers.pop_front();
        std::fill(data.begin(), data.end(), 0xEE);  // a real device overwrites the whole buffer
        // A short answer leaves 0xEE behind it: 9 bytes in a 65-byte buffer leave indexes 9 to 64
        // so. A long one is cut to the buffer.
        std::copy_n(answer.begin(), std::min(answer.size(), data.size()), data.begin());
        return true;
    }
    bool Write(std::span<const uint8_t> data) override {
        std::lock_guard lock(state_->mutex);
        bool ok = !state_->gone;
        state_->Record(ReportKind::Write, path_, data);
        return ok;
    }
    // Ignores the timeout and blocks until there is input, a cancel or an unplug. Returns the
    // number of bytes copied, 0 for a cancel and -1 once the keyboard is gone and its queue is
    // empty.
    int Read(std::span<uint8_t> buffer, int) override {
        std::unique_lock lock(state_->mutex);
        ++state_->reads;
        auto& queue = state_->inputs[path_];
        state_->inputChanged.wait(lock, [&] { return cancelled_ || state_->gone || !queue.empty(); });
        // A cancel comes before queued input and is used up by one read; the report stays for the
        // next.
        if (cancelled_) {
            cancelled_ = false;
            return 0;
        }
        if (queue.empty()) return -1;
        std::vector<uint8_t> report = queue.front();
        queue.pop_front();
        size_t n = std::min(report.size(), buffer.size());
        std::copy_n(report.begin(), n, buffer.begin());
        return static_cast<int>(n);
    }
    // The flag outlasts the call, so a cancel that arrives before the read makes that read return
    // 0 at once. All devices wait on one condition variable, hence notify_all.
    void CancelRead() override {
        {
            std::lock_guard lock(state_->mutex);
            cancelled_ = true;
        }
        state_->inputChanged.notify_all();
    }

  private:
    std::shared_ptr<FakeHidState> state_;
    std::string path_;
    bool cancelled_ = false;
};

class FakeHidBackend final : public HidBackend {
  public:
    explicit FakeHidBackend(Clock* clock = nullptr) { state->clock = clock; }

    std::shared_ptr<FakeHidState> state = std::make_shared<FakeHidState>();
    std::vector<HidCollectionInfo> collections;
    bool enumerateFails = false;
    std::map<std::string, HidError> probeErrors;
    std::map<std::pair<std::string, HidAccess>, HidError> openErrors;
    std::vector<std::pair<std::string, HidAccess>> opens;

    bool Enumerate(std::vector<HidCollectionInfo>& out) override {
        out = collections;
        return !enumerateFails;
    }
    HidError Probe(const std::string& path) override {
        auto it = probeErrors.find(path);
        return it == probeErrors.end() ? HidError::None : it->second;
    }
    std::unique_ptr<HidDevice> Open(const std::string& path, HidAccess access, HidError* error) override {
        // Refused attempts are noted as well. Errors are looked up by path and access together, so
        // a path can refuse one access and allow another.
        opens.emplace_back(path, access);
        auto it = openErrors.find({path, access});
        if (it != openErrors.end()) {
            *error = it->second;
            return nullptr;
        }
        *error = HidError::None;
        return std::make_unique<FakeHidDevice>(state, path);
    }

    void QueueInput(const std::string& path, std::vector<uint8_t> report) {
        {
            std::lock_guard lock(state->mutex);
            state->inputs[path].push_back(std::move(report));
        }
        state->inputChanged.notify_all();
    }
    void Unplug() {
        {
            std::lock_guard lock(state->mutex);
            state->gone = true;
        }
        state->inputChanged.notify_all();
    }
    // Returns a copy, which the test can walk without holding the lock.
    std::vector<RecordedReport> Reports() {
        std::lock_guard lock(state->mutex);
        return state->reports;
    }
};

// The keyboard's two vendor collections as enumeration reports them.
inline HidCollectionInfo KestravaInput(std::string path = "/dev/hidraw1") {
    return {std::move(path), 0x1D57, 0x5E13, 0x0102, 0xFF00, 0x0001, 0, 9, 0};
}
inline HidCollectionInfo KestravaFeature(std::string path = "/dev/hidraw2") {
    return {std::move(path), 0x1D57, 0x5E13, 0x0102, 0xFF01, 0x0001, 9, 0, 65};
}

// Captures the debug channel for the life of the object.
class DebugCapture {
  public:
    DebugCapture() {
        SetDebugSink([this](std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
        });
    }
    // Clears the sink and does not restore an earlier one, so two captures must not overlap.
    ~DebugCapture() { SetDebugSink({}); }
    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace kestrava::test
