// The configurator's apply end to end: this window, a real Ostrum and kestrava-sim.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "ShellTestSupport.h"
#include "configurator/shell/CDlgWaitting.h"
#include "configurator/shell/CVarnelDlg.h"
#include "platform/Messenger.h"
#include "protocol/ProgramMessages.h"

namespace kestrava {
namespace {

QString Bin(const char* name) {
    return QStringLiteral(KESTRAVA_BIN_DIR "/") + QString::fromLatin1(name);
}

// Runs the keyboard simulator and the monitor as child processes which share the private folders
// of this test with the window under test.
class ApplyThroughMonitorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The variable is set before the environment is copied, so the child processes get the
        // same configuration folder as this process. The runtime folder reaches them the same way,
        // because env_ was constructed earlier.
        const QString config = QString::fromStdString((env_.Root() / "xdg").string());
        setenv("XDG_CONFIG_HOME", config.toLocal8Bit().constData(), 1);
        environment_ = QProcessEnvironment::systemEnvironment();
        // These changes go into the copy and affect the child processes alone; this process keeps
        // its own values.
        environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment_.insert(QStringLiteral("KESTRAVA_DEVICE"), QStringLiteral("virtual"));
        environment_.remove(QStringLiteral("DISPLAY"));
    }
    // Each process gets three seconds to end by itself before it is killed. This happens while
    // env_ still exists, so the children are gone before their folders are.
    void TearDown() override {
        for (auto& process : processes_) {
            process->terminate();
            if (!process->waitForFinished(3000)) process->kill();
            process->waitForFinished(3000);
        }
        unsetenv("XDG_CONFIG_HOME");
    }
    void Start(const QString& program, const QStringList& arguments) {
        // Stored before it is started, so TearDown covers it whatever comes of the start.
        processes_.push_back(std::make_unique<QProcess>());
        processes_.back()->setProcessEnvironment(environment_);
        processes_.back()->start(program, arguments);
        ASSERT_TRUE(processes_.back()->waitForStarted());
    }
    // Asks the simulator through a second, short-lived process. A timeout, a failing exit code or
    // output that is not a JSON object all give an empty object, which lets the caller poll until
    // the served keyboard answers.
    QJsonObject KeyboardState() {
        QProcess sim;
        sim.setProcessEnvironment(environment_);
        sim.start(Bin("kestrava-sim"), {"state", "--json", "--no-reports"});
        if (!sim.waitForFinished(10000) || sim.exitCode() != 0) return {};
        return QJsonDocument::fromJson(sim.readAllStandardOutput()).object();
    }

    testing::ShellEnvironment env_;
    QProcessEnvironment environment_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

// The order of starting matters: the monitor needs a keyboard that answers, and the apply needs a
// monitor whose endpoint can be found. Each step is therefore waited for before the next.
TEST_F(ApplyThroughMonitorTest, KeyboardHoldsTheEditedProfilesWhenTheWaitEnds) {
    Start(Bin("kestrava-sim"), {"serve"});
    ASSERT_TRUE(testing::WaitFor([&] { return !KeyboardState().isEmpty(); }, 10000));
    Start(Bin("Ostrum"), {"--device", "virtual"});
    ASSERT_TRUE(testing::WaitFor([] { return FindEndpoint(kMonitorTitle); }, 10000));

    VarnelOptions options;
    // The monitor is already running as a child of this test, so the window must not start one of
    // its own.
    options.startMonitor = false;
    options.openSharedBlock = false;
    CVarnelDlg window(options);
    window.Initialise();
    SettingsRecord& working = window.Settings().Working();
    // Each profile gets a different brightness so that mixed-up profiles show. The keyboard counts
    // from 0 where the record counts from 1: profile 3 stores 4 and is read back as level 3.
    for (int p = 0; p < kProfileCount; ++p) {
        working.Profiles[p].iLtPulsation = p + 1;
        working.Profiles[p].LtEffectType = 1;
    }
    // Searches for the key by its default code, so the test does not depend on its place in the
    // matrix.
    uint8_t* keyA = std::find(std::begin(working.Profiles[2].standardkey),
                              std::end(working.Profiles[2].standardkey), 0x04);
    *keyA = 0x05;  // A sends B in profile 2

    window.ButtonAt(CVarnelDlg::kApply)->click();  // returns once the waiting dialog has ended

    EXPECT_FALSE(window.WaitingDialog()->isVisible());
    const QJsonObject state = KeyboardState();
    // The default of -1 makes a missing counter fail instead of passing as 0.
    EXPECT_EQ(state.value("protocol_errors").toInt(-1), 0);
    const QJsonArray profiles = state.value("profiles").toArray();
    ASSERT_EQ(profiles.size(), 4);
    for (int p = 0; p < kProfileCount; ++p) {
        SCOPED_TRACE(p);
        const QJsonObject profile = profiles[p].toObject();
        EXPECT_EQ(profile.value("lighting").toObject().value("level").toInt(), p);
        // Remaps must be empty in profiles 0, 1 and 3 and present in profile 2, so an edit that
        // leaks into another profile fails too.
        EXPECT_EQ(profile.value("remaps").toArray().isEmpty(), p != 2);
    }
}

}  // namespace
}  // namespace kestrava
