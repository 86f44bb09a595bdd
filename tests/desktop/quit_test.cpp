// The monitor's quit reaches a configurator that has a dialog open: the program ends and the
// settings stay as they were.

#include <gtest/gtest.h>

#include <QFile>

#include "VarnelDesktop.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/Wait.h"

namespace kestrava::testing {
namespace {

TEST(MonitorQuit, EndsTheConfiguratorWhileTheResetWarningIsOpen) {
    EnsureApp();
    DesktopSession desktop;
    const QString why = desktop.Start(DesktopSession::WindowManager::Openbox);
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(desktop.StartKeyboard());
    ASSERT_TRUE(desktop.StartConfigurator()) << desktop.ConfiguratorOutput().toStdString();
    // The test writes no settings itself, so the profile file has to appear before its bytes can
    // serve as the reference.
    ASSERT_TRUE(test::WaitFor([&] { return QFile::exists(desktop.ProfileFile(0)); }));
    const QByteArray before = Contents(desktop.ProfileFile(0));

    // Taken before the click, so that the dialog can be told from the main window by its different
    // id.
    const unsigned long main = desktop.FindWindow("Kestrava");
    ASSERT_TRUE(desktop.ClickOn("Kestrava", DesktopSession::SkinButtonCenter(kMainSkin, kResetButton)));
    // 0 differs from main too, so it is ruled out separately; the quit must not be posted before
    // another window is active.
    ASSERT_TRUE(
        test::WaitFor([&] { return desktop.ActiveWindow() != main && desktop.ActiveWindow() != 0; }))
        << "the reset warning opened";
    ASSERT_EQ(desktop.Run(DesktopSession::Bin("kestrava-msg"), {"post", "Kestrava", "18", "0", "0"}), 0);

    QProcess* varnel = desktop.Configurator();
    // waitForFinished returns false for a process that has already ended, hence the state is
    // checked first.
    EXPECT_TRUE(varnel->state() == QProcess::NotRunning || varnel->waitForFinished(5000));
    EXPECT_TRUE(desktop.WaitForNoWindow("Kestrava", 2000));
    // Compared only after the wait for the program's end, so a write made while quitting would
    // show.
    EXPECT_EQ(Contents(desktop.ProfileFile(0)), before) << "nothing was reset or saved";
}

}  // namespace
}  // namespace kestrava::testing
