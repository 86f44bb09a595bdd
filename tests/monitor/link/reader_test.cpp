/*
 * Checks how a profile switch is recognised in an input report, and how InputReader waits for
 * reports and hands the profiles on. The first tests call the decoding functions directly. The
 * ReaderTest ones run a real reader against a fake backend and follow it as the keyboard appears,
 * changes its node, is unplugged or is absent. Switches arrive from another thread, so they are
 * collected under a mutex, and the tests wait for a count of switches or reads before going on.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "monitor/link/Discovery.h"
#include "monitor/link/InputReader.h"
#include "tests/monitor/link/FakeHid.h"

namespace kestrava {
namespace {

using test::FakeHidBackend;
using Bytes = std::vector<uint8_t>;

TEST(ProfileFromInputReport, OnlyProfileSwitchReportsOfProfilesZeroToThree) {
    // Tries each value of the profile byte; the trailing 0x99 shows that bytes after it do not
    // matter.
    for (int p = 0; p < 256; ++p) {
        Bytes report = {0x04, 0x05, 0x03, static_cast<uint8_t>(p), 0x99};
        auto profile = ProfileFromInputReport(report);
        if (p <= 3)
            EXPECT_EQ(profile, p);
        else
            EXPECT_FALSE(profile) << p;
    }
    EXPECT_FALSE(ProfileFromInputReport(Bytes{0x04, 0x05, 0x02, 0x01}));
    // The same report shifted by a leading zero must be refused: the decoder does not skip a
    // prefix.
    EXPECT_FALSE(ProfileFromInputReport(Bytes{0x00, 0x04, 0x05, 0x03, 0x01}));
}

TEST(ProfileFromInputReport, EveryLengthUpTo64) {
    // Four bytes are the least that can name a profile. At length 3 the head 04 05 03 is complete,
    // but the profile is missing.
    for (size_t length = 0; length <= 64; ++length) {
        Bytes report(length, 0);
        const Bytes head = {0x04, 0x05, 0x03, 0x02};
        std::copy_n(head.begin(), std::min(length, head.size()), report.begin());
        EXPECT_EQ(ProfileFromInputReport(report).has_value(), length >= 4) << length;
        // The debug line has to work for short reports too, down to an empty one that has no byte
        // to show.
        std::string line = InputReportDebugLine(report);
        EXPECT_EQ(line.rfind("ReadThreadFun ReadBuffer[0]:0x", 0), 0u) << length;
    }
}

TEST(InputReportDebugLine, ShowsByteThreeTwice) {
    // The fifth byte, 0x77, does not appear in the line.
    EXPECT_EQ(InputReportDebugLine(Bytes{0x04, 0x05, 0x02, 0x01, 0x77}),
              "ReadThreadFun ReadBuffer[0]:0x04,ReadBuffer[1]:0x05,ReadBuffer[2]:0x02, "
              "ReadBuffer[3]:0x01,ReadBuffer[3]:0x01\n");
}

// A link with the keyboard attached (or not) and a reader whose switches are collected.
class ReaderTest : public ::testing::Test {
  protected:
    void Attach() {
        backend.collections = {test::KestravaInput(), test::KestravaFeature()};
        ASSERT_EQ(EnumHidVender(link), 1);
        ASSERT_EQ(EnumHidHandle(link), 1);
    }
    void OnSwitch(int profile) {
        {
            // The inner scope releases the lock before notifying, so the woken waiter does not run
            // straight into it.
            std::lock_guard lock(mutex);
            switches.push_back(profile);
        }
        changed.notify_all();
    }
    // Waits (bounded, so a broken reader fails instead of hanging) until n switches arrived.
    std::vector<int> WaitForSwitches(size_t n) {
        std::unique_lock lock(mutex);
        // The predicate also covers switches that arrived before the wait began. On a timeout the
        // list is returned as it stands, and the caller's comparison fails.
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return switches.size() >= n; });
        return switches;
    }
    // Waits until the reader blocks in a read for the count-th time.
    void WaitForReads(int count) {
        for (int i = 0; i < 10000; ++i) {
            {
                // The read counter belongs to the backend, so it is guarded by the backend's mutex
                // and not by the fixture's. The lock is dropped before each sleep so the reader
                // can get on.
                std::lock_guard lock(backend.state->mutex);
                if (backend.state->reads >= count) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        FAIL() << "the reader never read";
    }

    FakeClock clock;
    FakeHidBackend backend{&clock};
    HidLink link{backend, clock};
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> switches;
    // Declared last so that it is destroyed first, while the link, the mutex and the list its
    // callback uses still exist.
    InputReader reader{link, [this](int p) { OnSwitch(p); }};
};

TEST_F(ReaderTest, HandsProfileSwitchesOnAndIgnoresOtherReports) {
    Attach();
    test::DebugCapture debug;
    reader.Start();
    backend.QueueInput("/dev/hidraw1", {0x04, 0x05, 0x02, 0x01});
    // The first three bytes mark a switch, but profile 7 is out of range.
    backend.QueueInput("/dev/hidraw1", {0x04, 0x05, 0x03, 0x07});
    backend.QueueInput("/dev/hidraw1", {});
    backend.QueueInput("/dev/hidraw1", {0x04, 0x05, 0x03, 0x02});
    backend.QueueInput("/dev/hidraw1", {0x04, 0x05});  // no stale bytes from the report before
    backend.QueueInput("/dev/hidraw1", {0x04, 0x05, 0x03, 0x00, 0xFF, 0xFF});
    EXPECT_EQ(WaitForSwitches(2), (std::vector<int>{2, 0}));
    // After Stop the list can be read without the lock.
    reader.Stop();
    EXPECT_EQ(switches, (std::vector<int>{2, 0}));
    // Each of the six reports is logged, the empty one and the ignored ones included.
    EXPECT_EQ(debug.Lines().size(), 6u);
}

TEST_F(ReaderTest, NewInputHandleWakesTheWaitingReader) {
    reader.Start();
    EXPECT_TRUE(reader.Running());
    // Nothing attached: the reader waits on the read event and reads nothing.
    Attach();
    backend.QueueInput("/dev/hidraw1", {0x04, 0x05, 0x03, 0x03});
    EXPECT_EQ(WaitForSwitches(1), std::vector<int>{3});
}

TEST_F(ReaderTest, ReaderThatSawTheHandleBeforeTheFlagIsWokenAgain) {
    reader.Start();
    backend.collections = {test::KestravaInput(), test::KestravaFeature()};
    // Stopping after this call leaves an input handle in place while the keyboard is not yet
    // marked present.
    ASSERT_EQ(EnumHidVender(link), 1);
    // The reader wakes, finds the keyboard not yet present and goes back to waiting.
    for (int i = 0; i < 10000 && link.readEvent.IsSet(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A cleared event shows that the reader has used up the first wake-up, so EnumHidHandle must
    // signal again or the report below stays unread.
    ASSERT_FALSE(link.readEvent.IsSet());
    ASSERT_EQ(EnumHidHandle(link), 1);
    backend.QueueInput("/dev/hidraw1", {0x04, 0x05, 0x03, 0x01});
    EXPECT_EQ(WaitForSwitches(1), std::vector<int>{1});
}

TEST_F(ReaderTest, ReaderMovesToTheNewHandleAfterReattach) {
    Attach();
    reader.Start();
    // Makes sure the reader is blocked on the old node before the node changes.
    WaitForReads(1);
    // Re-attached through another node: the read on the old one is abandoned.
    backend.collections = {test::KestravaInput("/dev/hidraw7"), test::KestravaFeature("/dev/hidraw8")};
    // Attach has already marked the keyboard present, so the new input handle alone is enough
    // here.
    ASSERT_EQ(EnumHidVender(link), 1);
    backend.QueueInput("/dev/hidraw7", {0x04, 0x05, 0x03, 0x01});
    EXPECT_EQ(WaitForSwitches(1), std::vector<int>{1});
}

TEST_F(ReaderTest, UnplugThenReattach) {
    Attach();
    reader.Start();
    WaitForReads(1);
    backend.Unplug();
    link.SetDevicePresent(false);
    {
        // The reader may still be using the backend's state, so the flag is reset under its lock.
        std::lock_guard lock(backend.state->mutex);
        backend.state->gone = false;
    }
    Attach();
    backend.QueueInput("/dev/hidraw1", {0x04, 0x05, 0x03, 0x02});
    EXPECT_EQ(WaitForSwitches(1), std::vector<int>{2});
}

TEST_F(ReaderTest, StopsWhileWaitingForTheKeyboard) {
    reader.Start();
    reader.Stop();
    EXPECT_FALSE(reader.Running());
}

TEST_F(ReaderTest, StopsWhileBlockedInARead) {
    Attach();
    reader.Start();
    // Without this wait, Stop could come before the read and test the other kind of waiting.
    WaitForReads(1);
    reader.Stop();
    EXPECT_FALSE(reader.Running());
    EXPECT_TRUE(switches.empty());
}

TEST_F(ReaderTest, StartIsOnlyOnce) {
    Attach();
    reader.Start();
    // This call finds the reader already running; the single report below must still give a single
    // switch.
    reader.Start();
    backend.QueueInput("/dev/hidraw1", {0x04, 0x05, 0x03, 0x01});
    EXPECT_EQ(WaitForSwitches(1), std::vector<int>{1});
}

}  // namespace
}  // namespace kestrava
