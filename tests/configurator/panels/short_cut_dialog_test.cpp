// The key combination dialog offscreen: the key it starts from, keys reaching it through the
// capture, its option buttons, and the buttons that end it.

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <functional>

#include "configurator/panels/CDlgShortCut.h"
#include "configurator/panels/KeyCaptureHook.h"
#include "tests/configurator/panels/PanelsTestSupport.h"
#include "tests/configurator/panels/PanelsTestData.h"

namespace kestrava {
namespace {

using testing::SendKey;

using testing::kXEscape;
using testing::kXF5;
using testing::kXG;
using testing::kXKeypadEnter;

// Each test works on a dialog that starts with key 0x1E and Ctrl checked. Anything to be observed
// while the dialog is open has to happen inside the function given to Run, because exec blocks
// until the dialog ends.
class ShortCutDialog : public ::testing::Test {
  protected:
    // Tests that loop over cases call this again to get a fresh dialog, so it must stay
    // repeatable. The application comes first because Qt allows no widget without one.
    void SetUp() override {
        testing::EnsurePanelsApplication();
        dialog_ = std::make_unique<CDlgShortCut>(nullptr);
        dialog_->SetCombination(KeyCombination{0x1E, false, true});
    }

    // Runs the dialog; act is called once it is shown.
    int Run(const std::function<void()>& act) {
        // The zero timer fires once exec has its event loop running. Capturing by reference is
        // fine here, since Run does not return before exec does.
        QTimer::singleShot(0, dialog_.get(), [&] {
            act();
            // Without this, a test whose clicks fail to end the dialog would hang in exec instead
            // of failing.
            if (dialog_->isVisible()) dialog_->done(99);  // a test that did not end it
        });
        return dialog_->exec();
    }

    // Captured keys arrive as posted events, so the queue is emptied before returning; a caller
    // reading the field straight afterwards would otherwise still see the old key.
    void Press(int keycode) {
        SendKey(dialog_.get(), QEvent::KeyPress, keycode);
        SendKey(dialog_.get(), QEvent::KeyRelease, keycode);
        QCoreApplication::processEvents();  // the posted captured keys
    }
    // A real click flips the button, so naming the same option twice in a list checks and then
    // unchecks it.
    void Toggle(int option) { QTest::mouseClick(dialog_->OptionButton(option), Qt::LeftButton); }
    // Per option "x" checked, "o" unchecked, "-" disabled.
    QString Shown() const {
        QString out;
        for (int i = 0; i < ShortCutCore::kOptionCount; ++i) {
            const CBitmapBtn* button = dialog_->OptionButton(i);
            out += !button->isEnabled() ? '-' : button->Checked() ? 'x' : 'o';
        }
        return out;
    }

    std::unique_ptr<CDlgShortCut> dialog_;
};

// The texts are copied while the dialog is open and compared after it ended. The final combination
// still has Ctrl set, so F5 replaced the key 0x1E and nothing else.
TEST_F(ShortCutDialog, StartsFromTheEntryAndTakesTheNextKey) {
    QString fieldAtStart, shownAtStart, field;
    const int result = Run([&] {
        fieldAtStart = dialog_->FieldText();
        shownAtStart = Shown();
        Press(kXF5);
        field = dialog_->FieldText();
        QTest::mouseClick(dialog_->OkButton(), Qt::LeftButton);
    });
    EXPECT_EQ(result, CDlgShortCut::kOk);
    EXPECT_EQ(fieldAtStart, "1");
    EXPECT_EQ(shownAtStart, "oxooo");
    EXPECT_EQ(field, "F5");
    EXPECT_EQ(dialog_->Combination(), (KeyCombination{0x3E, false, true}));
}

// Escape is the telling case: a plain QDialog closes on it, while here it must be taken as key
// 0x29 and leave the dialog open.
TEST_F(ShortCutDialog, KeysAreShownByName) {
    const struct {
        int keycode;
        uint8_t code;
        const char* field;
    } cases[] = {{kXKeypadEnter, 0x58, "Num Enter"}, {kXG, 0x0A, "G"}, {kXEscape, 0x29, "Esc"}};
    for (const auto& c : cases) {
        SetUp();
        QString field;
        bool open = false;
        Run([&] {
            Press(c.keycode);
            field = dialog_->FieldText();
            // Read before the click on OK, which hides the dialog in any case.
            open = dialog_->isVisible();
            QTest::mouseClick(dialog_->OkButton(), Qt::LeftButton);
        });
        EXPECT_TRUE(open) << c.field << ": keys never end the dialog";
        EXPECT_EQ(field, c.field);
        EXPECT_EQ(dialog_->Combination().keyCode, c.code) << c.field;
    }
}

// The toggles apply on top of the checked Ctrl. Toggling 1, 3 and 4 therefore removes Ctrl and
// adds Alt and Windows, giving 12, while toggling 2, 0, 0 ends at Ctrl plus Shift, 3, as if no
// modifier had not been touched.
TEST_F(ShortCutDialog, OptionButtons) {
    const struct {
        const char* name;
        std::vector<int> toggles;
        QString shown;
        uint8_t modifiers;
    } cases[] = {
        {"Shift added", {2}, "oxxoo", 3},
        {"Ctrl taken away, Alt and Win added", {1, 3, 4}, "oooxx", 12},
        {"no modifier", {2, 0}, "x----", 0},
        {"no modifier undone brings Shift back", {2, 0, 0}, "oxxoo", 3},
    };
    for (const auto& c : cases) {
        SetUp();
        QString shown;
        Run([&] {
            for (int option : c.toggles) Toggle(option);
            shown = Shown();
            QTest::mouseClick(dialog_->OkButton(), Qt::LeftButton);
        });
        EXPECT_EQ(shown, c.shown) << c.name;
        EXPECT_EQ(dialog_->Combination().Modifiers(), c.modifiers) << c.name;
    }
}

// Both buttons go through the same steps by way of a pointer to their accessor. The close request
// comes first, so the button click also shows that the dialog still works after ignoring it.
TEST_F(ShortCutDialog, CancelAndCloseEndWithCancel) {
    for (CBitmapBtn* (CDlgShortCut::*button)() const :
         {&CDlgShortCut::CancelButton, &CDlgShortCut::CloseButton}) {
        SetUp();
        bool closeIgnored = false;
        const int result = Run([&] {
            dialog_->close();
            closeIgnored = dialog_->isVisible();
            QTest::mouseClick((dialog_.get()->*button)(), Qt::LeftButton);
        });
        EXPECT_TRUE(closeIgnored) << "a close request is not a way out while keys are captured";
        EXPECT_EQ(result, CDlgShortCut::kCancel);
    }
}

TEST_F(ShortCutDialog, TextsAndSize) {
    EXPECT_EQ(dialog_->windowTitle(), "Key Combination");
    EXPECT_EQ(dialog_->OkButton()->text(), "OK");
    EXPECT_EQ(dialog_->CancelButton()->text(), "Cancel");
    EXPECT_EQ(dialog_->size(), QSize(300, 234));
    for (int i = 0; i < ShortCutCore::kOptionCount; ++i)
        EXPECT_EQ(dialog_->OptionButton(i)->Toggle(), 1) << i;
}

}  // namespace
}  // namespace kestrava
