// The monitor on a Wayland desktop: headless sway, native Wayland windows (foot), the game's
// profile chosen as its window gets the focus.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "OstrumHarness.h"
#include "settings/SettingsFiles.h"
#include "tests/support/SwaySession.h"

namespace kestrava::ostrum::integration {
namespace {

class OstrumUnderSway : public OstrumHarness {
  protected:
    void BindGames(const std::vector<std::pair<int, QString>>& games) {
        alignas(8) SettingsRecord record{};
        SetAllProfileDefaults(record);
        record.CurrentProfile = 0;
        for (const auto& [profile, path] : games) {
            const std::u16string text = path.toStdU16String();
            // Copies the UTF-16 units without a terminator, so the path has to be shorter than
            // GameFile and the rest of the field already zero.
            std::copy(text.begin(), text.end(), record.Profiles[profile].GameFile);
        }
        const std::string folder = config_.toStdString() + "/Kestrava/";
        ASSERT_TRUE(CreateSettingsFolders(folder));
        ASSERT_TRUE(SaveAllSettings(record, folder));
    }
};

TEST_F(OstrumUnderSway, TheFocusedWaylandWindowsProgramChoosesItsProfile) {
    if (const QString missing = testing::SwaySession::Missing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    bool ranAsNobody = false;
    const bool passed = testing::SwaySession::RunAsNobody(
        "OstrumUnderSway.TheFocusedWaylandWindowsProgramChoosesItsProfile", &ranAsNobody);
    // If the rerun took place, its result is this test's result and this process starts no session
    // of its own.
    if (ranAsNobody) {
        EXPECT_TRUE(passed) << "the run as nobody failed";
        return;
    }
    testing::SwaySession sway;
    ASSERT_TRUE(sway.Start(runtime_));
    const QProcessEnvironment desktop = sway.Environment();
    for (const char* name : {"WAYLAND_DISPLAY", "SWAYSOCK", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP"})
        env_.insert(name, desktop.value(name));
    // Two games with native Wayland windows: foot, and a copy of it under another path.
    const QString foot = QFileInfo(QStandardPaths::findExecutable("foot")).canonicalFilePath();
    const QString otherGame = root_ + "/game-two";
    // A real copy and not a link, which would resolve to foot's own file and leave one path for
    // two games.
    ASSERT_TRUE(QFile::copy(foot, otherGame));
    BindGames({{1, otherGame}, {2, foot}});

    StartKeyboard();
    StartConfiguratorStandIn();
    StartMonitor();
    SettleAfterStart();
    EXPECT_TRUE(MonitorWrites("ForegroundProgram: backend sway IPC"));

    QProcess& second = sway.StartFoot(otherGame);
    ASSERT_TRUE(ConfiguratorHears("1224 1 20"));
    EXPECT_EQ(KeyboardState().value("active_profile").toInt(), 1);
    sway.StartFoot();
    ASSERT_TRUE(ConfiguratorHears("1224 2 20"));
    EXPECT_EQ(KeyboardState().value("active_profile").toInt(), 2);
    EXPECT_TRUE(ConfigHolds("CurrentProfile", "2"));

    ASSERT_TRUE(sway.Focus(second.processId()));
    // The message from the first start is still in the list, so the test waits until there are
    // two.
    ASSERT_TRUE(WaitFor([&] { return ConfiguratorReceived().count("1224 1 20") == 2; }));
    EXPECT_EQ(KeyboardState().value("active_profile").toInt(), 1);

    // The compositor goes away: no game in front, the monitor goes on.
    const qsizetype heard = ConfiguratorReceived().size();
    sway.Stop();
    ASSERT_TRUE(MonitorWrites("the sway IPC went away"));
    // The condition is never true, so this is a plain wait of two seconds in which an unwanted
    // message could arrive.
    WaitFor([] { return false; }, 2000);
    EXPECT_EQ(monitor_->state(), QProcess::Running);
    EXPECT_EQ(ConfiguratorReceived().size(), heard);
}

}  // namespace
}  // namespace kestrava::ostrum::integration
