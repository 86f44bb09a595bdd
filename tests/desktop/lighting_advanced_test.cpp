// The lighting and advanced pages as a person uses them: real Varnel, Ostrum and virtual keyboard
// on a private X display under openbox; the pop-up menus driven by keys and by the pointer, then
// Apply.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QThread>

#include "VarnelDesktop.h"
#include "protocol/ProgramMessages.h"
#include "settings/SettingsFiles.h"
#include "settings/SettingsRecord.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/Wait.h"

namespace kestrava::testing {
namespace {

constexpr char kLightSkin[] = "Skin_light_control.ini";
constexpr int kLightingTab = 4;
constexpr int kEffectButton = 0, kLevelButton = 1;
constexpr int kResponseButton = 20;
// The menus' frame and item height.
constexpr int kMenuFrame = 3, kMenuItemHeight = 20;

class LightingAndAdvanced : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        const QString why = desktop_.Start(DesktopSession::WindowManager::Openbox);
        if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(desktop_.StartKeyboard());
        ASSERT_TRUE(desktop_.StartConfigurator()) << Output();
    }

    std::string Output() { return desktop_.ConfiguratorOutput().toStdString(); }

    void ClickMain(int button) {
        ASSERT_TRUE(
            desktop_.ClickOn(kConfiguratorTitle, DesktopSession::SkinButtonCenter(kMainSkin, button)));
    }
    void ClickPage(const char* skin, int button) {
        ASSERT_TRUE(desktop_.ClickOn(kConfiguratorTitle,
                                     DesktopSession::SkinButtonCenter(skin, button) + kPageOrigin));
    }
    // Opens the menu of a page's button; the open menu holds the keyboard.
    void OpenMenu(const char* skin, int button) {
        ClickPage(skin, button);
        ASSERT_TRUE(test::WaitFor([&] { return desktop_.KeyboardGrabbed(); }))
            << "the menu takes the keyboard";
    }
    void ExpectMenuClosed() {
        EXPECT_TRUE(test::WaitFor([&] { return !desktop_.KeyboardGrabbed(); }))
            << "the keyboard is free once the menu has closed";
    }
    // The middle of item `index` of the menu that opened below a page's button.
    static QPoint MenuItem(const char* skin, int button, int index) {
        const QRect rect = DesktopSession::SkinButtonRect(skin, button).translated(kPageOrigin);
        return QPoint(rect.left() + kMenuFrame + 40,
                      rect.bottom() + 1 + kMenuFrame + index * kMenuItemHeight + kMenuItemHeight / 2);
    }

    ProfileBlock SavedProfile(int profile) {
        ProfileBlock block{};
        ReadProfileFile(block, desktop_.ProfileFile(profile).toStdString());
        return block;
    }

    DesktopSession desktop_;
};

TEST_F(LightingAndAdvanced, ChoicesFromTheMenusReachTheFileAndTheKeyboard) {
    ClickMain(kLightingTab);
    QThread::msleep(300);

    // Effect from the keyboard: a menu left with Escape stores nothing; then the third item.
    OpenMenu(kLightSkin, kEffectButton);
    ASSERT_TRUE(desktop_.Key({"Down", "Escape"}));
    ExpectMenuClosed();
    OpenMenu(kLightSkin, kEffectButton);
    ASSERT_TRUE(desktop_.Key({"Down", "Down", "Down", "Return"}));
    ExpectMenuClosed();

    // Level with the pointer: the fourth item, "100%".
    OpenMenu(kLightSkin, kLevelButton);
    ASSERT_TRUE(desktop_.ClickOn(kConfiguratorTitle, MenuItem(kLightSkin, kLevelButton, 3)));
    ExpectMenuClosed();

    ClickMain(kAdvancedTab);
    QThread::msleep(300);
    ClickPage(kAdvancedSkin, k1000HzButton);
    // The response menu shows 1 ms already chosen with 1000 Hz; leaving it changes nothing.
    OpenMenu(kAdvancedSkin, kResponseButton);
    ASSERT_TRUE(desktop_.Key({"Escape"}));
    ExpectMenuClosed();

    ClickMain(kApplyButton);
    ASSERT_TRUE(WaitForApply(desktop_));

    const ProfileBlock saved = SavedProfile(0);
    EXPECT_EQ(saved.LtEffectType, 3) << "the third effect item, Ripple";
    EXPECT_EQ(saved.iLtPulsation, 4) << "100%";
    EXPECT_EQ(saved.PollingRate, 2) << "1000 Hz";
    EXPECT_EQ(saved.iResponTime, 1) << "1 ms goes with 1000 Hz";

    const QJsonObject state = desktop_.KeyboardState();
    EXPECT_EQ(state.value("report_rate").toInt(), 2);
    EXPECT_EQ(state.value("response_time").toInt(), 1);
    const QJsonObject lighting =
        state.value("profiles").toArray().at(0).toObject().value("lighting").toObject();
    EXPECT_EQ(lighting.value("level").toInt(-1), 3) << "level 100% is sent as 3";
    EXPECT_EQ(lighting.value("effect").toInt(-1), 2) << "Ripple is sent as 2";
}

}  // namespace
}  // namespace kestrava::testing
