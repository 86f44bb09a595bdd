// The tray icon as a person uses it: one click on the monitor's icon in a tray opens the
// configurator. Real Ostrum, Varnel and virtual keyboard on a private X display, trayer as the
// tray, the click through XTEST.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <string>

#include "platform/Messenger.h"
#include "protocol/ProgramMessages.h"
#include "tests/desktop/VarnelDesktop.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/Wait.h"

namespace kestrava::testing {
namespace {

constexpr int kTrayPixels = 40;  // the tray holds one icon

TEST(TrayIcon, OneClickOpensTheConfigurator) {
    EnsureApp();
    if (QStandardPaths::findExecutable("trayer").isEmpty()) GTEST_SKIP() << "trayer is not installed";
    DesktopSession desktop;
    const QString why = desktop.Start(DesktopSession::WindowManager::Openbox);
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(desktop.StartKeyboard());
    const QString size = QString::number(kTrayPixels);
    QProcess& trayer =
        desktop.Start("trayer", {"--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", size,
                                 "--heighttype", "pixel", "--height", size, "--expand", "false"});
    ASSERT_TRUE(test::WaitFor([&] { return desktop.FindWindow("panel") != 0; })) << [&] {
        QString panels;  // mapped or not
        desktop.Run("xdotool", {"search", "--name", "^panel$"}, &panels);
        return "trayer's panel is not shown; trayer " +
               std::string(trayer.state() == QProcess::Running ? "runs" : "ended") +
               ", said: " + trayer.readAllStandardError().toStdString() + "; windows named panel: " +
               panels.toStdString();
    }();
    const unsigned long tray = desktop.FindWindow("panel");
    const QPoint icon(kTrayPixels / 2, kTrayPixels / 2);
    desktop.Start(DesktopSession::Bin("Ostrum"), {});
    ASSERT_TRUE(test::WaitFor([] { return FindEndpoint(kMonitorTitle); }));

    // The icon is embedded on the tray's own time; a click before that reaches only the tray.
    bool opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
        QThread::msleep(1000);
        ASSERT_TRUE(desktop.Click(tray, icon));
        opened = desktop.WaitForWindow(kConfiguratorTitle, 4000);
    }
    EXPECT_TRUE(opened) << "a click on the tray icon did not open the configurator";
}

}  // namespace
}  // namespace kestrava::testing
