/*
 * Checks that a message of three numbers, posted to an endpoint by its title, arrives exactly
 * once, unchanged and in order, and that unusable titles, leftover sockets, malformed bytes and
 * other users are turned away. A title maps to a Unix datagram socket in the runtime folder; tests
 * post with Post, with raw datagrams or through the kestrava-msg tool. Received messages collect
 * in a Mailbox, which fills only while an event loop such as the one in WaitForCount runs.
 */
#include "platform/Messenger.h"
#include "protocol/ProgramMessages.h"

#include "platform/base/MessageWire.h"
#include "tests/platform/PlatformTestSupport.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <climits>
#include <csignal>
#include <cstring>
#include <tuple>
#include <vector>

namespace kestrava {
namespace {

using Triple = std::tuple<quint32, quint64, qint64>;

// An endpoint that keeps what it receives.
struct Mailbox {
    Endpoint endpoint;
    std::vector<Triple> received;

    explicit Mailbox(const QString& title) {
        // The result is not kept, so tests that depend on the title being free ask IsOpen().
        endpoint.Open(title);
        QObject::connect(&endpoint, &Endpoint::messageReceived,
                         [this](quint32 m, quint64 w, qint64 l) { received.emplace_back(m, w, l); });
    }
    bool WaitForCount(size_t count) {
        // Stops at the count or beyond it; tests compare the whole list or its size afterwards to
        // notice extra messages.
        return test::WaitFor([&] { return received.size() >= count; });
    }
};

// Sends raw bytes to an endpoint as this process.
bool SendRaw(const QString& title, const void* data, size_t size) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = EndpointPath(title).toStdString();
    // Copies the path without its terminator; the zeroed address supplies it.
    std::memcpy(address.sun_path, path.c_str(), path.size());
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    // An empty datagram counts as sent too: sendto then returns 0, which equals the size.
    bool sent = sendto(fd, data, size, 0, reinterpret_cast<sockaddr*>(&address), sizeof(address)) ==
                static_cast<ssize_t>(size);
    close(fd);
    return sent;
}

// Leaves a socket file behind as a process that died without cleaning up would.
void LeaveStaleSocket(const QString& title) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = EndpointPath(title).toStdString();
    std::memcpy(address.sun_path, path.c_str(), path.size());
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // Closing the descriptor does not remove the file that bind created, so the path stays with
    // nobody behind it.
    close(fd);
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
}

QString Tool() {
    return QStringLiteral(KESTRAVA_BIN_DIR "/kestrava-msg");
}

class MessengerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Endpoints live below this private folder, so titles such as "Kestrava" do not meet a
        // program already running on the machine.
        test::PrivateRuntime();
        test::App();
    }
};

TEST_F(MessengerTest, DeliversEachTripleExactlyAndInOrder) {
    Mailbox box("Kestrava");
    ASSERT_TRUE(box.endpoint.IsOpen());
    // Covers the full width of each field: the largest 32-bit and 64-bit unsigned values, the
    // smallest signed one, and -1 to show that the sign survives.
    const std::vector<Triple> sent = {
        {kWmApplyAllSetting, 0, 1},          {kWmApplyAllSetting, 3, 20}, {kWmQuit, 0, 0},
        {UINT32_MAX, UINT64_MAX, INT64_MIN}, {kWmHookedKey, 0x1B, -1},
    };
    for (auto [m, w, l] : sent) ASSERT_TRUE(Post("Kestrava", m, w, l));
    ASSERT_TRUE(box.WaitForCount(sent.size()));
    EXPECT_EQ(box.received, sent);
}

// The owner's thread is busy (it runs no event loop) while far more posts arrive than a socket
// queue holds: none is lost, and they arrive in order once it is free.
TEST_F(MessengerTest, BusyOwnerLosesNoPostAndGetsThemInOrder) {
    Mailbox box("Kestrava Monitor");
    std::vector<Triple> sent;
    // The last field is a running number, so a lost or swapped message shows in the comparison.
    for (int i = 0; i < 500; ++i) sent.emplace_back(kWmApplyAllSetting, 2, i);
    // Sender and owner share this thread, so all 500 posts must succeed before the owner's event
    // loop runs again.
    for (auto [m, w, l] : sent) ASSERT_TRUE(Post("Kestrava Monitor", m, w, l)) << l;
    ASSERT_TRUE(box.WaitForCount(sent.size()));
    EXPECT_EQ(box.received, sent);
}

// Nobody takes anything off this socket: posts end with "not posted" instead of hanging.
TEST_F(MessengerTest, PostToAnEndpointThatTakesNothingInFailsInBoundedTime) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = EndpointPath("Stuck").toStdString();
    std::memcpy(address.sun_path, path.c_str(), path.size());
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    int posted = 0;
    while (posted < 1000 && Post("Stuck", kWmApplyAllSetting, 0, posted)) ++posted;
    close(fd);
    unlink(path.c_str());
    // Some posts have to go through first; otherwise the failure would not come from the full
    // queue. The limit of 1000 ends the loop if posts keep succeeding.
    EXPECT_GT(posted, 0);
    EXPECT_LT(posted, 1000);
}

TEST_F(MessengerTest, TitlesMapToDistinctSafeFileNames) {
    // The pair with a blank and with "%20" shows that the percent sign must be escaped too, or
    // both titles would share one file. "../x" and "a/b" must stay inside the folder.
    const QStringList titles = {"Kestrava",
                                "Kestrava Monitor",
                                "Kestrava%20Monitor",
                                "../x",
                                "a/b",
                                ".",
                                "Ov_Kestrava_Hid",
                                QString::fromUtf8("Kestrava \xE2\x9C\x93")};
    QStringList names;
    for (const QString& title : titles) {
        QString path = EndpointPath(title);
        ASSERT_FALSE(path.isEmpty()) << title.toStdString();
        QFileInfo info(path);
        EXPECT_EQ(info.absolutePath(), QString::fromStdString(test::PrivateRuntime() + "/kestrava"));
        EXPECT_FALSE(info.fileName().startsWith('.'));
        names << info.fileName();
    }
    names.removeDuplicates();
    // The sizes agree only if removeDuplicates found nothing to remove.
    EXPECT_EQ(names.size(), titles.size());
    EXPECT_TRUE(EndpointPath("").isEmpty());
    // A title too long for a socket address gives an empty path and is not shortened, since
    // shortening could make two titles equal.
    EXPECT_TRUE(EndpointPath(QString(200, 'k')).isEmpty());
}

TEST_F(MessengerTest, TitleIsExactAndCaseSensitive) {
    Mailbox box("Kestrava Monitor");
    EXPECT_TRUE(FindEndpoint("Kestrava Monitor"));
    EXPECT_FALSE(FindEndpoint("kestrava monitor"));
    EXPECT_FALSE(FindEndpoint("Kestrava"));
    // A single blank at the end already makes it another title.
    EXPECT_FALSE(Post("Kestrava Monitor ", 1, 2, 3));
}

TEST_F(MessengerTest, LiveTitleCannotBeTakenUntilReleased) {
    Endpoint first;
    ASSERT_TRUE(first.Open("Kestrava"));
    Endpoint second;
    // Refusing the second owner must leave the first one's socket in place.
    EXPECT_FALSE(second.Open("Kestrava"));
    first.Close();
    EXPECT_FALSE(FindEndpoint("Kestrava"));
    EXPECT_FALSE(QFileInfo::exists(EndpointPath("Kestrava")));
    EXPECT_TRUE(second.Open("Kestrava"));
}

TEST_F(MessengerTest, RenamingGivesUpTheOldTitle) {
    Mailbox box("Ov_Kestrava_Hid");
    // Open on an endpoint that is already open moves it to the new title. The signal connection
    // belongs to the object, so the Mailbox goes on receiving.
    ASSERT_TRUE(box.endpoint.Open("Kestrava Monitor"));
    EXPECT_EQ(box.endpoint.Title(), "Kestrava Monitor");
    EXPECT_FALSE(FindEndpoint("Ov_Kestrava_Hid"));
    ASSERT_TRUE(Post("Kestrava Monitor", kWmApplyAllSetting, 2, 1));
    ASSERT_TRUE(box.WaitForCount(1));
    EXPECT_EQ(box.received[0], Triple(kWmApplyAllSetting, 2, 1));
}

TEST_F(MessengerTest, StaleEndpointIsNotFoundAndIsRemoved) {
    // Finding, posting and opening must each cope with a leftover file, and each one removes it,
    // so it is made anew before every step.
    LeaveStaleSocket("Kestrava");
    EXPECT_FALSE(FindEndpoint("Kestrava"));
    EXPECT_FALSE(QFileInfo::exists(EndpointPath("Kestrava")));

    LeaveStaleSocket("Kestrava");
    EXPECT_FALSE(Post("Kestrava", kWmQuit, 0, 0));
    EXPECT_FALSE(QFileInfo::exists(EndpointPath("Kestrava")));

    LeaveStaleSocket("Kestrava");
    Mailbox box("Kestrava");
    EXPECT_TRUE(box.endpoint.IsOpen());
    EXPECT_TRUE(FindEndpoint("Kestrava"));
}

TEST_F(MessengerTest, EndpointOfKilledProcessIsNotFound) {
    QProcess listener;
    listener.start(Tool(), {"listen", "Stand-in"});
    ASSERT_TRUE(test::WaitFor([] { return FindEndpoint("Stand-in"); }));
    // SIGKILL leaves the tool no chance to remove its socket file.
    kill(static_cast<pid_t>(listener.processId()), SIGKILL);
    ASSERT_TRUE(listener.waitForFinished());
    ASSERT_TRUE(QFileInfo::exists(EndpointPath("Stand-in")));  // left behind
    EXPECT_FALSE(FindEndpoint("Stand-in"));
    // The tool exits with 1 when no live endpoint takes the message, and with 2 for wrong
    // arguments.
    EXPECT_EQ(QProcess::execute(Tool(), {"post", "Stand-in", "1224", "0", "0"}), 1);
}

TEST_F(MessengerTest, MalformedDatagramsAreDroppedAndTheEndpointGoesOn) {
    Mailbox box("Kestrava");
    uint8_t valid[kMessageWireSize];
    EncodeMessage({kWmApplyAllSetting, 1, 2}, valid);
    std::vector<uint8_t> badMagic(valid, valid + sizeof(valid));
    // Only the first byte is wrong; the length is right, so the content itself has to be checked.
    badMagic[0] ^= 0xFF;
    std::vector<uint8_t> tooLong(valid, valid + sizeof(valid));
    tooLong.push_back(0);
    const std::vector<std::vector<uint8_t>> malformed = {
        {},       {0x4B},  std::vector<uint8_t>(valid, valid + sizeof(valid) - 1),
        badMagic, tooLong, std::vector<uint8_t>(4096, 0xAB)};
    // The malformed datagrams go first, so when the valid one arrives the endpoint has already
    // passed over all of them.
    for (const auto& datagram : malformed) ASSERT_TRUE(SendRaw("Kestrava", datagram.data(), datagram.size()));
    ASSERT_TRUE(SendRaw("Kestrava", valid, sizeof(valid)));
    ASSERT_TRUE(box.WaitForCount(1));
    // Runs the event loop a little longer, so that a message wrongly accepted would still show up
    // in the count.
    test::WaitFor([] { return false; }, 100);
    ASSERT_EQ(box.received.size(), 1u);
    EXPECT_EQ(box.received[0], Triple(kWmApplyAllSetting, 1, 2));
}

// The child connects while it can still reach the private folder, then becomes another user
// and sends: the kernel stamps the datagram with the new uid.
TEST_F(MessengerTest, DatagramFromAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a sender as another user";
    Mailbox box("Kestrava Monitor");
    std::string path = EndpointPath("Kestrava Monitor").toStdString();
    uint8_t datagram[kMessageWireSize];
    EncodeMessage({kWmTaskbarUnpin, 7, 7}, datagram);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size());
        int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
        // The kernel checks access to the path at connect, not at each send, so this must happen
        // while the child is still root.
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) _exit(2);
        // Groups go first and the user id last, because each of these calls needs the rights that
        // setresuid gives up.
        if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
            setresuid(65534, 65534, 65534) != 0 || getuid() != 65534)
            _exit(3);
        // The exit code tells which step failed: 2 for connect, 3 for the change of user, 4 for
        // the send.
        _exit(send(fd, datagram, sizeof(datagram), 0) == sizeof(datagram) ? 0 : 4);
    }
    int status = 0;
    // Once the child has ended, its datagram was sent before the accepted post below, so the one
    // message received proves that it was dropped.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the other user's datagram was not sent";

    ASSERT_TRUE(Post("Kestrava Monitor", kWmApplyAllSetting, 0, 0));
    ASSERT_TRUE(box.WaitForCount(1));
    ASSERT_EQ(box.received.size(), 1u);
    EXPECT_EQ(box.received[0], Triple(kWmApplyAllSetting, 0, 0));
}

TEST_F(MessengerTest, ToolPostsAcrossProcesses) {
    Mailbox box("Kestrava");
    // execute blocks this thread without running its event loop, so the tool has to finish while
    // the owner is busy.
    EXPECT_EQ(QProcess::execute(Tool(), {"post", "Kestrava", "1224", "3", "20"}), 0);
    // Numbers may be hexadecimal or negative: 0x12 arrives as 18 and -5 keeps its sign.
    EXPECT_EQ(QProcess::execute(Tool(), {"post", "Kestrava", "0x12", "0", "-5"}), 0);
    ASSERT_TRUE(box.WaitForCount(2));
    EXPECT_EQ(box.received, (std::vector<Triple>{{1224, 3, 20}, {0x12, 0, -5}}));

    EXPECT_EQ(QProcess::execute(Tool(), {"post", "Kestrava Monitor", "1224", "0", "0"}), 1);
    // Besides missing or unknown words, this has numbers out of range: 0x100000000 is one more
    // than 32 bits hold, and the row of nines exceeds 64 bits.
    const QList<QStringList> badUsage = {{},
                                         {"post", "Kestrava", "1224", "0"},
                                         {"post", "Kestrava", "x", "0", "0"},
                                         {"post", "Kestrava", "0x100000000", "0", "0"},
                                         {"post", "Kestrava", "1", "0", "99999999999999999999"},
                                         {"listen"},
                                         {"send", "Kestrava", "1", "2", "3"}};
    for (const QStringList& args : badUsage)
        EXPECT_EQ(QProcess::execute(Tool(), args), 2) << args.join(' ').toStdString();
}

TEST_F(MessengerTest, ToolListensAndPrintsOneLinePerMessage) {
    QProcess listener;
    listener.start(Tool(), {"listen", "Kestrava"});
    // Posting before the tool has opened its endpoint would fail, so the test waits until the
    // title can be found.
    ASSERT_TRUE(test::WaitFor([] { return FindEndpoint("Kestrava"); }));
    ASSERT_TRUE(Post("Kestrava", 1224, 0, 1));
    ASSERT_TRUE(Post("Kestrava", 1224, 2, 20));
    ASSERT_TRUE(Post("Kestrava", 0x12, 0, 0));
    QByteArray out;
    ASSERT_TRUE(test::WaitFor([&] {
        listener.waitForReadyRead(10);
        // Output may come in pieces, so it is collected until three line ends are there.
        out += listener.readAllStandardOutput();
        return out.count('\n') >= 3;
    }));
    // Output is decimal whatever the input was, so 0x12 prints as 18.
    EXPECT_EQ(out, "1224 0 1\n1224 2 20\n18 0 0\n");
    listener.terminate();
    ASSERT_TRUE(listener.waitForFinished());
    // A process ended by an unhandled signal would report CrashExit, so the tool must catch the
    // request to stop and leave by itself.
    EXPECT_EQ(listener.exitStatus(), QProcess::NormalExit);
    EXPECT_FALSE(QFileInfo::exists(EndpointPath("Kestrava")));  // removed on the way out
}

}  // namespace
}  // namespace kestrava
