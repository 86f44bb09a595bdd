// A second configurator, started while one is open or still loading, hands over to the first one
// and ends; the one window left applies and its waiting dialog ends.

#include <gtest/gtest.h>

#include <QProcess>

#include "VarnelDesktop.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/Wait.h"

namespace kestrava::testing {
namespace {

bool EndsNormally(QProcess& program) {
    const bool ended = program.state() == QProcess::NotRunning || program.waitForFinished(10000);
    return ended && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
}

void ApplyProfile2AndExpectTheWaitToEnd(DesktopSession& desktop) {
    const auto onProfile2 = [&] { return desktop.KeyboardState().value("active_profile").toInt(-1) == 2; };
    // A window that has only just come back can lose a click on a loaded machine. A profile button
    // selects on the keyboard at once, so the click is repeated until the keyboard shows it.
    ASSERT_TRUE(test::WaitFor(
        [&] {
            return desktop.ClickOn("Kestrava", DesktopSession::SkinButtonCenter(kMainSkin, kProfile2Button)) &&
                   test::WaitFor(onProfile2, 5000);
        },
        30000));
    ASSERT_TRUE(desktop.ClickOn("Kestrava", DesktopSession::SkinButtonCenter(kMainSkin, kApplyButton)));
    EXPECT_TRUE(WaitForApply(desktop));
    EXPECT_TRUE(test::WaitFor(onProfile2));
}

TEST(SecondConfigurator, StartedWhileOneIsOpenBringsItBackAndEnds) {
    EnsureApp();
    DesktopSession desktop;
    const QString why = desktop.Start(DesktopSession::WindowManager::Openbox);
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(desktop.StartKeyboard());
    ASSERT_TRUE(desktop.StartConfigurator()) << desktop.ConfiguratorOutput().toStdString();
    ASSERT_TRUE(desktop.ClickOn("Kestrava", DesktopSession::SkinButtonCenter(kMainSkin, kMinimiseButton)));
    ASSERT_TRUE(desktop.WaitForNoWindow("Kestrava", 20000));

    QProcess& second = desktop.Start(DesktopSession::Bin("Varnel"), {});
    EXPECT_TRUE(EndsNormally(second));
    EXPECT_TRUE(desktop.WaitForWindow("Kestrava", 20000)) << "the first window is shown again";
    EXPECT_EQ(desktop.FindWindows("Kestrava").size(), 1u);
    ApplyProfile2AndExpectTheWaitToEnd(desktop);
}

TEST(SecondConfigurator, StartedWhileTheFirstLoadsLeavesOneWorkingWindow) {
    EnsureApp();
    DesktopSession desktop;
    const QString why = desktop.Start(DesktopSession::WindowManager::Openbox);
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(desktop.StartKeyboard());
    QProcess& first = desktop.Start(DesktopSession::Bin("Varnel"), {});
    QProcess& second = desktop.Start(DesktopSession::Bin("Varnel"), {});
    ASSERT_TRUE(desktop.WaitForWindow("Kestrava", 30000));
    // Exactly one of the two ends by itself.
    EXPECT_TRUE(test::WaitFor(
        [&] { return first.state() == QProcess::NotRunning || second.state() == QProcess::NotRunning; },
        10000));
    QProcess& ended = first.state() == QProcess::NotRunning ? first : second;
    QProcess& running = &ended == &first ? second : first;
    EXPECT_TRUE(EndsNormally(ended));
    EXPECT_EQ(running.state(), QProcess::Running);
    EXPECT_EQ(desktop.FindWindows("Kestrava").size(), 1u);
    ApplyProfile2AndExpectTheWaitToEnd(desktop);
}

}  // namespace
}  // namespace kestrava::testing
