// The virtual HID backend against a served keyboard, through the real socket.

#include "platform/hid/linux/VirtualHidBackend.h"
#include "platform/hid/linux/FrameSocket.h"
#include "sim/Firmware.h"
#include "tests/sim/SimServerFixture.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <future>

namespace kestrava::sim {
namespace {

// Builds a feature report: byte 0 is the report ID 0, bytes 1 to 7 are the command padded with
// zeros, and byte 8 is the checksum. The checksum runs over an eight-byte record whose last byte
// is 0, so pass at most seven bytes. {0x01, 2} becomes 00 01 02, five zeros and the checksum.
std::vector<uint8_t> Command(std::initializer_list<uint8_t> bytes) {
    std::array<uint8_t, 8> record{};
    std::copy(bytes.begin(), bytes.end(), record.begin());
    std::vector<uint8_t> report(9, 0);
    std::copy_n(record.begin(), 7, report.begin() + 1);
    report[8] = sim::Checksum(record);
    return report;
}

// Puts the real backend at the other end of the fixture's socket. The backend sits behind a
// pointer, so that a derived fixture can replace it with one that has other settings.
class VirtualHidBackendTest : public SimServerFixture {
  protected:
    void SetUp() override {
        // Has to come first, because it sets socketPath_ and starts the server that the backend
        // will connect to.
        SimServerFixture::SetUp();
        backendOwner_ = std::make_unique<VirtualHidBackend>(socketPath_);
    }

    // Sends the command over the socket as a script would and waits for the reply, so the keyboard
    // has carried it out when this returns.
    std::string Control(const std::string& command) {
        std::string reply;
        bool accepted = false;
        EXPECT_TRUE(wire::SendControl(socketPath_, command, &reply, &accepted)) << command;
        EXPECT_TRUE(accepted) << command << ": " << reply;
        return reply;
    }

    // The result points into the given list and is valid only until the list changes, for example
    // through the next Enumerate.
    const HidCollectionInfo* Find(const std::vector<HidCollectionInfo>& list, uint16_t usagePage) {
        for (const auto& c : list)
            if (c.usagePage == usagePage) return &c;
        return nullptr;
    }

    std::unique_ptr<HidDevice> OpenCollection(uint16_t usagePage, HidAccess access) {
        std::vector<HidCollectionInfo> list;
        EXPECT_TRUE(backend().Enumerate(list));
        const HidCollectionInfo* c = Find(list, usagePage);
        if (!c) return nullptr;
        // Starts as an error, so the check below also fails if Open succeeds without setting it.
        HidError error = HidError::Failed;
        auto device = backend().Open(c->path, access, &error);
        EXPECT_EQ(error, HidError::None);
        return device;
    }

    // The plug events the watcher reports next, "+" for a plug and "-" for an unplug.
    std::string NextPlugEvents(int fd, int limitMs = 10000) {
        // The descriptor can wake up without an event to report; then the wait starts again with
        // the full limit. A time-out or a failed poll gives "nothing". Several events taken at
        // once give one text, such as "-+".
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, limitMs) <= 0) return "nothing";
            auto events = backend().TakePlugEvents();
            if (events.empty()) continue;
            std::string text;
            for (auto e : events) text += e.plugged ? "+" : "-";
            return text;
        }
    }

    std::unique_ptr<VirtualHidBackend> backendOwner_;
    VirtualHidBackend& backend() { return *backendOwner_; }
};

// Follows one keyboard through an unplug and a plug, and shows that a path belongs to a single
// attachment and is not valid again after the next plug.
TEST_F(VirtualHidBackendTest, EnumeratesBothCollectionsOnlyWhilePlugged) {
    std::vector<HidCollectionInfo> list;
    ASSERT_TRUE(backend().Enumerate(list));
    ASSERT_EQ(list.size(), 2u);
    const HidCollectionInfo* input = Find(list, 0xFF00);
    const HidCollectionInfo* feature = Find(list, 0xFF01);
    ASSERT_TRUE(input && feature);
    for (const auto* c : {input, feature}) {
        EXPECT_EQ(c->vendorId, 0x1D57);
        EXPECT_EQ(c->productId, 0x5E13);
        EXPECT_EQ(c->usage, 1);
        EXPECT_EQ(backend().Probe(c->path), HidError::None);
    }
    EXPECT_NE(input->inputReportLength, 0);
    EXPECT_EQ(feature->featureReportLength, 9);
    EXPECT_EQ(feature->outputReportLength, 65);
    // A copy, because the next Enumerate refills the list that feature points into.
    std::string oldPath = feature->path;

    Control("unplug");
    ASSERT_TRUE(backend().Enumerate(list));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(backend().Probe(oldPath), HidError::NotFound);

    Control("plug");
    ASSERT_TRUE(backend().Enumerate(list));
    EXPECT_EQ(list.size(), 2u);
    HidError error = HidError::None;
    // The collections are back, but under new paths. A caller that kept the old one has to list
    // them again.
    EXPECT_EQ(backend().Open(oldPath, HidAccess::ReadWrite, &error), nullptr)
        << "a path of the earlier attachment";
    EXPECT_EQ(error, HidError::NotFound);
}

TEST_F(VirtualHidBackendTest, NoSimulatorMeansNoKeyboard) {
    VirtualHidBackend absent(folder_ + "/nobody.socket");
    // Starts with one entry, so the check below proves that Enumerate clears what the caller had
    // in the list.
    std::vector<HidCollectionInfo> list{HidCollectionInfo{}};
    // A missing simulator is not a failure: the listing succeeds and is empty, just as with no
    // keyboard plugged in.
    EXPECT_TRUE(absent.Enumerate(list));
    EXPECT_TRUE(list.empty());
    HidError error = HidError::None;
    EXPECT_EQ(absent.Open("kestrava-sim/1/1", HidAccess::ReadWrite, &error), nullptr);
    EXPECT_EQ(error, HidError::NotFound);
}

// Covers paths with parts missing, a collection that does not exist, text after the number, a path
// of another kind, and an attachment number too large for the 32 bits of Generation.
TEST_F(VirtualHidBackendTest, MalformedPathsAreNotFound) {
    for (const char* path : {"", "kestrava-sim/", "kestrava-sim/1", "kestrava-sim/1/99", "kestrava-sim/1/1x",
                             "/dev/hidraw0", "kestrava-sim/99999999999/1"}) {
        HidError error = HidError::None;
        EXPECT_EQ(backend().Open(path, HidAccess::ReadWrite, &error), nullptr) << path;
        EXPECT_EQ(error, HidError::NotFound) << path;
    }
}

TEST_F(VirtualHidBackendTest, QuestionsAreAnsweredOnTheFeatureCollection) {
    auto feature = OpenCollection(0xFF01, HidAccess::ReadWrite);
    ASSERT_TRUE(feature);
    ASSERT_TRUE(feature->SetFeature(Command({0x80})));
    std::vector<uint8_t> answer(9, 0);
    ASSERT_TRUE(feature->GetFeature(answer));
    EXPECT_EQ(answer, (std::vector<uint8_t>{0, 0x80, 1, 7, 0, 0, 0, 0,
                                            sim::Checksum(std::array<uint8_t, 8>{0x80, 1, 7})}));

    ASSERT_TRUE(feature->SetFeature(Command({0x01, 2})));
    ASSERT_TRUE(feature->SetFeature(Command({0x81})));
    ASSERT_TRUE(feature->GetFeature(answer));
    // Byte 0 is the report ID and byte 1 repeats the question's code, so the active profile is in
    // byte 2.
    EXPECT_EQ(answer[2], 2);

    std::vector<uint8_t> badChecksum = Command({0x02, 0xFF, 0x10, 0x01});
    badChecksum[8] ^= 1;
    EXPECT_FALSE(feature->SetFeature(badChecksum));
    // The server thread may be using the keyboard at this moment, so the count is read under the
    // lock.
    EXPECT_EQ(WithKeyboard([](SimKeyboard& k) { return k.GetFirmware().State().protocolErrors; }), 1);
}

TEST_F(VirtualHidBackendTest, ProfileSwitchReportReachesRead) {
    // Opened before the key press, so that the report has a device to go to.
    auto input = OpenCollection(0xFF00, HidAccess::Read);
    ASSERT_TRUE(input);
    Control("press-profile 3");
    // Larger than the report and filled with 0xEE, to show that Read returns the report's length
    // of 9 and not the size of the buffer.
    std::vector<uint8_t> buffer(64, 0xEE);
    int n = input->Read(buffer, -1);
    ASSERT_EQ(n, 9);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 4), (std::vector<uint8_t>{4, 5, 3, 3}));
    EXPECT_EQ(WithKeyboard([](SimKeyboard& k) { return k.GetFirmware().State().activeProfile; }), 3);
}

// A cancel is remembered until a read uses it up. Without that, a cancel arriving just before the
// read starts would be lost and the read would wait forever.
TEST_F(VirtualHidBackendTest, CancelReadEndsAPendingAndTheNextRead) {
    auto input = OpenCollection(0xFF00, HidAccess::Read);
    ASSERT_TRUE(input);
    std::vector<uint8_t> buffer(9);
    auto pending = std::async(std::launch::async, [&] { return input->Read(buffer, -1); });
    // May run before or after the other thread has entered Read; the result has to be 0 in both
    // cases.
    input->CancelRead();
    EXPECT_EQ(pending.get(), 0);
    input->CancelRead();
    EXPECT_EQ(input->Read(buffer, -1), 0) << "a cancel before the read ends it at once";
    // The earlier cancel is used up, so this read ends through its limit of 0 ms. Cancel and
    // time-out both return 0, while -1 means that the device is gone.
    EXPECT_EQ(input->Read(buffer, 0), 0) << "time-out";
}

TEST_F(VirtualHidBackendTest, CallsACollectionHasNoReportsForFail) {
    auto input = OpenCollection(0xFF00, HidAccess::Read);
    auto feature = OpenCollection(0xFF01, HidAccess::ReadWrite);
    ASSERT_TRUE(input && feature);
    EXPECT_FALSE(input->SetFeature(Command({0x02, 0xFF, 0x10, 0x01})));
    std::vector<uint8_t> buffer(65, 0);
    EXPECT_FALSE(input->Write(buffer));
    // Given in advance, because the read below has no time limit and no input report will come to
    // end it.
    feature->CancelRead();
    EXPECT_EQ(feature->Read(buffer, -1), 0) << "the feature collection sends no input reports";
}

// Checks both sides of a lost transfer: the host sees its calls fail, and the firmware neither
// stores the part it got nor counts an error.
TEST_F(VirtualHidBackendTest, UnplugInTheMiddleOfATransferFailsTheRestCleanly) {
    auto input = OpenCollection(0xFF00, HidAccess::Read);
    auto feature = OpenCollection(0xFF01, HidAccess::ReadWrite);
    ASSERT_TRUE(input && feature);
    Control("fault --unplug-after 4");
    ASSERT_TRUE(feature->SetFeature(Command({0x0C, 1, 0, 0x0A})));
    std::vector<uint8_t> data(65, 0);
    int written = 0;
    // The header is the first of the four counted reports, so three writes succeed and the other
    // seven fail.
    for (int i = 0; i < 10; ++i) written += feature->Write(data) ? 1 : 0;
    EXPECT_EQ(written, 3);
    EXPECT_FALSE(feature->SetFeature(Command({0x80})));
    std::vector<uint8_t> buffer(9);
    EXPECT_EQ(input->Read(buffer, -1), -1) << "the input collection is gone";

    std::vector<HidCollectionInfo> list;
    ASSERT_TRUE(backend().Enumerate(list));
    EXPECT_TRUE(list.empty());
    // Returns a copy of the state, which can then be examined without holding the lock.
    auto state = WithKeyboard([](SimKeyboard& k) { return k.GetFirmware().State(); });
    EXPECT_FALSE(state.profiles[1].keyMatrixReceived);
    EXPECT_EQ(state.protocolErrors, 0) << "a lost transfer is not the host's mistake";
}

// Takes the events one step at a time, each before the next change, so that every change shows up
// as its own text.
TEST_F(VirtualHidBackendTest, WatcherReportsPlugAndUnplug) {
    int fd = backend().StartWatchingPlugs();
    ASSERT_GE(fd, 0);
    auto next = [&] { return NextPlugEvents(fd); };
    EXPECT_EQ(next(), "+") << "a running keyboard counts as an arrival";
    Control("unplug");
    EXPECT_EQ(next(), "-");
    Control("plug");
    EXPECT_EQ(next(), "+");
    // Ends the server early; the second stop in TearDown then finds nothing left to join.
    StopServer();
    EXPECT_EQ(next(), "-") << "the simulator ending removes the keyboard";
    backend().StopWatching();
}

// The keyboard's lock held by the test stands for a keyboard that is slow to answer.
class SlowKeyboardTest : public VirtualHidBackendTest {
  protected:
    void SetUp() override {
        VirtualHidBackendTest::SetUp();
        // Replaces the backend made by the base class with one that waits only 200 ms for a reply,
        // so these tests reach the time-out quickly.
        backendOwner_ = std::make_unique<VirtualHidBackend>(socketPath_, kReplyTimeoutMs);
        watchFd_ = backend().StartWatchingPlugs();
        ASSERT_GE(watchFd_, 0);
        // Takes the arrival of the running keyboard out of the way, so that the tests see only
        // what changes later.
        ASSERT_EQ(NextPlugEvents(watchFd_), "+");
        feature_ = OpenCollection(0xFF01, HidAccess::ReadWrite);
        ASSERT_TRUE(feature_);
    }
    // Asks for the firmware version and returns an empty list if either the question or the fetch
    // fails, so that one comparison covers both steps.
    std::vector<uint8_t> VersionAnswer() {
        std::vector<uint8_t> answer(9, 0);
        if (!feature_->SetFeature(Command({0x80})) || !feature_->GetFeature(answer)) return {};
        return answer;
    }
    static constexpr int kReplyTimeoutMs = 200;
    int watchFd_ = -1;
    std::unique_ptr<HidDevice> feature_;
};

// A single time-out must stay a local failure: the device remains usable and the watcher reports
// no unplug.
TEST_F(SlowKeyboardTest, OneSlowAnswerFailsOnlyThatRequest) {
    {
        // The server thread needs this mutex to pass the report on, so no reply leaves before the
        // block ends. The braces matter: the lock has to be free again before the next request.
        std::lock_guard slow(mutex_);
        EXPECT_FALSE(feature_->SetFeature(Command({0x01, 2})));
    }
    const std::vector<uint8_t> expected{
        0, 0x80, 1, 7, 0, 0, 0, 0, sim::Checksum(std::array<uint8_t, 8>{0x80, 1, 7})};
    EXPECT_EQ(VersionAnswer(), expected) << "the next request is answered, not with the late answer";
    // Waits 600 ms, three times the reply limit, to give a wrong unplug event time to appear.
    EXPECT_EQ(NextPlugEvents(watchFd_, 600), "nothing") << "a slow answer is not an unplug";
}

// Goes one step further than the single slow answer: the second failure in a row makes the backend
// treat the keyboard as unplugged.
TEST_F(SlowKeyboardTest, KeyboardThatStopsAnsweringIsUnpluggedAndPluggedAgainWhenItAnswers) {
    {
        std::lock_guard stopped(mutex_);
        EXPECT_FALSE(feature_->SetFeature(Command({0x80})));
        EXPECT_FALSE(feature_->SetFeature(Command({0x80}))) << "connecting again gets no answer either";
        // Checked while the lock is still held, so the event comes from the silence and not from a
        // later answer.
        EXPECT_EQ(NextPlugEvents(watchFd_), "-");
    }
    EXPECT_EQ(NextPlugEvents(watchFd_), "+") << "the keyboard answers again: it is there";
    EXPECT_TRUE(VersionAnswer().empty()) << "the old device stays gone: its user starts over";
    // Only a device opened after the return works again, as with a real keyboard that was plugged
    // in anew.
    feature_ = OpenCollection(0xFF01, HidAccess::ReadWrite);
    ASSERT_TRUE(feature_);
    EXPECT_EQ(VersionAnswer().size(), 9u);
}

TEST_F(VirtualHidBackendTest, PeerOfAnotherUserIsRefused) {
    std::string program = std::string(KESTRAVA_BIN_DIR) + "/kestrava-sim";
    if (getuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0 || access(program.c_str(), X_OK) != 0)
        GTEST_SKIP() << "needs root, setpriv and the kestrava-sim program";
    // Let the other user reach the socket, so only the keyboard's own check stands in the way.
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    // Connecting to a socket file needs write permission on it, and the folder above must be open
    // to the other user as well.
    ASSERT_EQ(chmod(socketPath_.c_str(), 0666), 0);
    // Runs the program as user 65534 without extra groups. It asks for the state, which would
    // succeed for the keyboard's own user.
    std::string command = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups " + program +
                          " state --socket " + socketPath_ + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    // The refused user gets the same exit code as when no keyboard is there.
    EXPECT_EQ(WEXITSTATUS(status), 3);
    // Each side refuses the other; the keyboard may take a moment to accept the connection.
    auto refused = [&] {
        return WithKeyboard([](SimKeyboard& k) { return k.GetFirmware().State().refusedPeers; });
    };
    // The program may have ended before the server thread has handled its connection, so the count
    // is awaited for up to about 5 seconds.
    for (int i = 0; i < 500 && refused() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(refused(), 1);
    std::vector<HidCollectionInfo> list;
    EXPECT_TRUE(backend().Enumerate(list));
    EXPECT_EQ(list.size(), 2u) << "our own user still gets through";
}

// Only the tests set the variable; anything but a whole number from 1 to 100 keeps the real pauses.
TEST(VirtualHidBackendPauses, DivisorComesFromTheEnvironmentWithinBounds) {
    struct Case {
        const char* value;  // nullptr: unset
        int divisor;
    };
    // Both ends of the range count, 1 and 100, while 0 and 101 fall back to 1. "10x" shows that
    // the whole text must be a number, and the last value is too large even for 64 bits.
    const Case cases[] = {{nullptr, 1}, {"10", 10}, {"1", 1},  {"100", 100}, {"101", 1}, {"0", 1},
                          {"-5", 1},    {"", 1},    {"x", 1}, {"10x", 1},   {"99999999999999999999", 1}};
    for (const Case& c : cases) {
        if (c.value) setenv("KESTRAVA_SIM_PAUSE_DIVISOR", c.value, 1);
        else unsetenv("KESTRAVA_SIM_PAUSE_DIVISOR");
        // Made anew for each case, after the variable is set, so no value from the case before can
        // remain.
        VirtualHidBackend backend("/nonexistent/sim.socket");
        EXPECT_EQ(backend.PauseDivisor(), c.divisor) << (c.value ? c.value : "unset");
    }
    // The environment belongs to the whole process, so a value left here would reach the tests
    // that run later.
    unsetenv("KESTRAVA_SIM_PAUSE_DIVISOR");
}

}  // namespace
}  // namespace kestrava::sim

namespace kestrava::sim {
namespace {

TEST_F(VirtualHidBackendTest, ASecondKeyboardLeavesTheLiveSocketAndOtherFilesAlone) {
    SimKeyboard second;
    std::string error;
    {
        // The inner block destroys the refused server before the first keyboard is checked. This
        // shows that its clean-up does not remove a socket it never got.
        VirtualHidServer server(second);
        EXPECT_FALSE(server.Listen(socketPath_, &error));
        EXPECT_NE(error.find("already serves"), std::string::npos) << error;
    }
    std::vector<HidCollectionInfo> list;
    EXPECT_TRUE(backend().Enumerate(list));
    EXPECT_EQ(list.size(), 2u) << "the first keyboard still serves";

    std::string plain = folder_ + "/plain";
    { std::ofstream(plain) << "keep"; }
    VirtualHidServer server(second);
    // The path holds an ordinary file, which must be refused and not cleared away as if it were a
    // stale socket.
    EXPECT_FALSE(server.Listen(plain, &error));
    EXPECT_TRUE(std::filesystem::is_regular_file(plain));
}

// Recreates what a simulator leaves behind when it is killed: a socket file with nobody listening
// on it.
TEST_F(VirtualHidBackendTest, AStaleSocketIsReplaced) {
    StopServer();
    std::string stale = folder_ + "/stale.socket";
    {
        SimKeyboard first;
        VirtualHidServer server(first);
        std::string error;
        ASSERT_TRUE(server.Listen(stale, &error));
        // A server removes its socket path when it goes, so a second hard link keeps the file
        // itself alive past the end of this block.
        ASSERT_EQ(link(stale.c_str(), (folder_ + "/kept.socket").c_str()), 0);  // survives the unlink
    }
    // Puts the kept socket file back under its first name, where the next Listen finds it unserved
    // and takes its place.
    ASSERT_EQ(rename((folder_ + "/kept.socket").c_str(), stale.c_str()), 0);
    SimKeyboard second;
    VirtualHidServer server(second);
    std::string error;
    EXPECT_TRUE(server.Listen(stale, &error)) << error;
}

}  // namespace
}  // namespace kestrava::sim
