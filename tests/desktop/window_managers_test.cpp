// Every modal dialog of the configurator under the window managers people use: a stacking one
// (openbox), a one-window-at-a-time one (matchbox) and a tiling one (i3, floating its windows).
// Each dialog must show, answer clicks and keys, and leave the configurator and the window
// manager idle while it is open: no passing the focus back and forth.

#include <gtest/gtest.h>

#include <QStringList>

#include "protocol/ProgramMessages.h"
#include "settings/SettingsFiles.h"
#include "tests/desktop/MacroSteps.h"
#include "tests/desktop/VarnelDesktop.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ProcessCpu.h"
#include "tests/support/Wait.h"

namespace kestrava::testing {
namespace {

using WM = DesktopSession::WindowManager;

// Drives the configurator from outside in a desktop session, finding its windows, clicking them
// and sending keys. Each fixture's SetUp starts the session, writes the settings, then starts the
// virtual keyboard and the configurator; a session that cannot start skips the test, a later
// failure fails it. The parameterised fixture takes each dialog from opening through an idle check
// to its end, and the second fixture drags windows. Results are read from window lookups, window
// positions, the keyboard grab, the debug output and a saved profile file.
constexpr int kKeyA = 45;
// An idle program uses next to nothing; the focus fight cost 20-50 % of a core each.
constexpr double kIdleShare = 0.10;

// Keeps no window id between calls: the helpers ask Dialog() afresh, so a dialog must have ended
// before the next one is opened, or the old one would be taken for it.
class DialogsUnderWindowManager : public ::testing::TestWithParam<WM> {
  protected:
    void SetUp() override {
        EnsureApp();
        // Start returns the reason it failed, or an empty string. Skipping here also keeps the
        // test body from running.
        const QString why = desktop_.Start(GetParam());
        if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(WriteSettings(desktop_));
        ASSERT_TRUE(desktop_.StartKeyboard());
        ASSERT_TRUE(desktop_.StartConfigurator()) << Output();
    }

    std::string Output() { return desktop_.ConfiguratorOutput().toStdString(); }

    // The configurator's visible window other than its main window: the open dialog; 0 when none.
    unsigned long Dialog() {
        QString found;
        // xdotool exits non-zero when no window matches, which here means that no dialog is open.
        if (desktop_.Run("xdotool", {"search", "--onlyvisible", "--class", "^Varnel$"}, &found) != 0) return 0;
        const unsigned long main = desktop_.FindWindow(kConfiguratorTitle);
        // One decimal id per line; the first that is not the main window wins. With main 700 and
        // the output "700\n712\n", the result is 712.
        for (const QString& id : found.split('\n', Qt::SkipEmptyParts))
            if (id.toULong() != main) return id.toULong();
        return 0;
    }

    ::testing::AssertionResult DialogOpens(const char* what) {
        if (!test::WaitFor([&] { return Dialog() != 0; }, 10000))
            return ::testing::AssertionFailure() << "no " << what << " window\n" << Output();
        return ::testing::AssertionSuccess();
    }

    // Neither the configurator nor the window manager works while the dialog waits for the user.
    void ExpectBothIdle(const char* what) {
        // The shares come back in the order of the process ids: the configurator first, the window
        // manager second.
        const std::vector<double> shares =
            test::CpuShares({desktop_.Configurator()->processId(), desktop_.WindowManagerPid()}, 1500);
        EXPECT_LT(shares[0], kIdleShare) << "Varnel's share of a core while the " << what << " is open";
        EXPECT_LT(shares[1], kIdleShare) << DesktopSession::Name(GetParam()) << "'s share of a core while the "
                                         << what << " is open";
        // A negative share stands for a process that has gone. It would pass the upper limit
        // above, so it needs its own check.
        EXPECT_GE(shares[0], 0.0) << "Varnel ended";
    }

    ::testing::AssertionResult ClickInDialog(const char* skin, int button) {
        // Looked up once, so that the window checked for 0 is also the one clicked.
        const unsigned long dialog = Dialog();
        if (!dialog) return ::testing::AssertionFailure() << "no dialog to click";
        if (!desktop_.Click(dialog, DesktopSession::SkinButtonCenter(skin, button)))
            return ::testing::AssertionFailure() << "the click did not happen";
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult DialogEnds(const char* what) {
        // Polled, because the window goes some time after the click that ends it.
        if (!test::WaitFor([&] { return Dialog() == 0; }, 10000))
            return ::testing::AssertionFailure() << "the " << what << " did not end\n" << Output();
        return ::testing::AssertionSuccess();
    }

    bool ClickMain(int button) {
        return desktop_.ClickOn(kConfiguratorTitle, DesktopSession::SkinButtonCenter(kMainSkin, button));
    }

    // Googletest builds a new fixture for each test, so every test and window manager gets its own
    // session.
    DesktopSession desktop_;
};

TEST_P(DialogsUnderWindowManager, KeyAssignmentTakesAKeyAndOkStoresIt) {
    // Button centres are relative to their own skin; adding (1, 100) turns a point on the key page
    // into one in the main window.
    const QPoint keyA = DesktopSession::SkinButtonCenter(kPageSkin, kFirstKeyButton + kKeyA) + QPoint(1, 100);
    ASSERT_TRUE(desktop_.ClickOn(kConfiguratorTitle, keyA));
    ASSERT_TRUE(DialogOpens("key assignment"));
    // The b below must not be sent before the dialog holds the keyboard, or it could go elsewhere.
    ASSERT_TRUE(test::WaitFor([&] { return desktop_.KeyboardGrabbed(); })) << "the dialog takes the keyboard";
    ExpectBothIdle("key assignment dialog");

    // The output accumulates, so the search starts at its present end and only a line printed
    // after the key press counts.
    const qsizetype mark = desktop_.ConfiguratorOutput().size();
    ASSERT_TRUE(desktop_.Key({"b"}));
    ASSERT_TRUE(test::WaitFor([&] { return desktop_.ConfiguratorOutput().indexOf("vkcode=42", mark) >= 0; }))
        << Output();
    ASSERT_TRUE(ClickInDialog(kKeyAssignSkin, 2));  // OK
    ASSERT_TRUE(DialogEnds("key assignment dialog"));
    EXPECT_TRUE(test::WaitFor([&] { return !desktop_.KeyboardGrabbed(); })) << "the keyboard is free again";

    // The profile file is read only after the apply has run to its end.
    ASSERT_TRUE(ClickMain(kApplyButton));
    ASSERT_TRUE(WaitForApply(desktop_));
    // Starts zeroed, so an entry the read does not fill cannot pass for the expected 0x05.
    ProfileBlock saved{};
    ReadProfileFile(saved, desktop_.ProfileFile(0).toStdString());
    EXPECT_EQ(saved.standardkey[kKeyA], 0x05) << "A sends B";
}

TEST_P(DialogsUnderWindowManager, EveryOtherDialogAnswersItsButtons) {
    // One dialog: how to open it, the skin that locates its buttons, and the index of the button
    // that ends it.
    struct Case {
        const char* what;
        std::function<::testing::AssertionResult()> open;
        const char* skin;
        int cancel;
    };
    // Makes an opener for a main window button. The inner lambda copies button, since it runs long
    // after this call has returned.
    const auto fromMain = [this](int button) {
        return [this, button] {
            return ClickMain(button) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no click";
        };
    };
    const Case cases[] = {
        {"reset warning", fromMain(kResetButton), kWarningSkin, 2},
        {"macro manager", fromMain(kMainMacroManagerButton), kMacroManagerSkin, kMacroCancelButton},
        {"profile manager", fromMain(kNewGameProfileButton), kProfileSkin, 5},
        {"key combination dialog",
         [this] {
             using namespace macro_steps;
             if (!ShowMacroKeysPage(desktop_)) return ::testing::AssertionFailure() << "no macro keys page";
             // Returns the failed result itself, so the menu's own message reaches the test
             // output.
             if (auto opened = OpenMenu(desktop_, 0); !opened) return opened;
             return desktop_.ClickOn(kConfiguratorTitle, RowCentre(MenuCorner(0), kKeyCombinationRowTop))
                        ? ::testing::AssertionSuccess()
                        : ::testing::AssertionFailure() << "no click on Key combination";
         },
         kShortcutSkin, 3},
    };
    // The cases share one session and run in turn; a failed assertion ends the whole test, so no
    // case starts with the previous dialog still open.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.open());
        ASSERT_TRUE(DialogOpens(c.what));
        ExpectBothIdle(c.what);
        ASSERT_TRUE(ClickInDialog(c.skin, c.cancel));
        ASSERT_TRUE(DialogEnds(c.what));
    }
    EXPECT_NE(desktop_.FindWindow(kConfiguratorTitle), 0u);
}

// The returned name becomes part of the test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(WindowManagers, DialogsUnderWindowManager, ::testing::Values(WM::Openbox, WM::Matchbox, WM::I3),
                         [](const auto& info) { return std::string(DesktopSession::Name(info.param)); });

}  // namespace
}  // namespace kestrava::testing

namespace kestrava::testing {
namespace {

// Dragging windows by their background as a person does, under openbox.
class WindowDragUnderOpenbox : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        const QString why = desktop_.Start(WM::Openbox);
        if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(WriteSettings(desktop_));
        ASSERT_TRUE(desktop_.StartKeyboard());
        ASSERT_TRUE(desktop_.StartConfigurator()) << desktop_.ConfiguratorOutput().toStdString();
    }

    // Button down at grip inside window, the pointer moved by delta in steps, button up.
    bool Drag(unsigned long window, QPoint grip, QPoint delta) {
        // Reads the window's position on each call, so the same grip still fits after an earlier
        // drag has moved the window.
        const QPoint start = desktop_.WindowGeometry(window).topLeft() + grip;
        // The whole gesture is one xdotool run. With --sync each move waits for the pointer to
        // arrive before the next step.
        QStringList steps{"mousemove", "--sync", QString::number(start.x()), QString::number(start.y()),
                          "mousedown", "1"};
        constexpr int kSteps = 4;
        for (int i = 1; i <= kSteps; ++i) {
            // Multiplied before dividing, so the last step lands exactly on delta: (60, 40) goes
            // through (15, 10), (30, 20) and (45, 30). Dividing first would round 25 / 4 to 6 and
            // end at 24.
            const QPoint at = start + delta * i / kSteps;
            steps << "mousemove" << "--sync" << QString::number(at.x()) << QString::number(at.y());
        }
        steps << "mouseup" << "1";
        return desktop_.Run("xdotool", steps) == 0;
    }

    // Wants the exact position, and polls because the move shows only some time after xdotool has
    // finished.
    bool MovesTo(unsigned long window, QPoint topLeft, int limitMs = 10000) {
        return test::WaitFor([&] { return desktop_.WindowGeometry(window).topLeft() == topLeft; }, limitMs);
    }

    DesktopSession desktop_;
};

TEST_F(WindowDragUnderOpenbox, AKeyCapturingDialogFollowsTheDragWithItsGripUnderThePointer) {
    const QPoint keyA = DesktopSession::SkinButtonCenter(kPageSkin, kFirstKeyButton + kKeyA) + QPoint(1, 100);
    ASSERT_TRUE(desktop_.ClickOn(kConfiguratorTitle, keyA));
    ASSERT_TRUE(desktop_.WaitForWindow("Key Assignment"));
    ASSERT_TRUE(test::WaitFor([&] { return desktop_.KeyboardGrabbed(); })) << "the dialog takes the keyboard";
    const unsigned long dialog = desktop_.FindWindow("Key Assignment");
    // Placed by the window manager, not by the program.
    const QPoint placed = desktop_.WindowGeometry(dialog).topLeft();

    ASSERT_TRUE(Drag(dialog, {150, 20}, {60, 40}));
    EXPECT_TRUE(MovesTo(dialog, placed + QPoint(60, 40)))
        << "placed at " << placed.x() << "," << placed.y() << ", now at "
        << desktop_.WindowGeometry(dialog).x() << "," << desktop_.WindowGeometry(dialog).y();
    // Starts from where the first drag ended, so the offsets add up: (60, 40) and (-30, 25) give
    // (30, 65) from the first place.
    ASSERT_TRUE(Drag(dialog, {150, 20}, {-30, 25}));
    EXPECT_TRUE(MovesTo(dialog, placed + QPoint(30, 65)));
    EXPECT_TRUE(desktop_.KeyboardGrabbed()) << "the dialog still holds the keyboard";
}

TEST_F(WindowDragUnderOpenbox, ATapOnTheBackgroundLeavesTheWindowWhereItIs) {
    const unsigned long main = desktop_.FindWindow(kConfiguratorTitle);
    const QPoint before = desktop_.WindowGeometry(main).topLeft();
    const QPoint background(400, 25);
    ASSERT_TRUE(desktop_.Click(main, background));
    // The pointer goes on to elsewhere, as after a touchpad tap; nothing may follow it.
    const QPoint away = before + background + QPoint(150, 120);
    ASSERT_TRUE(desktop_.Run("xdotool", {"mousemove", "--sync", QString::number(away.x()), QString::number(away.y())}) == 0);
    // Success here is the wait running out: the window has to stay put for the full 1500 ms.
    EXPECT_FALSE(test::WaitFor([&] { return desktop_.WindowGeometry(main).topLeft() != before; }, 1500))
        << "the window followed the pointer after a tap";

    // A real drag still moves it.
    ASSERT_TRUE(Drag(main, background, {50, 30}));
    // Measured from the first position, which still holds because the tap moved nothing.
    EXPECT_TRUE(MovesTo(main, before + QPoint(50, 30)))
        << "from " << before.x() << "," << before.y() << " to " << desktop_.WindowGeometry(main).x() << ","
        << desktop_.WindowGeometry(main).y();
}

}  // namespace
}  // namespace kestrava::testing
