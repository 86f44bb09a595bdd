// The macro manager's event list menu as a person uses it from the keyboard: real Varnel, Ostrum
// and virtual keyboard on a private X display under openbox. A recorded macro's event line is
// right-clicked (or the right button held until the menu shows and let go over it), an item is
// chosen with the arrow keys and Return, and OK; the macro library then holds the change.

#include <gtest/gtest.h>

#include <memory>

#include "settings/MacroLibrary.h"
#include "settings/SettingsFiles.h"
#include "tests/desktop/MacroSteps.h"
#include "tests/desktop/VarnelDesktop.h"

namespace kestrava::testing {
namespace {

constexpr int kEventListButton = 11;  // "BUTTONPOS" key of the event list
constexpr int kListFrame = 1, kLineHeight = 18;

class MacroEventMenu : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        const QString why = desktop_.Start(DesktopSession::WindowManager::Openbox);
        if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(WriteSettings(desktop_));
        ASSERT_TRUE(desktop_.StartKeyboard());
        ASSERT_TRUE(desktop_.StartConfigurator()) << Output();
        // "A" down and "A" up, no delays.
        ASSERT_NO_FATAL_FAILURE(RecordMacro(desktop_, "Fire", false, {{"a", true, 0}, {"a", false, 0}}));
    }

    enum class RightButton { Clicked, HeldUntilTheMenuShows };

    // Opens the manager (on the first macro), right-clicks event line `line` and waits for the
    // menu, which holds the keyboard while it is open. A held button is let go over the menu.
    void OpenEventMenu(int line, RightButton how) {
        ASSERT_TRUE(desktop_.ClickOn("Kestrava",
                                     DesktopSession::SkinButtonCenter(kMainSkin, kMainMacroManagerButton)));
        ASSERT_TRUE(desktop_.WaitForWindow(kMacroManagerTitle, 20000)) << Output();
        const QRect list = DesktopSession::SkinButtonRect(kMacroManagerSkin, kEventListButton);
        const QPoint at(list.left() + 40, list.top() + kListFrame + line * kLineHeight + kLineHeight / 2);
        const bool held = how == RightButton::HeldUntilTheMenuShows;
        ASSERT_TRUE(held ? desktop_.ButtonDownOn(kMacroManagerTitle, at, 3)
                         : desktop_.ClickOn(kMacroManagerTitle, at, 3));
        ASSERT_TRUE(test::WaitFor([&] { return desktop_.KeyboardGrabbed(); })) << "no menu opened";
        if (held) {
            ASSERT_TRUE(desktop_.ButtonUp(3));
        }
    }

    void ChooseAndConfirm(const QStringList& keys) {
        ASSERT_TRUE(desktop_.Key(keys));
        ASSERT_TRUE(test::WaitFor([&] { return !desktop_.KeyboardGrabbed(); }))
            << "the keys closed no menu";
        ASSERT_NO_FATAL_FAILURE(ClickInMacroManager(desktop_, kMacroOkButton));
        ASSERT_TRUE(desktop_.WaitForNoWindow(kMacroManagerTitle, 20000));
    }

    const MacroItem* SavedMacro() {
        LoadMacroLibrary(library_, desktop_.SettingsFolder().toStdString());
        return library_.Count() == 1 ? &library_.At(0) : nullptr;
    }

    std::string Output() { return desktop_.ConfiguratorOutput().toStdString(); }

    DesktopSession desktop_;
    MacroLibrary library_;
};

// Items: Record before, Record after, Insert delay, Mouse button (Left button, Right button, ...
// each with Press, Release, Click), Edit delay, Delete.
TEST_F(MacroEventMenu, InsertDelayChosenWithTheKeys) {
    ASSERT_NO_FATAL_FAILURE(OpenEventMenu(1, RightButton::Clicked));
    ASSERT_NO_FATAL_FAILURE(ChooseAndConfirm({"Down", "Down", "Down", "Return"}));
    const MacroItem* fire = SavedMacro();
    ASSERT_NE(fire, nullptr);
    ASSERT_EQ(fire->ItemEventCount, 2);
    EXPECT_EQ(fire->ItemEvents[0].Delay, 10) << "the keyboard's shortest delay after the press";
    EXPECT_EQ(fire->ItemEvents[1].Delay, 0);
}

TEST_F(MacroEventMenu, PointerClickChosenWithTheKeysAfterTheRightButtonWasHeld) {
    ASSERT_NO_FATAL_FAILURE(OpenEventMenu(0, RightButton::HeldUntilTheMenuShows));
    // Mouse button -> Right opens the buttons, Left button selected -> Right opens its kinds -> Click.
    ASSERT_NO_FATAL_FAILURE(
        ChooseAndConfirm({"Down", "Down", "Down", "Down", "Right", "Right", "Down", "Down", "Return"}));
    const MacroItem* fire = SavedMacro();
    ASSERT_NE(fire, nullptr);
    ASSERT_EQ(fire->ItemEventCount, 4) << "a press and a release of the first pointer button, then A";
    EXPECT_EQ(fire->ItemEvents[0].Code, 0xF0);
    EXPECT_EQ(fire->ItemEvents[0].Action, 1);
    EXPECT_EQ(fire->ItemEvents[1].Code, 0xF0);
    EXPECT_EQ(fire->ItemEvents[1].Action, 2);
    EXPECT_EQ(fire->ItemEvents[2].Code, 0x04);
}

}  // namespace
}  // namespace kestrava::testing
