// The key assignment dialog offscreen: keys reach it through the capture (focus only here, as
// on Wayland), its buttons end it with their results, and the capture's debug lines.

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "configurator/panels/CDlgKeyAssi.h"
#include "configurator/panels/KeyCaptureHook.h"
#include "platform/KeyCapture.h"
#include "tests/configurator/panels/PanelsTestSupport.h"
#include "tests/configurator/panels/PanelsTestData.h"

namespace kestrava {
namespace {

using testing::DebugLines;
using testing::SendKey;

using testing::kPositionA;
using testing::kXAltR;
using testing::kXA;
using testing::kXB;
using testing::kXEscape;
using testing::kXKeypadEnter;
using testing::kXReturn;
using testing::kXShiftL;

class KeyAssignDialog : public ::testing::Test {
  protected:
    void SetUp() override { testing::EnsurePanelsApplication(); }

    // Runs the dialog; during it, act is called once it is shown.
    int Run(CDlgKeyAssi& dialog, const std::function<void()>& act) {
        // The timer is queued before exec() and fires once the dialog's own event loop runs, which
        // is the only time the test can act while exec() blocks. The captured references stay
        // valid because this frame lives until exec() returns.
        QTimer::singleShot(0, &dialog, [&] {
            act();
            // A test that did not end the dialog ends it here, so nothing hangs.
            if (dialog.isVisible()) dialog.done(99);
        });
        return dialog.exec();
    }

    // Sends a full press and release by native keycode and then runs the event loop. Without that
    // last step the captured keys would still be queued when a test reads the field or the chosen
    // code.
    static void Press(QWidget* target, int keycode, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      const QString& text = {}) {
        // The Qt key is passed as 0, so the dialog can only recognise the key by its keycode.
        SendKey(target, QEvent::KeyPress, keycode, 0, modifiers, text);
        SendKey(target, QEvent::KeyRelease, keycode, 0, modifiers, text);
        QCoreApplication::processEvents();  // the posted captured keys
    }
};

// Cancel and close do not clear the captured key: ChosenCode is still 0x05 after both. A caller
// therefore has to look at the result before it uses the code.
TEST_F(KeyAssignDialog, ButtonsEndWithTheirResults) {
    const struct {
        const char* name;
        // A pointer to the getter, since the button only exists once the row's own dialog has been
        // built.
        CBitmapBtn* (CDlgKeyAssi::*button)() const;
        int result;
        uint8_t chosen;
    } cases[] = {
        {"OK after B", &CDlgKeyAssi::OkButton, CDlgKeyAssi::kOk, 0x05},
        {"Cancel", &CDlgKeyAssi::CancelButton, CDlgKeyAssi::kCancel, 0x05},
        {"close", &CDlgKeyAssi::CloseButton, CDlgKeyAssi::kClosed, 0x05},
    };
    for (const auto& c : cases) {
        CDlgKeyAssi dialog(nullptr);
        dialog.SetKeyPosition(kPositionA);
        dialog.SetCurrentCode(0x04);
        const int result = Run(dialog, [&] {
            Press(&dialog, kXB);
            QTest::mouseClick((dialog.*c.button)(), Qt::LeftButton);
        });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(dialog.ChosenCode(), c.chosen) << c.name;
    }
}

// kOk alone does not mean that a key was chosen. The current code 0x05 is not handed back as a
// choice; ChosenCode stays 0, and the caller has to tell that apart from a real code.
TEST_F(KeyAssignDialog, OkWithoutAKeyChoosesNothing) {
    CDlgKeyAssi dialog(nullptr);
    dialog.SetKeyPosition(kPositionA);
    dialog.SetCurrentCode(0x05);
    EXPECT_EQ(Run(dialog, [&] { QTest::mouseClick(dialog.OkButton(), Qt::LeftButton); }), CDlgKeyAssi::kOk);
    EXPECT_EQ(dialog.ChosenCode(), 0);
}

// The rows vary the typed text and the modifiers while the keycode decides the outcome: A's
// keycode with the text "q" still gives 0x04.
TEST_F(KeyAssignDialog, KeysAreNamedByWhereTheyAreNotWhatTheyType) {
    const struct {
        const char* name;
        std::function<void(QWidget*)> keys;
        uint8_t chosen;
        QString field;
    } cases[] = {
        {"B", [](QWidget* w) { Press(w, kXB, Qt::NoModifier, "b"); }, 0x05, "B"},
        {"B with Shift held",
         [](QWidget* w) {
             // Shift is pressed but not released, so the last event is B's release. As the last
             // captured key wins, a Shift release after it would leave Shift as the choice.
             SendKey(w, QEvent::KeyPress, kXShiftL, Qt::Key_Shift, Qt::ShiftModifier);
             Press(w, kXB, Qt::ShiftModifier, "B");
         },
         0x05, "B"},
        {"B with AltGr held",
         [](QWidget* w) {
             SendKey(w, QEvent::KeyPress, kXAltR, Qt::Key_AltGr, Qt::GroupSwitchModifier);
             Press(w, kXB, Qt::GroupSwitchModifier, QString::fromUtf8("\xe2\x80\x9d"));
         },
         0x05, "B"},
        {"a key typing another letter", [](QWidget* w) { Press(w, kXA, Qt::NoModifier, "q"); }, 0x04, "A"},
        {"main Enter", [](QWidget* w) { Press(w, kXReturn); }, 0x28, "Enter"},
        {"keypad Enter", [](QWidget* w) { Press(w, kXKeypadEnter); }, 0x58, "Num Enter"},
        {"Escape", [](QWidget* w) { Press(w, kXEscape); }, 0x29, "Esc"},
    };
    for (const auto& c : cases) {
        CDlgKeyAssi dialog(nullptr);
        dialog.SetKeyPosition(kPositionA);
        dialog.SetCurrentCode(0x04);
        // State seen while the dialog runs is copied out here, because the click on OK at the end
        // of the action closes it.
        bool stillOpen = false;
        QString field;
        const int result = Run(dialog, [&] {
            c.keys(&dialog);
            // Matters most for Enter and Escape, which a plain QDialog takes as its default button
            // and as reject.
            stillOpen = dialog.isVisible();
            field = dialog.FieldText();
            QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        });
        EXPECT_TRUE(stillOpen) << c.name << ": keys never end the dialog";
        EXPECT_EQ(result, CDlgKeyAssi::kOk) << c.name;
        EXPECT_EQ(dialog.ChosenCode(), c.chosen) << c.name;
        EXPECT_EQ(field, c.field) << c.name;
    }
}

// The position's built-in code and the current code differ here, so the test shows which one
// Default uses: Enter is captured first, then Default replaces it with A's 0x04, not with the
// current 0x05.
TEST_F(KeyAssignDialog, DefaultButtonPutsTheKeyBack) {
    CDlgKeyAssi dialog(nullptr);
    dialog.SetKeyPosition(kPositionA);
    dialog.SetCurrentCode(0x05);
    QString field;
    Run(dialog, [&] {
        Press(&dialog, kXReturn);
        QTest::mouseClick(dialog.DefaultButton(), Qt::LeftButton);
        field = dialog.FieldText();
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.ChosenCode(), 0x04);
    EXPECT_EQ(field, "A");
}

// close() leaves the dialog visible, so only its own buttons end it here. The Cancel click then
// gives kCancel, which shows that the ignored request left no result behind.
TEST_F(KeyAssignDialog, WindowCloseRequestsAreIgnoredWhileCapturing) {
    CDlgKeyAssi dialog(nullptr);
    dialog.SetKeyPosition(kPositionA);
    bool openAfterClose = false;
    const int result = Run(dialog, [&] {
        dialog.close();
        openAfterClose = dialog.isVisible();
        QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(openAfterClose);
    EXPECT_EQ(result, CDlgKeyAssi::kCancel);
}

// The current code 0xF2 is a pointer button, so its name appears as the current key while the
// field for the new key starts empty.
TEST_F(KeyAssignDialog, TextsAndCurrentKeyName) {
    CDlgKeyAssi dialog(nullptr);
    dialog.SetKeyPosition(kPositionA);
    dialog.SetCurrentCode(0xF2);
    QString field, name;
    Run(dialog, [&] {
        field = dialog.FieldText();
        name = dialog.CurrentKeyName();
        QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(field, "");
    EXPECT_EQ(name, "M-Button");
    EXPECT_EQ(dialog.OkButton()->text(), "OK");
    EXPECT_EQ(dialog.CancelButton()->text(), "Cancel");
    EXPECT_EQ(dialog.DefaultButton()->text(), "Default");
    EXPECT_EQ(dialog.windowTitle(), "Key Assignment");
    EXPECT_EQ(dialog.size(), QSize(310, 214));
}

// The capture's trace: installed once at the start; the close button removes it once (with the
// window), OK removes it twice and the second removal fails harmlessly.
TEST_F(KeyAssignDialog, CaptureIsInstalledOnceAndRemovedByEveryEnding) {
    const struct {
        CBitmapBtn* (CDlgKeyAssi::*button)() const;
        // How many removals succeed and fail over the whole life of the dialog, its destruction
        // included.
        int successes;
        int failures;
    } cases[] = {
        {&CDlgKeyAssi::OkButton, 1, 1},
        {&CDlgKeyAssi::CancelButton, 1, 0},
        {&CDlgKeyAssi::CloseButton, 1, 0},
    };
    for (const auto& c : cases) {
        // Must exist before the dialog, or the line written when the capture is installed would be
        // missed.
        DebugLines debug;
        bool installedWhileOpen = false;
        {
            // The inner block destroys the dialog before the lines are counted, so a removal that
            // happens with the window is included.
            CDlgKeyAssi dialog(nullptr);
            Run(dialog, [&] {
                installedWhileOpen = dialog.Hook().Installed();
                QTest::mouseClick((dialog.*c.button)(), Qt::LeftButton);
            });
        }
        EXPECT_TRUE(installedWhileOpen);
        EXPECT_EQ(debug.Count("UnHhook: Success \r\n"), c.successes);
        EXPECT_EQ(debug.Count("UnHhook: Fail \r\n"), c.failures);
        int hookLines = 0;
        // rfind with position 0 is a prefix test, so the "UnHhook: " lines are not counted here
        // even though they contain the same word.
        for (const std::string& line : debug.Lines()) hookLines += line.rfind("Hhook: ", 0) == 0 ? 1 : 0;
        // The installation and each removal attempt, failed ones too, write one such line: OK
        // gives 1 + 1 + 1 = 3, Cancel and close give 2.
        EXPECT_EQ(hookLines, 1 + c.successes + c.failures);
    }
}

// The press and the release each write a line, hence 2. Both numbers are in hex without a prefix,
// and the line does not show that the key is extended or whether it went up.
TEST_F(KeyAssignDialog, EachCapturedEventWritesItsVirtualKeyAndScanCode) {
    DebugLines debug;
    CDlgKeyAssi dialog(nullptr);
    Run(dialog, [&] {
        Press(&dialog, kXKeypadEnter);
        QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(debug.Count("vkcode=d,scancode=1c\n"), 2);
}

// Offscreen, like Wayland, no program can take the whole keyboard: the capture says so once.
TEST(KeyCapture, FocusOnlyWhereNoGrabIsPossibleAndRemovingTwiceIsHarmless) {
    testing::EnsurePanelsApplication();
    QWidget window;
    KeyCapture capture(&window);
    std::vector<CapturedKey> keys;
    // A connection to a lambda without a context object is direct, so keys is filled while SendKey
    // runs and no event loop is needed.
    QObject::connect(&capture, &KeyCapture::KeyCaptured, [&](CapturedKey key) { keys.push_back(key); });
    EXPECT_FALSE(KeyCapture::ExclusivePossible());
    // The return value tells whether the whole keyboard was taken, not whether the capture works:
    // it is false here while Installed() is true and the window's keys do arrive.
    EXPECT_FALSE(capture.Install());
    EXPECT_TRUE(capture.Installed());
    EXPECT_FALSE(capture.Exclusive());

    SendKey(&window, QEvent::KeyPress, kXKeypadEnter);
    SendKey(&window, QEvent::KeyPress, kXA, 0, Qt::NoModifier, "a", true);    // repeat: a press
    SendKey(&window, QEvent::KeyRelease, kXA, 0, Qt::NoModifier, "a", true);  // not a real release
    SendKey(&window, QEvent::KeyRelease, kXA, 0, Qt::NoModifier, "a");
    // Four events give three keys: the repeated press counts as a press, while the release flagged
    // as a repeat is dropped. This has to be an ASSERT, as the elements are indexed below.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_TRUE(keys[0].extended && keys[0].scanCode == 0x1C && !keys[0].released);
    EXPECT_TRUE(!keys[1].extended && keys[1].scanCode == 0x1E && !keys[1].released);
    EXPECT_TRUE(keys[2].scanCode == 0x1E && keys[2].released);

    capture.Remove();
    capture.Remove();
    EXPECT_FALSE(capture.Installed());
    SendKey(&window, QEvent::KeyPress, kXA);
    EXPECT_EQ(keys.size(), 3u) << "nothing is captured after removal";
}

// The capture belongs to one window: a key sent to another window of the same application raises
// no signal, even while the capture is installed.
TEST(KeyCapture, KeysOfOtherWindowsAreLeftAlone) {
    testing::EnsurePanelsApplication();
    QWidget window, other;
    KeyCapture capture(&window);
    int captured = 0;
    QObject::connect(&capture, &KeyCapture::KeyCaptured, [&] { ++captured; });
    capture.Install();
    SendKey(&other, QEvent::KeyPress, kXA);
    EXPECT_EQ(captured, 0);
}

TEST(KeyCapture, EndsWithItsWindow) {
    testing::EnsurePanelsApplication();
    auto* window = new QWidget;
    // The window owns the capture as its parent and deletes it, so the test must not. QPointer
    // turns null at that moment, which makes the deletion visible.
    QPointer<KeyCapture> capture = new KeyCapture(window);
    capture->Install();
    delete window;
    EXPECT_TRUE(capture.isNull());
    QWidget next;
    SendKey(&next, QEvent::KeyPress, kXA);  // no filter of the dead capture is left to run
}

}  // namespace
}  // namespace kestrava
