/*
 * Checks that devices coming and going are reported by the same three signals of DeviceNotifier,
 * whichever source saw them: a descriptor with a callback, a backend with plug events, or the
 * simulated keyboard in its own process. A source wakes the event loop through a readable
 * descriptor and then hands over a list of changes. SignalLog puts the signals into one ordered
 * list; each change adds its named entry and then "changed", so the waits count two entries per
 * change. The log is connected before the tested source is watched, as earlier signals would be
 * missing from it.
 */
#include "platform/DeviceNotifier.h"

#include "platform/base/DebugOut.h"
#include "platform/hid/linux/VirtualHidBackend.h"
#include "tests/platform/PlatformTestSupport.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>

namespace kestrava {
namespace {

// Records the signals in the order they come, as "+name", "-name" and "changed".
struct SignalLog {
    std::vector<std::string> entries;
    // The lambdas capture this and have no context object that would end the connections, so the
    // log must keep its address, and no signal may be sent after it is gone.
    explicit SignalLog(DeviceNotifier& notifier) {
        QObject::connect(&notifier, &DeviceNotifier::deviceArrived,
                         [this](const QString& name) { entries.push_back("+" + name.toStdString()); });
        QObject::connect(&notifier, &DeviceNotifier::deviceRemoved,
                         [this](const QString& name) { entries.push_back("-" + name.toStdString()); });
        QObject::connect(&notifier, &DeviceNotifier::devicesChanged,
                         [this] { entries.push_back("changed"); });
    }
};

TEST(DeviceNotifierTest, StartsCleanlyWithoutUdev) {
    // The folder is taken as the sign that udev runs; the failure checked below needs a machine
    // without it.
    if (access("/run/udev", F_OK) == 0) GTEST_SKIP() << "udev runs here";
    test::App();
    std::vector<std::string> lines;
    SetDebugSink([&](std::string_view line) { lines.emplace_back(line); });
    DeviceNotifier notifier;
    EXPECT_FALSE(notifier.WatchHidraw());
    // The sink holds a reference to the local lines, so it is taken off before the test returns.
    SetDebugSink({});
    EXPECT_EQ(lines.size(), 1u);
}

// Closed after the notifier watching it is gone.
struct Pipe {
    // A failed pipe2 leaves the -1 in place, which the test using the pipe checks for.
    int ends[2] = {-1, -1};
    // Without O_NONBLOCK the loop that empties the pipe would block on its last read instead of
    // ending.
    Pipe() { pipe2(ends, O_NONBLOCK | O_CLOEXEC); }
    ~Pipe() {
        close(ends[0]);
        close(ends[1]);
    }
};

TEST(DeviceNotifierTest, OtherSourcesReportThroughTheSameSignals) {
    test::App();
    // Declared before the notifier: locals go in reverse order, so the descriptor stays open as
    // long as it is watched.
    Pipe wake;
    ASSERT_GE(wake.ends[0], 0);
    // Each inner list is handed over in one wake-up. The second takes away and brings back the
    // same name, which must show as two changes and not cancel out.
    std::vector<std::vector<DeviceChange>> waiting = {
        {{true, "kestrava-sim"}},
        {{false, "kestrava-sim"}, {true, "kestrava-sim"}},
    };
    size_t next = 0;
    DeviceNotifier notifier;
    // The result is left open, since it depends on udev running here; the source below has to work
    // either way.
    notifier.WatchHidraw();
    SignalLog log(notifier);
    notifier.WatchSource(wake.ends[0], [&] {
        char drained[16];
        // Emptied completely, as a byte left behind would keep the descriptor readable and wake
        // the notifier again.
        while (read(wake.ends[0], drained, sizeof(drained)) > 0) {
        }
        return next < waiting.size() ? waiting[next++] : std::vector<DeviceChange>{};
    });

    ASSERT_EQ(write(wake.ends[1], "x", 1), 1);
    ASSERT_TRUE(test::WaitFor([&] { return log.entries.size() >= 2; }));
    ASSERT_EQ(write(wake.ends[1], "x", 1), 1);
    // Two entries from the first wake-up and four from the two changes of the second.
    ASSERT_TRUE(test::WaitFor([&] { return log.entries.size() >= 6; }));
    EXPECT_EQ(log.entries, (std::vector<std::string>{"+kestrava-sim", "changed", "-kestrava-sim", "changed",
                                                     "+kestrava-sim", "changed"}));
}

// A backend with plug events of its own, fed by the test through a pipe.
class PlugBackend : public HidBackend {
  public:
    // EXPECT and not ASSERT, because ASSERT returns from the function, which a constructor does
    // not allow.
    PlugBackend() { EXPECT_EQ(pipe2(fds_, O_CLOEXEC | O_NONBLOCK), 0); }
    ~PlugBackend() override {
        close(fds_[0]);
        close(fds_[1]);
    }
    bool Enumerate(std::vector<HidCollectionInfo>&) override { return true; }
    HidError Probe(const std::string&) override { return HidError::NotFound; }
    std::unique_ptr<HidDevice> Open(const std::string&, HidAccess, HidError*) override { return nullptr; }
    // The descriptor still belongs to the backend, whose destructor closes it; the caller only
    // watches it.
    int StartWatchingPlugs() override { return fds_[0]; }
    std::vector<HidPlugEvent> TakePlugEvents() override {
        char drain[16];
        while (read(fds_[0], drain, sizeof drain) > 0) {
        }
        // Leaves the list empty, so each event is handed out once.
        return std::exchange(waiting_, {});
    }
    void Push(std::vector<HidPlugEvent> events) {
        // The events are in place before the byte wakes the reader. They replace what was not yet
        // taken, so a second Push has to wait until the first has been reported.
        waiting_ = std::move(events);
        ASSERT_EQ(write(fds_[1], "x", 1), 1);
    }

  private:
    int fds_[2] = {-1, -1};
    std::vector<HidPlugEvent> waiting_;
};

class NoPlugBackend : public PlugBackend {
  public:
    // Goes past PlugBackend to the base class's own answer, which the notifier has to take as a
    // backend it cannot watch.
    int StartWatchingPlugs() override { return HidBackend::StartWatchingPlugs(); }
};

TEST(DeviceNotifierTest, BackendPlugEventsBecomeTheSameSignals) {
    test::App();
    PlugBackend backend;
    DeviceNotifier notifier;
    SignalLog log(notifier);
    ASSERT_TRUE(notifier.WatchBackend(backend));
    // dev-a comes and goes within one batch, and both halves must still be reported, in order.
    backend.Push({{true, "dev-a"}, {false, "dev-a"}, {true, "dev-b"}});
    ASSERT_TRUE(test::WaitFor([&] { return log.entries.size() >= 6; }));
    EXPECT_EQ(log.entries,
              (std::vector<std::string>{"+dev-a", "changed", "-dev-a", "changed", "+dev-b", "changed"}));

    NoPlugBackend quiet;
    EXPECT_FALSE(notifier.WatchBackend(quiet)) << "a backend without plug events of its own";
}

// The real kestrava-sim, plugged and unplugged from its own command line.
TEST(DeviceNotifierTest, ReportsPlugAndUnplugOfTheVirtualKeyboard) {
    test::App();
    const QString sim = QStringLiteral(KESTRAVA_BIN_DIR "/kestrava-sim");
    if (!QFileInfo(sim).isExecutable()) GTEST_SKIP() << "kestrava-sim is not built";
    // A socket in the tests' private folder keeps a simulator that already runs out of this test.
    const QString socket = QString::fromStdString(test::PrivateRuntime()) + "/notifier-sim.socket";
    QProcess server;
    server.start(sim, {"serve", "--socket", socket});
    ASSERT_TRUE(server.waitForStarted());

    VirtualHidBackend backend(socket.toStdString());
    DeviceNotifier notifier;
    SignalLog log(notifier);
    ASSERT_TRUE(notifier.WatchBackend(backend));
    // No plug command has been sent yet: a keyboard that is already plugged in when the watch
    // begins is reported as an arrival.
    ASSERT_TRUE(test::WaitFor([&] { return log.entries.size() >= 2; }));
    EXPECT_EQ(QProcess::execute(sim, {"unplug", "--socket", socket}), 0);
    ASSERT_TRUE(test::WaitFor([&] { return log.entries.size() >= 4; }));
    EXPECT_EQ(QProcess::execute(sim, {"plug", "--socket", socket}), 0);
    ASSERT_TRUE(test::WaitFor([&] { return log.entries.size() >= 6; }));
    server.terminate();
    ASSERT_TRUE(server.waitForFinished());
    // Entries 7 and 8 come from the server's end alone: losing the simulator counts as a removal
    // of its keyboard.
    ASSERT_TRUE(test::WaitFor([&] { return log.entries.size() >= 8; }));
    EXPECT_EQ(log.entries,
              (std::vector<std::string>{"+kestrava-sim", "changed", "-kestrava-sim", "changed",
                                        "+kestrava-sim", "changed", "-kestrava-sim", "changed"}));
}

}  // namespace
}  // namespace kestrava
