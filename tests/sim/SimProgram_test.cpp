// The kestrava-sim program itself: serve with faults from its command line, control it, end it.

#include "platform/hid/linux/FrameSocket.h"
#include "platform/hid/linux/VirtualHidBackend.h"
#include "protocol/KestravaProtocol.h"
#include "sim/Firmware.h"
#include "tests/support/PrivateFolder.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <thread>

// Passed on to the started program, which so runs with the same environment as the test.
extern char** environ;

namespace kestrava::sim {
namespace {

const std::string kProgram = std::string(KESTRAVA_BIN_DIR) + "/kestrava-sim";

// Runs the program as a separate process and talks to it only through its socket, its exit codes
// and signals.
class SimProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip in SetUp leaves out the test body, but TearDown still runs; pid_ is then -1 and
        // there is nothing to end.
        if (access(kProgram.c_str(), X_OK) != 0) GTEST_SKIP() << "kestrava-sim is not built";
        socket_ = folder_ + "/sim.socket";
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            // Collects the ended process, so that it does not stay behind as a zombie while
            // further tests run.
            waitpid(pid_, nullptr, 0);
        }
    }

    void Serve(std::vector<std::string> options) {
        std::vector<std::string> args{kProgram, "serve", "--socket", socket_};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of args, so args must stay unchanged until the
        // process is started. The null pointer marks the end of the list.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&pid_, kProgram.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        // A successful spawn says only that the process exists, not that it listens yet. The loop
        // asks up to 500 times with 10 ms between, about 5 seconds.
        for (int i = 0; i < 500 && !wire::SocketIsServed(socket_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(wire::SocketIsServed(socket_));
    }

    // Returns the program's exit code, or -1 if the shell did not exit normally. The socket option
    // goes last, after the command and its own options.
    int Run(const std::string& args) {
        int status =
            std::system((kProgram + " " + args + " --socket " + socket_ + " >/dev/null 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    test::PrivateFolder privateFolder_{"kestrava-sim-program"};
    // Reads privateFolder_, so it has to be declared after it.
    std::string folder_ = privateFolder_.Path().string();
    std::string socket_;
    pid_t pid_ = -1;
};

TEST_F(SimProgramTest, ServesWithFaultsFromItsCommandLineAndEndsCleanly) {
    Serve({"--no-answer", "--unplug-after", "2"});
    VirtualHidBackend backend(socket_);
    std::vector<HidCollectionInfo> list;
    ASSERT_TRUE(backend.Enumerate(list));
    ASSERT_EQ(list.size(), 2u);
    // Chooses the collection by its usage page, so the test does not depend on the order of the
    // list.
    auto feature =
        backend.Open(list[1].usagePage == protocol::kFeatureUsagePage ? list[1].path : list[0].path,
                     HidAccess::ReadWrite, nullptr);
    ASSERT_TRUE(feature);
    std::vector<uint8_t> question{0,
                                  protocol::kCmdGetFwVersion,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  sim::Checksum(std::array<uint8_t, 8>{protocol::kCmdGetFwVersion})};
    std::vector<uint8_t> answer(9, 0);
    EXPECT_TRUE(feature->SetFeature(question));
    EXPECT_FALSE(feature->GetFeature(answer)) << "--no-answer";
    // This is the second report counted, since the failed fetch before it does not count. It still
    // succeeds, and the unplug makes the next one fail.
    EXPECT_TRUE(feature->SetFeature(question));
    EXPECT_FALSE(feature->SetFeature(question)) << "--unplug-after 2";

    // Exit code 1 means the keyboard was reached and refused the command; the 2 further down is
    // for a faulty command line.
    EXPECT_EQ(Run("press-profile 1"), 1) << "unplugged";
    EXPECT_EQ(Run("plug"), 0);
    EXPECT_EQ(Run("press-profile 1"), 0);
    EXPECT_EQ(Run("state --json"), 0);
    EXPECT_EQ(Run("reset"), 0);
    EXPECT_EQ(Run("fault --clear"), 0);
    EXPECT_EQ(Run("fault --drop"), 2);

    kill(pid_, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
    // The process is already collected. Without this, TearDown would signal a process ID that may
    // by then belong to another process.
    pid_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(std::filesystem::exists(socket_)) << "the socket goes with the keyboard";
    EXPECT_EQ(Run("state"), 3);
}

// An unplugged keyboard still serves its socket: listing succeeds with no entries, and the plug
// command can arrive.
TEST_F(SimProgramTest, StartsUnpluggedWhenAsked) {
    Serve({"--unplugged"});
    VirtualHidBackend backend(socket_);
    std::vector<HidCollectionInfo> list;
    ASSERT_TRUE(backend.Enumerate(list));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(Run("plug"), 0);
    ASSERT_TRUE(backend.Enumerate(list));
    EXPECT_EQ(list.size(), 2u);
}

}  // namespace
}  // namespace kestrava::sim
