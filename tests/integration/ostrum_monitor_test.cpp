// The monitor as a user meets it: real Ostrum, kestrava-sim and kestrava-msg processes.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QStandardPaths>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>

#include "OstrumHarness.h"
#include "settings/SettingsFiles.h"

namespace kestrava::ostrum::integration {
namespace {

// The settings a configurator would have saved: every profile different from the others.
SettingsRecord DistinctProfiles() {
    alignas(8) SettingsRecord record{};
    // Every field gets its default first, so the loop below needs to set only what tells the
    // profiles apart.
    SetAllProfileDefaults(record);
    record.CurrentProfile = 0;
    for (int p = 0; p < kProfileCount; ++p) {
        // The file holds the level plus one: profile 0 stores 1 and profile 3 stores 4, while the
        // keyboard reports levels 0 and 3.
        record.Profiles[p].iLtPulsation = p + 1;  // lighting level p
        record.Profiles[p].LtEffectType = 1;
    }
    // Profile 2 sends B where A was.
    auto* a =
        std::find(std::begin(record.Profiles[2].standardkey), std::end(record.Profiles[2].standardkey), 0x04);
    *a = 0x05;
    return record;
}

// Puts the files where the monitor will look, in the part a configurator would play. The folder
// must end in a slash. A failed ASSERT leaves only this helper, not the test that called it.
void SaveSettings(const SettingsRecord& record, const QString& configHome) {
    const std::string folder = configHome.toStdString() + "/Kestrava/";
    ASSERT_TRUE(CreateSettingsFolders(folder));
    ASSERT_TRUE(SaveAllSettings(record, folder));
}

// What the keyboard lacks of DistinctProfiles(); empty when it holds all of it.
std::string DistinctProfilesMissing(const QJsonObject& state) {
    const QJsonArray profiles = state.value("profiles").toArray();
    // Without exactly four entries the checks per profile would make no sense, so the text
    // returned is the thing that is lacking.
    if (profiles.size() != 4) return "four profiles";
    std::string missing;
    for (int p = 0; p < 4; ++p) {
        const QJsonObject profile = profiles[p].toObject();
        const std::string where = " of profile " + std::to_string(p) + ";";
        if (!profile.value("key_matrix_received").toBool()) missing += " key matrix" + where;
        if (!profile.value("defined_keys_received").toBool()) missing += " defined keys" + where;
        for (const QJsonValue received : profile.value("macro_streams_received").toArray())
            if (!received.toBool()) missing += " a macro stream" + where;
        if (profile.value("lighting").toObject().value("level").toInt() != p) missing += " lighting" + where;
        // Remaps must be there for profile 2 and for no other. For p = 2 the right side is false,
        // so an empty list is reported; for p = 0 it is true, so a list with entries is reported.
        if (profile.value("remaps").toArray().isEmpty() != (p != 2)) missing += " remaps" + where;
    }
    return missing;
}

using OstrumMonitor = OstrumHarness;

TEST_F(OstrumMonitor, StartsWithTheKeyboardAndStoresItsProfile) {
    StartKeyboard();
    ASSERT_EQ(Sim({"press-profile", "2"}), 0);  // nobody listens yet: only the keyboard's own profile changes
    StartMonitor();
    EXPECT_EQ(ConfigValue("KeyboardPlugIn"), "1");
    EXPECT_EQ(ConfigValue("CurrentProfile"), "2");
    // The test saves no settings beforehand, so this file can only have been made by the monitor
    // on its start.
    EXPECT_TRUE(QFile::exists(config_ + "/Kestrava/config/Default3.gkp"));
    EXPECT_GE(LinkStarts(), 1);
    EXPECT_TRUE(MonitorWrites("InitSetting\n"));
}

TEST_F(OstrumMonitor, VirtualKeyboardOnItsOwnSocketChosenByTheEnvironment) {
    const QString socket = root_ + "/elsewhere.socket";
    Start(Bin("kestrava-sim"), {"serve", "--socket", socket});
    // Asks for the state until the command ends with 0, which means that the virtual keyboard is
    // answering on its socket and the monitor can be started.
    ASSERT_TRUE(WaitFor([&] { return Sim({"state", "--socket", socket}) == 0; }));
    env_.insert("KESTRAVA_DEVICE", "virtual");
    // No --device is given, so the virtual keyboard is chosen by KESTRAVA_DEVICE alone; the
    // argument only tells where its socket is.
    monitor_ = &Start(Bin("Ostrum"), {"--socket", socket});
    ASSERT_TRUE(WaitFor([] { return FindEndpoint(kMonitorTitle); }));
    EXPECT_EQ(ConfigValue("KeyboardPlugIn"), "1");
}

TEST_F(OstrumMonitor, StartsWithoutKeyboardClosesTheConfiguratorAndWaits) {
    StartConfiguratorStandIn();
    alignas(8) SettingsRecord record = DistinctProfiles();
    // A number other than the default 0, so that a monitor that reset the profile would be
    // noticed.
    record.CurrentProfile = 3;
    SaveSettings(record, config_);
    StartMonitor();
    EXPECT_EQ(ConfigValue("KeyboardPlugIn"), "0");
    EXPECT_EQ(ConfigValue("CurrentProfile"), "3");  // no keyboard tells another: the files keep theirs
    // The same message is sent on an unplug; a monitor that quits sends "18 0 0" instead.
    EXPECT_TRUE(ConfiguratorHears("18 1 0"));
    EXPECT_EQ(monitor_->state(), QProcess::Running);
}

TEST_F(OstrumMonitor, SecondMonitorEndsAtOnceAndTheFirstGoesOn) {
    StartMonitor();
    // Run waits for the second monitor to end. Its exit code is 0: finding another one at work is
    // not treated as an error.
    EXPECT_EQ(Run(Bin("Ostrum"), {"--device", "virtual"}), 0);
    EXPECT_EQ(monitor_->state(), QProcess::Running);
    EXPECT_TRUE(FindEndpoint(kMonitorTitle));
}

// Without a session runtime folder and with the temporary one made first by someone else.
class OstrumWithoutRuntimeFolder : public OstrumHarness {
  protected:
    void SetUp() override {
        OstrumHarness::SetUp();
        const QString temp = root_ + "/tmp";
        const QString taken = temp + "/kestrava-" + QString::number(getuid());
        ASSERT_TRUE(QDir().mkpath(taken));
        // Writable by everyone, so the folder bears the right name but is not private. The monitor
        // must pass over it and look elsewhere.
        ASSERT_EQ(chmod(taken.toLocal8Bit().constData(), 01777), 0);
        env_.remove("XDG_RUNTIME_DIR");
        env_.insert("TMPDIR", temp);
    }
    // Starts the monitors together and returns how many still run once the others have had time to
    // end. With 3 the wait stops when 2 have ended. Its result isn't needed, since the count at
    // the end shows both a surplus and a lack of monitors.
    int MonitorsStarted(int count) {
        std::vector<QProcess*> monitors;
        for (int i = 0; i < count; ++i) monitors.push_back(&Start(Bin("Ostrum"), {"--device", "virtual"}));
        WaitFor(
            [&] {
                return std::count_if(monitors.begin(), monitors.end(), [](QProcess* p) {
                           return p->state() == QProcess::NotRunning;
                       }) >= count - 1;
            },
            10000);
        QThread::msleep(300);  // a monitor that wrongly runs on has passed its lock by now
        return int(std::count_if(monitors.begin(), monitors.end(),
                                 [](QProcess* p) { return p->state() == QProcess::Running; }));
    }
};

TEST_F(OstrumWithoutRuntimeFolder, MonitorsDoNotMultiplyTheLockMovesToTheCacheFolder) {
    env_.insert("XDG_CACHE_HOME", root_ + "/cache");
    EXPECT_EQ(MonitorsStarted(3), 1);
    EXPECT_TRUE(QFileInfo::exists(root_ + "/cache/kestrava-runtime/HIDloader.lock"));
}

TEST_F(OstrumWithoutRuntimeFolder, NoPrivateFolderAtAllEndsTheMonitorPointingAtTheDoctor) {
    // A plain file stands where the cache folder should be, so no folder can be made below it.
    // With the temporary folder already taken, no private place is left.
    QFile cacheInTheWay(root_ + "/cache");
    ASSERT_TRUE(cacheInTheWay.open(QIODevice::WriteOnly));
    cacheInTheWay.close();
    env_.insert("XDG_CACHE_HOME", root_ + "/cache");
    // Not started through the harness, because the test needs this process's error output and its
    // exit code after it has ended.
    QProcess monitor;
    monitor.setProcessEnvironment(env_);
    monitor.start(Bin("Ostrum"), {"--device", "virtual"});
    ASSERT_TRUE(monitor.waitForFinished(20000));
    EXPECT_EQ(monitor.exitCode(), 3);
    EXPECT_TRUE(QString::fromLocal8Bit(monitor.readAllStandardError()).contains("Run kestrava-doctor"));
}

// Another local user (uid 65534) shares the temporary folder, as on any multi-user machine.
class OstrumBesideAnotherUser : public OstrumHarness {
  protected:
    void SetUp() override {
        OstrumHarness::SetUp();
        if (getuid() != 0) GTEST_SKIP() << "acting as a second user needs root (setpriv to uid 65534)";
        if (QStandardPaths::findExecutable("setpriv").isEmpty()) GTEST_SKIP() << "setpriv is not installed";
        char pattern[] = "/tmp/kestrava-shared.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        shared_ = QString::fromLocal8Bit(pattern);
        ASSERT_EQ(chmod(pattern, 01777), 0);  // like /tmp: everyone makes, nobody moves another's
        env_.remove("XDG_RUNTIME_DIR");
        env_.insert("TMPDIR", shared_);
        env_.insert("XDG_CACHE_HOME", root_ + "/cache");
    }
    void TearDown() override {
        OstrumHarness::TearDown();
        // shared_ stays empty if SetUp skipped; an empty QDir path would mean the current folder,
        // and that must not be removed.
        if (!shared_.isEmpty()) QDir(shared_).removeRecursively();
    }
    int AsOtherUser(const QStringList& command) {
        return QProcess::execute("setpriv",
                                 QStringList{"--reuid=65534", "--regid=65534", "--clear-groups"} + command);
    }
    QString shared_;
};

TEST_F(OstrumBesideAnotherUser, MonitorsDoNotMultiplyWhateverTheOtherUserMakesOrRemoves) {
    const QString theirs = shared_ + "/kestrava-" + QString::number(getuid());
    ASSERT_EQ(AsOtherUser({"mkdir", "-m", "1777", theirs}), 0);
    QProcess& first = Start(Bin("Ostrum"), {"--device", "virtual"});
    const QDir firstFolder(root_ + "/cache/kestrava-runtime");
    // Sockets are listed only with QDir::System. A mailbox here shows that the first monitor has
    // settled in the cache folder before the shared one is changed under it.
    ASSERT_TRUE(WaitFor([&] { return !firstFolder.entryList({"msg-*"}, QDir::System).isEmpty(); }))
        << "the first monitor opens no mailbox";

    // rmdir removes only an empty folder, so its success also shows that the first monitor has put
    // nothing in there.
    ASSERT_EQ(AsOtherUser({"rmdir", theirs}), 0);
    QProcess& second = Start(Bin("Ostrum"), {"--device", "virtual"});
    // The name in the shared folder is free again now. A second monitor that made its lock there
    // would miss the first one's lock and run on.
    EXPECT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000))
        << "a second monitor runs beside the first";
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_FALSE(QFileInfo::exists(theirs)) << "nothing of ours in the shared folder";
}

TEST_F(OstrumMonitor, ApplyWritesAllFourProfilesAndTellsTheConfigurator) {
    SaveSettings(DistinctProfiles(), config_);
    StartKeyboard();
    StartConfiguratorStandIn();
    StartMonitor();
    ASSERT_EQ(PostToMonitor("1224", "0", "0"), 0);
    ASSERT_TRUE(ConfiguratorHears("1224 0 1", 60000)) << MonitorDebug().right(2000).toStdString();

    const QJsonObject state = KeyboardState();
    // Checked besides the contents, as a keyboard could end up with the right settings and still
    // have refused something on the way.
    EXPECT_EQ(state.value("protocol_errors").toInt(), 0);
    EXPECT_EQ(DistinctProfilesMissing(state), "");
}

// Profile numbers of the select-profile commands the keyboard received, oldest first.
std::vector<int> SelectedProfiles(const QJsonObject& state) {
    std::vector<int> profiles;
    for (const QJsonValue report : state.value("reports").toArray()) {
        const QString bytes = report.toObject().value("bytes").toString();
        // The bytes are text in hex, two characters each. A select starts with 00 01 and has the
        // profile in the third byte, so "000103" gives characters 4 and 5, "03", and profile 3.
        if (report.toObject().value("kind").toString() == "feature" && bytes.startsWith("0001"))
            profiles.push_back(bytes.mid(4, 2).toInt(nullptr, 16));
    }
    return profiles;
}

// The monitor is busy writing the keyboard for seconds; every post made meanwhile is handled
// afterwards, in order, and a quit among them ends it only once the apply is over.
TEST_F(OstrumMonitor, PostsDuringAnApplyAreAllHandledInOrderThenTheQuit) {
    SaveSettings(DistinctProfiles(), config_);
    StartKeyboard();
    StartConfiguratorStandIn();
    StartMonitor();
    SettleAfterStart();
    ASSERT_EQ(PostToMonitor("1224", "0", "0"), 0);
    ASSERT_TRUE(
        WaitFor([&] { return KeyboardState().value("report_count").toInt() > 20; }));  // apply running
    std::vector<int> posted;
    for (int i = 0; i < 50; ++i) {
        // Gives 1, 0, 3, 2 and then repeats, so neighbours always differ and a lost, doubled or
        // swapped post shows in the comparison.
        posted.push_back((i * 7 + 1) % 4);
        ASSERT_EQ(PostToMonitor("1224", "2", QString::number(posted.back())), 0) << i;
    }
    ASSERT_EQ(PostToMonitor("18", "0", "0"), 0);
    // The quit is posted by now, but it waits its turn behind the apply and the fifty selects, so
    // the monitor must still be there.
    EXPECT_EQ(monitor_->state(), QProcess::Running) << "the apply goes on";
    ASSERT_TRUE(monitor_->waitForFinished(60000));
    EXPECT_EQ(monitor_->exitCode(), 0);

    EXPECT_TRUE(ConfiguratorHears("1224 0 1")) << "the apply was finished and said so";
    QString out;
    ASSERT_EQ(Sim({"state", "--json"}, &out), 0);
    const std::vector<int> selected = SelectedProfiles(QJsonDocument::fromJson(out.toUtf8()).object());
    // There may be more selects than were posted, as others can come before the batch; only the
    // last fifty are compared, and this check keeps the iterator below within the vector.
    ASSERT_GE(selected.size(), posted.size());
    EXPECT_EQ(std::vector<int>(selected.end() - long(posted.size()), selected.end()), posted);
}

// A quit posted in the middle of a batch ends the monitor there: what was posted after it never
// reaches the keyboard.
TEST_F(OstrumMonitor, QuitInTheMiddleOfABatchEndsThere) {
    SaveSettings(DistinctProfiles(), config_);
    StartKeyboard();
    StartConfiguratorStandIn();
    StartMonitor();
    SettleAfterStart();
    ASSERT_EQ(PostToMonitor("1224", "0", "0"), 0);
    ASSERT_TRUE(WaitFor([&] { return KeyboardState().value("report_count").toInt() > 20; }));
    // The posts after the quit use only profiles 0 to 2, so a last select of 3 proves that none of
    // them was carried out.
    ASSERT_EQ(PostToMonitor("1224", "2", "3"), 0);
    ASSERT_EQ(PostToMonitor("18", "0", "0"), 0);
    // waitForFinished says false for a process it already saw end.
    const auto monitorEnds = [&](int ms) {
        return monitor_->state() == QProcess::NotRunning || monitor_->waitForFinished(ms);
    };
    for (int i = 0; i < 49; ++i) {
        // The monitor may finish the apply, quit and be gone before the batch is all posted.
        if (PostToMonitor("1224", "2", QString::number(i % 3)) != 0) {
            // A failed post is acceptable only because the monitor has ended; if it still runs,
            // the failure is a real one.
            ASSERT_TRUE(monitorEnds(20000)) << i << ": a post failed while the monitor ran";
            break;
        }
    }
    ASSERT_TRUE(monitorEnds(60000));
    EXPECT_EQ(monitor_->exitCode(), 0);
    QString out;
    ASSERT_EQ(Sim({"state", "--json"}, &out), 0);
    const std::vector<int> selected = SelectedProfiles(QJsonDocument::fromJson(out.toUtf8()).object());
    ASSERT_FALSE(selected.empty());
    EXPECT_EQ(selected.back(), 3) << selected.size() << " selects reached the keyboard";
    EXPECT_EQ(KeyboardState().value("active_profile").toInt(), 3);
}

// Ended by SIGTERM or SIGINT, the monitor leaves as on a quit: its endpoint file is gone and the
// configurator is closed.
TEST_F(OstrumMonitor, EndSignalsRemoveTheEndpointAndCloseTheConfigurator) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        StartConfiguratorStandIn();
        StartMonitor();
        // The start without a keyboard sends the configurator messages of its own. Waiting for it
        // to finish keeps them out of the count taken next.
        ASSERT_TRUE(MonitorWrites("Hide icon and write device NULL\n"));  // the start without keyboard
        const qsizetype quits = ConfiguratorReceived().count("18 0 0");
        const std::string endpoint = EndpointPath(kMonitorTitle).toStdString();
        ASSERT_TRUE(std::filesystem::exists(endpoint));
        ::kill(pid_t(monitor_->processId()), signal);
        ASSERT_TRUE(monitor_->waitForFinished(20000));
        EXPECT_EQ(monitor_->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(monitor_->exitCode(), 0);
        EXPECT_FALSE(std::filesystem::exists(endpoint));
        EXPECT_TRUE(WaitFor([&] { return ConfiguratorReceived().count("18 0 0") > quits; }));
        listener_->terminate();
        listener_->waitForFinished(5000);
        listener_ = nullptr;
        heard_.clear();
        debug_.clear();
    }
}

// The keyboard leaves early in an apply and comes back after it: the configurator still hears
// "finished", the user is told, and the monitor writes the settings on its own once it is back.
TEST_F(OstrumMonitor, ApplyCutShortByAnUnplugIsWrittenWhenTheKeyboardIsBack) {
    SaveSettings(DistinctProfiles(), config_);
    StartKeyboard();
    StartConfiguratorStandIn();
    StartMonitor();
    SettleAfterStart();
    ASSERT_EQ(PostToMonitor("1224", "0", "0"), 0);
    // More than 20 reports means that the apply is well under way, so the unplug falls in the
    // middle of the transfers.
    ASSERT_TRUE(WaitFor([&] { return KeyboardState().value("report_count").toInt() > 20; }));
    ASSERT_EQ(Sim({"unplug"}), 0);
    ASSERT_TRUE(ConfiguratorHears("1224 0 1", 60000));
    EXPECT_TRUE(MonitorWrites("Tray message: The keyboard could not be updated. Your settings will be written when "
                              "it is plugged in again"))
        << MonitorDebug().right(3000).toStdString();
    // Makes sure that something really is missing; if the apply had been completed before the
    // unplug, the check after the replug would prove nothing.
    EXPECT_NE(DistinctProfilesMissing(KeyboardState()), "") << "the apply was cut short";

    ASSERT_EQ(Sim({"plug"}), 0);
    std::string missing;
    // The result is kept in missing on every try, so a failure after the time limit names what was
    // lacking at the last look.
    EXPECT_TRUE(WaitFor([&] { return (missing = DistinctProfilesMissing(KeyboardState())).empty(); }, 60000))
        << "still missing:" << missing;
    EXPECT_EQ(KeyboardState().value("protocol_errors").toInt(), 0);
    EXPECT_EQ(ConfiguratorReceived().count("1224 0 1"), 1) << "no second apply was asked for or announced";
}

TEST_F(OstrumMonitor, ProfileKeyOnTheKeyboardIsStoredAndAnnounced) {
    StartKeyboard();
    StartConfiguratorStandIn();
    StartMonitor();
    SettleAfterStart();
    ASSERT_EQ(Sim({"press-profile", "2"}), 0);
    EXPECT_TRUE(ConfiguratorHears("1224 2 20"));
    // A profile chosen on the keyboard is saved, while one posted with 1224 2 is not, as the next
    // test shows.
    EXPECT_TRUE(ConfigHolds("CurrentProfile", "2"));
}

TEST_F(OstrumMonitor, SelectProfileMessageSwitchesTheKeyboardWithoutSaving) {
    StartKeyboard();
    StartMonitor();
    SettleAfterStart();
    ASSERT_EQ(PostToMonitor("1224", "2", "3"), 0);
    ASSERT_EQ(PostToMonitor("1224", "2", "7"), 0);  // no such profile: ignored
    ASSERT_TRUE(WaitFor([&] { return KeyboardState().value("active_profile").toInt() == 3; }));
    // The keyboard is on 3 but the file still says 0: for this message, saving is left to the
    // sender.
    EXPECT_EQ(ConfigValue("CurrentProfile"), "0");
}

TEST_F(OstrumMonitor, UnplugDetachesAndClosesTheConfiguratorReplugAttaches) {
    StartKeyboard();
    StartConfiguratorStandIn();
    StartMonitor();
    SettleAfterStart();
    ASSERT_EQ(Sim({"unplug"}), 0);
    EXPECT_TRUE(ConfiguratorHears("18 1 0"));
    EXPECT_TRUE(ConfigHolds("KeyboardPlugIn", "0"));
    EXPECT_TRUE(MonitorWrites("DBT_DEVICEREMOVECOMPLETE"));

    // Both counts are taken before the plug because the first attach has left its own traces; only
    // an increase shows that the keyboard was attached anew.
    const int linkStarts = LinkStarts();
    const qsizetype arrivals = MonitorDebug().count("DBT_DEVICEARRIVAL EnumHidMouse()");
    ASSERT_EQ(Sim({"plug"}), 0);
    EXPECT_TRUE(ConfigHolds("KeyboardPlugIn", "1"));
    EXPECT_TRUE(WaitFor([&] { return LinkStarts() > linkStarts; }));
    EXPECT_TRUE(MonitorWrites("DBT_DEVICEARRIVAL EnumHidMouse()", arrivals + 1));
}

TEST_F(OstrumMonitor, QuitMessageEndsTheMonitorAndClosesTheConfigurator) {
    StartConfiguratorStandIn();
    StartMonitor();
    // Used only as a wait, so its result is not checked: the message of the start should be in
    // before the quits are counted.
    ConfiguratorHears("18 1 0");  // the one of the start without keyboard
    const qsizetype before = ConfiguratorReceived().count("18 0 0");
    ASSERT_EQ(PostToMonitor("18", "0", "0"), 0);
    ASSERT_TRUE(monitor_->waitForFinished(20000));
    EXPECT_EQ(monitor_->exitCode(), 0);
    EXPECT_TRUE(WaitFor([&] { return ConfiguratorReceived().count("18 0 0") > before; }));
    EXPECT_TRUE(MonitorDebug().contains("Hide icon and write device NULL\n"));
}

TEST_F(OstrumMonitor, UnwritableSettingsFolderLeavesTheMonitorRunning) {
    // A file where the settings folder should be: nothing can be written, not even by root.
    QFile blocker(config_ + "/Kestrava");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    StartKeyboard();
    StartMonitor();
    ASSERT_EQ(PostToMonitor("1224", "2", "1"), 0);
    // With no settings file to read or write, a select must still reach the keyboard, which shows
    // that the monitor has not given up on its start.
    EXPECT_TRUE(WaitFor([&] { return KeyboardState().value("active_profile").toInt() == 1; }));
    EXPECT_EQ(monitor_->state(), QProcess::Running);
}

TEST(OstrumCommandLine, HelpAndBadArguments) {
    EnsureApp();
    QProcess help;
    help.start(Bin("Ostrum"), {"--help"});
    ASSERT_TRUE(help.waitForFinished(20000));
    EXPECT_EQ(help.exitCode(), 0);
    EXPECT_TRUE(help.readAllStandardOutput().contains("--device hid|virtual"));
    QProcess bad;
    bad.start(Bin("Ostrum"), {"--device", "usb"});
    ASSERT_TRUE(bad.waitForFinished(20000));
    // Arguments it can't use end the monitor with 2, apart from the 3 it gives when it finds no
    // private folder.
    EXPECT_EQ(bad.exitCode(), 2);
}

}  // namespace
}  // namespace kestrava::ostrum::integration
