// Opening the configurator when no monitor runs yet: the monitor it starts decides whether the
// keyboard is there, not a "no keyboard" left in the files by an earlier session. Without a
// keyboard, at start or unplugged later, the window closes and a message says why.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QThread>

#include <memory>

#include "VarnelDesktop.h"
#include "protocol/ProgramMessages.h"
#include "settings/SettingsFiles.h"
#include "settings/SettingsRecord.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/Wait.h"

namespace kestrava::testing {
namespace {

constexpr char kNoKeyboardTitle[] = "Kestrava: no keyboard";  // string 1600

class FirstStart : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        const QString why = desktop_.Start(DesktopSession::WindowManager::Openbox);
        if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
        home_ = desktop_.Root() + "/home";
        ASSERT_TRUE(QDir().mkpath(home_));
        desktop_.Environment().insert("HOME", home_);
    }

    // The files as a session that ended with the keyboard unplugged leaves them.
    void WriteNoKeyboardSettings() {
        ASSERT_TRUE(WriteSettings(desktop_, [](SettingsRecord& record) { record.KeyboardPlugIn = 0; }));
    }

    // The message is up, the main window is gone and the program waits for the user; OK ends it.
    void ExpectToldThenEndedByOk(QProcess& varnel) {
        ASSERT_TRUE(desktop_.WaitForWindow(kNoKeyboardTitle, 30000))
            << "a message says why: " << desktop_.ConfiguratorOutput().toStdString();
        EXPECT_TRUE(desktop_.WaitForNoWindow(kConfiguratorTitle, 20000)) << "the main window has closed";
        EXPECT_EQ(varnel.state(), QProcess::Running) << "the program waits until the user has read it";
        const unsigned long message = desktop_.FindWindow(kNoKeyboardTitle);
        ASSERT_TRUE(test::WaitFor([&] { return desktop_.ActiveWindow() == message; }));
        ASSERT_TRUE(desktop_.Key({"Return"}));  // its OK button has the focus
        EXPECT_TRUE(varnel.waitForFinished(10000));
        EXPECT_EQ(desktop_.FindWindow(kNoKeyboardTitle), 0u);
    }

    DesktopSession desktop_;
    QString home_;
};

TEST_F(FirstStart, StaleNoKeyboardInTheFilesKeepsTheWindowWhenTheKeyboardIsThere) {
    ASSERT_NO_FATAL_FAILURE(WriteNoKeyboardSettings());
    ASSERT_TRUE(desktop_.StartKeyboard());
    ASSERT_TRUE(desktop_.StartConfigurator()) << desktop_.ConfiguratorOutput().toStdString();
    QThread::msleep(1500);  // a close asked for at start would have ended the window by now
    EXPECT_NE(desktop_.FindWindow("Kestrava"), 0u) << desktop_.ConfiguratorOutput().toStdString();
    EXPECT_EQ(desktop_.FindWindow(kNoKeyboardTitle), 0u);
}

TEST_F(FirstStart, WithoutKeyboardAMessageWindowSaysWhyBeforeTheProgramEnds) {
    ASSERT_NO_FATAL_FAILURE(WriteNoKeyboardSettings());
    QProcess& varnel = desktop_.Start(DesktopSession::Bin("Varnel"), {});
    ExpectToldThenEndedByOk(varnel);
}

TEST_F(FirstStart, UnplugClosesTheWindowSaysWhyAndKeepsTheEditThatWasNotApplied) {
    ASSERT_TRUE(WriteSettings(desktop_));
    ASSERT_TRUE(desktop_.StartKeyboard());
    ASSERT_TRUE(desktop_.StartConfigurator()) << desktop_.ConfiguratorOutput().toStdString();
    ASSERT_TRUE(desktop_.ClickOn(kConfiguratorTitle, DesktopSession::SkinButtonCenter(kMainSkin, kAdvancedTab)));
    ASSERT_TRUE(desktop_.ClickOn(kConfiguratorTitle,
                                 DesktopSession::SkinButtonCenter(kAdvancedSkin, k1000HzButton) + kPageOrigin));

    ASSERT_EQ(desktop_.Sim({"unplug"}), 0);
    ASSERT_NO_FATAL_FAILURE(ExpectToldThenEndedByOk(*desktop_.Configurator()));

    const QString kept = home_ + "/Default (not applied).gkp";  // profile 0's button, string 1603
    ASSERT_TRUE(QFile::exists(kept)) << QDir(home_).entryList().join(' ').toStdString();
    auto profile = std::make_unique<SettingsRecord>();
    ClearRecord(*profile);
    ReadProfileFile(profile->Profiles[0], kept.toStdString());
    EXPECT_EQ(profile->Profiles[0].PollingRate, 2) << "the 1000 Hz chosen before the unplug";
    auto files = std::make_unique<SettingsRecord>();
    ClearRecord(*files);
    LoadAllSettings(*files, desktop_.SettingsFolder().toStdString());
    EXPECT_EQ(files->Profiles[0].PollingRate, 1) << "the settings files still hold what was applied";
}

}  // namespace
}  // namespace kestrava::testing
