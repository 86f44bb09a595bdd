// Opening the configurator when no monitor runs yet: the monitor it starts decides whether the
// keyboard is there, not a "no keyboard" left in the files by an earlier session.

#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>

#include <memory>

#include "VarnelDesktop.h"
#include "settings/SettingsFiles.h"
#include "settings/SettingsRecord.h"
#include "tests/support/DesktopSession.h"

namespace kestrava::testing {
namespace {

class FirstStart : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        const QString why = desktop_.Start(DesktopSession::WindowManager::Openbox);
        if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    }

    // The files as a session that ended with the keyboard unplugged leaves them.
    void WriteNoKeyboardSettings() {
        ASSERT_TRUE(WriteSettings(desktop_, [](SettingsRecord& record) { record.KeyboardPlugIn = 0; }));
    }

    DesktopSession desktop_;
};

TEST_F(FirstStart, StaleNoKeyboardInTheFilesKeepsTheWindowWhenTheKeyboardIsThere) {
    ASSERT_NO_FATAL_FAILURE(WriteNoKeyboardSettings());
    ASSERT_TRUE(desktop_.StartKeyboard());
    ASSERT_TRUE(desktop_.StartConfigurator()) << desktop_.ConfiguratorOutput().toStdString();
    QThread::msleep(1500);  // a close asked for at start would have ended the window by now
    EXPECT_NE(desktop_.FindWindow("Kestrava"), 0u) << desktop_.ConfiguratorOutput().toStdString();
}

TEST_F(FirstStart, TheStartedMonitorClosesTheWindowWhenTheKeyboardIsAbsent) {
    ASSERT_NO_FATAL_FAILURE(WriteNoKeyboardSettings());
    QProcess& varnel = desktop_.Start(DesktopSession::Bin("Varnel"), {});
    EXPECT_TRUE(varnel.waitForFinished(30000)) << "the monitor ends the configurator";
    EXPECT_EQ(desktop_.FindWindow("Kestrava"), 0u);
}

}  // namespace
}  // namespace kestrava::testing
