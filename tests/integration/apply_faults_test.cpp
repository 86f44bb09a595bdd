// Applies meeting faults that come together: an unanswered profile question, an unplug or a
// killed monitor before the select, a dropped report or a stalled keyboard while it stays
// attached. After the fault and the recovery, with no second Apply, the keyboard must hold what
// the settings files say.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <algorithm>

#include "KeyboardMatchesFiles.h"
#include "OstrumHarness.h"
#include "settings/SettingsFiles.h"

namespace kestrava::ostrum::integration {
namespace {

class ApplyFaults : public OstrumHarness {
  protected:
    std::string Folder() const { return config_.toStdString() + "/Kestrava/"; }

    // What a configurator's Apply does before it asks: the files, then the note of the request.
    void SaveAsTheConfigurator(int currentProfile) {
        alignas(8) SettingsRecord record{};
        SetAllProfileDefaults(record);
        record.CurrentProfile = currentProfile;
        record.KeyboardPlugIn = 1;
        for (int p = 0; p < kProfileCount; ++p) {
            record.Profiles[p].iLtPulsation = p + 1;
            record.Profiles[p].LtEffectType = 2;
            record.Profiles[p].PollingRate = 1 + p % 2;
            record.Profiles[p].standardkey[31] = static_cast<uint8_t>(0x1D - p);  // Q to Z, Y, X, W
        }
        ASSERT_TRUE(CreateSettingsFolders(Folder()));
        ASSERT_TRUE(SaveAllSettings(record, Folder()));
    }
    void ApplyAsTheConfigurator(int currentProfile) {
        SaveAsTheConfigurator(currentProfile);
        MarkApplyPending(Folder());
        ASSERT_EQ(PostToMonitor("1224", "0", "0"), 0);
    }

    // Faults that count reports must start counting after the attach the plug watcher may
    // cause has sent its last command (LinkStart, one per attach).
    void StartAll() {
        StartKeyboard();
        StartConfiguratorStandIn();
        StartMonitor();
        SettleAfterStart();
        ASSERT_TRUE(WaitFor(
            [&] { return LinkStarts() == 1 + MonitorDebug().count("DBT_DEVICEARRIVAL EnumHidMouse()"); }));
    }
    // The keyboard's user pressed its profile key; the monitor has written it down.
    void KeyboardOnProfile(int profile) {
        ASSERT_EQ(Sim({"press-profile", QString::number(profile)}), 0);
        ASSERT_TRUE(ConfigHolds("CurrentProfile", QString::number(profile)));
    }

    int Finished() { return int(ConfiguratorReceived().count("1224 0 1")); }
    void KilledDuringAnApplyThenStartedAgain(int reportsBeforeTheKill);
    std::string Differences() { return KeyboardDiffersFromFiles(KeyboardState(), Folder()); }
    bool KeyboardMatchesFiles(int limitMs = 60000) {
        return WaitFor([&] { return Differences().empty(); }, limitMs);
    }
};

// Re-plugged while "which profile?" goes unanswered: the monitor must not write profile 0 into
// config.ini while the keyboard stays on 2.
TEST_F(ApplyFaults, UnansweredProfileQuestionAtAReplugWritesNoGuess) {
    StartAll();
    ApplyAsTheConfigurator(0);
    ASSERT_TRUE(ConfiguratorHears("1224 0 1", 60000));
    KeyboardOnProfile(2);
    ASSERT_EQ(Sim({"unplug"}), 0);
    ASSERT_TRUE(ConfigHolds("KeyboardPlugIn", "0"));
    ASSERT_EQ(Sim({"fault", "--no-answer"}), 0);
    ASSERT_EQ(Sim({"plug"}), 0);
    ASSERT_TRUE(ConfigHolds("KeyboardPlugIn", "1"));
    ASSERT_TRUE(MonitorWrites("The keyboard did not tell its profile"));
    ASSERT_EQ(Sim({"fault", "--answer"}), 0);
    EXPECT_EQ(ConfigValue("CurrentProfile"), "2");
    EXPECT_EQ(Differences(), "");
}

// An apply whose files say profile 0 while the keyboard, on 2, leaves the question unanswered.
TEST_F(ApplyFaults, UnansweredProfileQuestionDuringAnApplyStillSelectsTheFilesProfile) {
    SaveAsTheConfigurator(0);
    StartAll();
    KeyboardOnProfile(2);
    ASSERT_EQ(Sim({"fault", "--no-answer"}), 0);
    ApplyAsTheConfigurator(0);
    ASSERT_TRUE(ConfiguratorHears("1224 0 1", 60000));
    ASSERT_EQ(Sim({"fault", "--answer"}), 0);
    EXPECT_EQ(Differences(), "");
    EXPECT_EQ(Finished(), 1);
}

// The keyboard goes right after the apply's profile question, before the select; when it is
// back, the user's profile (1), not the keyboard's old one (2), is what both end up holding.
TEST_F(ApplyFaults, UnplugBeforeTheSelectKeepsTheAppliedProfile) {
    SaveAsTheConfigurator(0);
    StartAll();
    KeyboardOnProfile(2);
    ASSERT_EQ(Sim({"fault", "--unplug-after", "1"}), 0);
    ApplyAsTheConfigurator(1);
    ASSERT_TRUE(ConfiguratorHears("1224 0 1", 60000));
    ASSERT_TRUE(ConfigHolds("KeyboardPlugIn", "0"));
    EXPECT_EQ(ConfigValue("CurrentProfile"), "1");
    ASSERT_EQ(Sim({"plug"}), 0);
    EXPECT_TRUE(KeyboardMatchesFiles()) << Differences() << MonitorDebug().right(3000).toStdString();
    EXPECT_EQ(ConfigValue("CurrentProfile"), "1");
    EXPECT_EQ(Finished(), 1) << "no second apply was asked for or announced";
}

// A monitor killed while it writes the keyboard, right after the request or in the middle of the
// transfers: the one started next finishes the apply and the configurator hears "finished".
void ApplyFaults::KilledDuringAnApplyThenStartedAgain(int reportsBeforeTheKill) {
    SaveAsTheConfigurator(0);
    StartAll();
    KeyboardOnProfile(2);
    const int before = KeyboardState().value("report_count").toInt();
    ApplyAsTheConfigurator(1);
    ASSERT_TRUE(WaitFor(
        [&] { return KeyboardState().value("report_count").toInt() >= before + reportsBeforeTheKill; }));
    ::kill(pid_t(monitor_->processId()), SIGKILL);
    ASSERT_TRUE(monitor_->waitForFinished(10000));
    ASSERT_NE(Differences(), "") << "the apply was cut short";

    debug_.clear();
    StartMonitor();
    EXPECT_TRUE(ConfiguratorHears("1224 0 1", 60000));
    EXPECT_TRUE(KeyboardMatchesFiles()) << Differences();
    EXPECT_EQ(ConfigValue("CurrentProfile"), "1");
    EXPECT_EQ(Finished(), 1);
    EXPECT_FALSE(std::filesystem::exists(ApplyPendingPath(Folder())));
}

TEST_F(ApplyFaults, ApplyOfAMonitorKilledRightAfterTheRequestIsFinishedByTheNextOne) {
    KilledDuringAnApplyThenStartedAgain(0);
}

TEST_F(ApplyFaults, ApplyOfAMonitorKilledDuringTheTransfersIsFinishedByTheNextOne) {
    KilledDuringAnApplyThenStartedAgain(40);
}

// A report lost while the keyboard stays attached: the monitor sends that part again at once,
// and, everything having arrived, tells the user nothing.
TEST_F(ApplyFaults, DroppedHeaderWhileAttachedIsSentAgainWithoutAWarning) {
    SaveAsTheConfigurator(0);
    StartAll();
    // The question and the report rate pass; the first key matrix header is lost, so its ten
    // data reports are refused.
    ASSERT_EQ(Sim({"fault", "--drop-skip", "2", "--drop", "1"}), 0);
    ApplyAsTheConfigurator(0);
    ASSERT_TRUE(ConfiguratorHears("1224 0 1", 60000));
    EXPECT_EQ(KeyboardState().value("dropped_reports").toInt(), 1);
    EXPECT_EQ(Differences(), "");
    EXPECT_FALSE(MonitorDebug().contains("Tray message")) << MonitorDebug().right(3000).toStdString();
    EXPECT_FALSE(std::filesystem::exists(ApplyPendingPath(Folder())));
}

// The keyboard stalls past the link's reply time-out in the middle of an apply, then goes on:
// the part that timed out is sent again and no false alarm is raised.
TEST_F(ApplyFaults, KeyboardStalledPastTheTimeoutIsBroughtInStepWithoutAFalseAlarm) {
    SaveAsTheConfigurator(0);
    StartAll();
    QProcess& keyboard = *processes_.front();
    ApplyAsTheConfigurator(0);
    ASSERT_TRUE(WaitFor([&] { return KeyboardState().value("report_count").toInt() > 40; }));
    ::kill(pid_t(keyboard.processId()), SIGSTOP);
    const bool timedOut = MonitorWrites("no answer in time");
    ::kill(pid_t(keyboard.processId()), SIGCONT);
    ASSERT_TRUE(timedOut);
    ASSERT_TRUE(ConfiguratorHears("1224 0 1", 60000));
    EXPECT_EQ(Differences(), "");
    EXPECT_FALSE(MonitorDebug().contains("Tray message")) << MonitorDebug().right(3000).toStdString();
}

}  // namespace
}  // namespace kestrava::ostrum::integration
