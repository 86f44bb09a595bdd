// The main window as a person uses it: real Varnel, Ostrum and virtual keyboard on a private X
// display with a window manager, clicked through XTEST.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include "VarnelDesktop.h"
#include "protocol/ProgramMessages.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/Wait.h"

namespace kestrava::testing {
namespace {

class ProfileApply : public ::testing::TestWithParam<DesktopSession::WindowManager> {};

TEST_P(ProfileApply, ChosenProfileIsOnTheKeyboardAfterApply) {
    EnsureApp();
    DesktopSession desktop;
    const QString why = desktop.Start(GetParam());
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(desktop.StartKeyboard());
    ASSERT_TRUE(desktop.StartConfigurator()) << desktop.ConfiguratorOutput().toStdString();

    ASSERT_TRUE(
        desktop.ClickOn(kConfiguratorTitle, DesktopSession::SkinButtonCenter(kMainSkin, kProfile2Button)));
    ASSERT_TRUE(
        desktop.ClickOn(kConfiguratorTitle, DesktopSession::SkinButtonCenter(kMainSkin, kApplyButton)));

    EXPECT_TRUE(
        test::WaitFor([&] { return desktop.KeyboardState().value("active_profile").toInt(-1) == 2; }, 30000))
        << desktop.ConfiguratorOutput().toStdString();
    EXPECT_TRUE(test::WaitFor([&] {
        QFile config(desktop.SettingsFolder() + "config.ini");
        return config.open(QIODevice::ReadOnly) && config.readAll().contains("CurrentProfile=2");
    }));
    // The waiting dialog ends by itself once the monitor has finished.
    EXPECT_TRUE(desktop.WaitForNoWindow("Waiting", kWaitingDialogGoneMs));
    EXPECT_NE(desktop.FindWindow(kConfiguratorTitle), 0u);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, ProfileApply,
                         ::testing::Values(DesktopSession::WindowManager::Openbox,
                                           DesktopSession::WindowManager::Matchbox),
                         [](const auto& info) {
                             return info.param == DesktopSession::WindowManager::Openbox ? "openbox"
                                                                                         : "matchbox";
                         });

}  // namespace
}  // namespace kestrava::testing
