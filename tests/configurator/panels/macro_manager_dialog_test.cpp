// The macro manager offscreen: names typed in place, the warnings it asks, recording from
// hooked keys with their times, and edits given up with Escape.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <cstring>
#include <memory>

#include "configurator/panels/CDlgMacroMan.h"
#include "configurator/skin/CExMenu.h"
#include "configurator/skin/CListBoxEx.h"
#include "configurator/skin/WindowMessage.h"
#include "protocol/ProgramMessages.h"
#include "tests/configurator/panels/PanelsTestSupport.h"

namespace kestrava {
namespace {

// Drives a CDlgMacroMan through its own buttons, lists and edit fields, over a library and a
// settings record that the fixture owns. Open fills the library and shows the dialog; a test then
// clicks, types or posts key messages and compares two results, the stored macros (Names,
// library_) and the lines on screen (Lines). Questions the dialog asks go to a callback that logs
// their mode in warnings_ and answers with confirm_. Posted messages and deferred deletions stay
// queued until a test delivers them, so the expectations have to come after that delivery.
class MacroManagerDialog : public ::testing::Test {
  protected:
    // The last captured key is reached through the class rather than through a dialog, so it would
    // outlive one test and leak into the next. The zeroed record names no macro, so a macro counts
    // as in use only where a test writes its name there.
    void SetUp() override {
        testing::EnsurePanelsApplication();
        std::memset(working_.get(), 0, sizeof *working_);
        MacroRecorder::LastCapturedKey() = {};
    }

    // Appends to library_ without clearing it, so a second Open in one test still has the earlier
    // macros, and Open({}) shows what is already there. The dialog works on the fixture's library
    // and record and its callback captures this, so it must be destroyed before the fixture;
    // holding it in a local of the test body ensures that.
    std::unique_ptr<CDlgMacroMan> Open(std::initializer_list<std::u16string_view> names) {
        for (std::u16string_view name : names) AddNamedMacro(library_, name);
        auto dialog =
            std::make_unique<CDlgMacroMan>(library_, *working_, MacroKeyInfo{}, [this](int mode, QWidget*) {
                // The answer is read when the question comes, so a test can change confirm_
                // between two steps of the same dialog.
                warnings_.push_back(mode);
                return confirm_;
            });
        dialog->show();
        return dialog;
    }

    // Adds a macro as a user would: the add button opens a field in the list, and Return commits
    // it. The ASSERT leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    static void TypeName(CDlgMacroMan& dialog, const QString& name) {
        dialog.AddButton()->click();
        // Fetched after the click because the field exists only while a name is being edited.
        QLineEdit* field = dialog.MacroList()->EditField();
        ASSERT_NE(field, nullptr);
        field->setText(name);
        QTest::keyClick(field, Qt::Key_Return);
    }

    // Reads the stored names, which can differ from the lines on screen: after typing " Jumper "
    // the library holds "Jumper" while the list shows the spaces.
    std::vector<std::u16string> Names() const {
        std::vector<std::u16string> names;
        for (std::size_t i = 0; i < library_.Count(); ++i) names.emplace_back(library_.At(i).ItemName);
        return names;
    }

    static QStringList Lines(const CListBoxEx* list) {
        QStringList lines;
        for (int i = 0; i < list->GetCount(); ++i) lines << list->GetText(i);
        return lines;
    }

    MacroLibrary library_;
    std::unique_ptr<SettingsRecord> working_ = std::make_unique<SettingsRecord>();
    std::vector<int> warnings_;
    bool confirm_ = true;
};

// Names are compared without regard to case, so "Jump" collides with "jump". The refused name must
// leave no trace in the library, the list or the selection.
TEST_F(MacroManagerDialog, AddedNamesAreCheckedAgainstTheOthers) {
    auto dialog = Open({u"jump", u"Run"});
    ASSERT_NO_FATAL_FAILURE(TypeName(*dialog, "Jump"));
    EXPECT_EQ(warnings_, std::vector<int>{CDlgMacroMan::kDuplicateWarning});
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"jump", u"Run"}));
    EXPECT_EQ(Lines(dialog->MacroList()), (QStringList{"jump", "Run"}));
    // The macro shown before stays shown.
    EXPECT_EQ(dialog->MacroList()->GetCurSel(), 0);
    EXPECT_EQ(dialog->Editor().SelectedPosition(), 0);

    // The outer spaces are dropped from the stored name. No second warning is expected, since
    // "Jumper" merely begins like "jump". The new macro is selected in both the list and the
    // editor, and starts with a repeat count of 1.
    ASSERT_NO_FATAL_FAILURE(TypeName(*dialog, " Jumper "));
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"jump", u"Run", u"Jumper"}));
    EXPECT_EQ(Lines(dialog->MacroList()), (QStringList{"jump", "Run", " Jumper "}));
    EXPECT_EQ(dialog->MacroList()->GetCurSel(), 2);
    EXPECT_EQ(dialog->Editor().SelectedPosition(), 2);
    EXPECT_EQ(dialog->RepeatField()->text(), "1");
    EXPECT_EQ(library_.At(2).ItemRepeatCount, 1);
}

TEST_F(MacroManagerDialog, DeletionAsksAndRefusesMacrosInUse) {
    // The name goes into profile 3 while the zeroed record has profile 0 as current, so the search
    // for users of a macro has to look beyond the current profile. The zeros already in the record
    // end the copied name.
    std::copy_n(u"Run", 3, working_->Profiles[3].MacroKeyInfo[5].Name);
    auto dialog = Open({u"Run", u"Walk", u"run"});
    const struct {
        int line;
        bool confirm;
        std::vector<int> warnings;
        std::vector<std::u16string> names;
    } steps[] = {
        {0, true, {CDlgMacroMan::kInUseWarning}, {u"Run", u"Walk", u"run"}},
        {1, false, {CDlgMacroMan::kConfirmWarning}, {u"Run", u"Walk", u"run"}},
        {2, true, {CDlgMacroMan::kConfirmWarning}, {u"Run", u"Walk"}},  // differs in case only
        {1, true, {CDlgMacroMan::kConfirmWarning}, {u"Run"}},
    };
    for (const auto& step : steps) {
        warnings_.clear();
        confirm_ = step.confirm;
        dialog->MacroList()->SetCurSel(step.line);
        dialog->DeleteButton()->click();
        EXPECT_EQ(warnings_, step.warnings) << step.line;
        EXPECT_EQ(Names(), step.names) << step.line;
        EXPECT_EQ(dialog->MacroList()->GetCount(), static_cast<int>(step.names.size())) << step.line;
    }
    // The Delete key in the event list asks about the macro, not the event.
    warnings_.clear();
    // Only "Run" is left by now, so the in-use warning proves that the key was taken as a request
    // to delete that macro.
    QTest::keyClick(dialog->EventList(), Qt::Key_Delete);
    EXPECT_EQ(warnings_, std::vector<int>{CDlgMacroMan::kInUseWarning});
}

TEST_F(MacroManagerDialog, RecordsHookedKeysWithTheirOwnTimes) {
    auto dialog = Open({u"Fire"});
    // Switches the recording of delays on; without this click the list holds key lines alone, as
    // in SpaceAfterStopDoesNotRecordAgain.
    dialog->DelayOptionButton()->click();
    dialog->RecordButton()->click();
    ASSERT_TRUE(dialog->Recording());
    for (QWidget* control :
         std::initializer_list<QWidget*>{dialog->OkButton(), dialog->CancelButton(), dialog->CloseButton(),
                                         dialog->AddButton(), dialog->DeleteButton(), dialog->MacroList()})
        EXPECT_FALSE(control->isEnabled());
    // Flag 0x80 marks a release. The second press of A, at 5030, is a repeat of a key already down
    // and must be dropped without moving the reference time: the first delay is 5200 - 5000 = 200
    // ms, not 170. The next ones are 5500 - 5200 = 300 and 5560 - 5500 = 60.
    const struct {
        uint32_t vk, flags;
        uint64_t time;
    } keys[] = {{0x41, 0, 5000}, {0x41, 0, 5030}, {0x41, 0x80, 5200}, {0x42, 0, 5500}, {0x42, 0x80, 5560}};
    // The messages wait in the queue until processEvents, so the delays can come only from the
    // time each message carries.
    for (const auto& k : keys) PostWindowMessage(dialog.get(), kWmHookedKey, k.vk, k.flags, k.time);
    QCoreApplication::processEvents();
    EXPECT_EQ(Lines(dialog->EventList()), (QStringList{"A", "200 ms", "A", "300 ms", "B", "60 ms", "B"}));
    // The selection follows the recording to the newest line, the seventh.
    EXPECT_EQ(dialog->EventList()->GetCurSel(), 6);

    dialog->RecordButton()->click();
    EXPECT_FALSE(dialog->Recording());
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    // Seven lines but four events: a delay is not an event of its own but is stored in the event
    // it follows, so the last event has 0.
    ASSERT_EQ(library_.At(0).ItemEventCount, 4);
    EXPECT_EQ(library_.At(0).ItemEvents[0].Delay, 200);
    EXPECT_EQ(library_.At(0).ItemEvents[3].Delay, 0);

    // Recording again on the record button starts afresh.
    dialog->RecordButton()->click();
    PostWindowMessage(dialog.get(), kWmHookedKey, 0x43, 0, 9000);
    QCoreApplication::processEvents();
    dialog->RecordButton()->click();
    // One press without a release is a complete recording here, and nothing of the earlier A and B
    // remains.
    EXPECT_EQ(Lines(dialog->EventList()), QStringList{"C"});
    EXPECT_EQ(library_.At(0).ItemEventCount, 1);
}

TEST_F(MacroManagerDialog, KeyEventsKeepTheirTimesThroughTheCapture) {
    auto dialog = Open({u"Fire"});
    dialog->DelayOptionButton()->click();
    dialog->RecordButton()->click();
    // X11 keycodes, which count hardware keys and say nothing of the layout.
    constexpr int kXA = 38, kXKeypadEnter = 104;
    const struct {
        int keycode;
        QEvent::Type type;
        quint64 time;
    } keys[] = {{kXA, QEvent::KeyPress, 70000},
                {kXA, QEvent::KeyRelease, 70250},
                {kXKeypadEnter, QEvent::KeyPress, 70400},
                {kXKeypadEnter, QEvent::KeyRelease, 70410}};
    // All arrive before the dialog handles any: the handling time must not matter.
    for (const auto& k : keys) {
        // The Qt key and the native virtual key are both 0, so the key can be told only from the
        // native scan code, which carries the X keycode.
        QKeyEvent event(k.type, 0, Qt::NoModifier, static_cast<quint32>(k.keycode), 0, 0);
        event.setTimestamp(k.time);
        QApplication::sendEvent(dialog.get(), &event);
    }
    // Delivers the queued keys before the next click stops the recording. The delays are
    // differences of the event timestamps: 70250 - 70000 = 250, 70400 - 70250 = 150 and 70410 -
    // 70400 = 10.
    QCoreApplication::processEvents();
    dialog->RecordButton()->click();
    EXPECT_EQ(Lines(dialog->EventList()),
              (QStringList{"A", "250 ms", "A", "150 ms", "Num Enter", "10 ms", "Num Enter"}));
}

TEST_F(MacroManagerDialog, DelayEditsAreClampedAndEscapeKeepsTheDelay) {
    auto dialog = Open({u"Fire"});
    // The events are written behind the dialog's back, after it has loaded the macro, so the list
    // knows nothing of them until the macro is selected anew.
    library_.At(0).ItemEventCount = 2;
    library_.At(0).ItemEvents[0] = {0x04, 1, 40};
    library_.At(0).ItemEvents[1] = {0x04, 2, 0};
    dialog->MacroList()->SetCurSel(-1);
    dialog->MacroList()->SetCurSel(0);  // loads the events just stored
    ASSERT_EQ(Lines(dialog->EventList()), (QStringList{"A", "40 ms", "A"}));

    dialog->EventList()->SetCurSel(1);
    dialog->RunEventListCommand(kEditDelay);
    ASSERT_NE(dialog->EventList()->EditField(), nullptr);
    QTest::keyClick(dialog->EventList()->EditField(), Qt::Key_Escape);
    // A widget given up with deleteLater goes when its deferred deletion is delivered, which
    // processEvents does not do at this level. Sending it here makes sure the old field is gone
    // before the next edit starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Lines(dialog->EventList()), (QStringList{"A", "40 ms", "A"}));

    dialog->EventList()->SetCurSel(1);
    dialog->RunEventListCommand(kEditDelay);
    // 70000 exceeds what the delay can hold and is clamped to 65535, the largest 16-bit value, in
    // both the list and the library.
    dialog->EventList()->EditField()->setText("70000");
    QTest::keyClick(dialog->EventList()->EditField(), Qt::Key_Return);
    EXPECT_EQ(Lines(dialog->EventList()), (QStringList{"A", "65535 ms", "A"}));
    EXPECT_EQ(library_.At(0).ItemEvents[0].Delay, 65535);

    // The stored count follows the text at once, limited to 255, while the text itself is put
    // right when Return is pressed.
    dialog->RepeatField()->setText("300");
    EXPECT_EQ(library_.At(0).ItemRepeatCount, 255);
    QTest::keyClick(dialog->RepeatField(), Qt::Key_Return);
    EXPECT_EQ(dialog->RepeatField()->text(), "255");
}

// Select all, BackSpace, 5: the field may be empty on the way, and is set right when it is left.
TEST_F(MacroManagerDialog, RepeatFieldCanBeClearedWhileTyping) {
    auto dialog = Open({u"Fire"});
    QLineEdit* field = dialog->RepeatField();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "");
    // Had the empty field been refilled with "1" at once, the typed 5 would have landed beside it
    // and made a two-digit number.
    QTest::keyClicks(field, "5");
    EXPECT_EQ(field->text(), "5");
    EXPECT_EQ(library_.At(0).ItemRepeatCount, 5);

    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "");
    // Leaving the field empty falls back to 1, the same count a new macro starts with.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "1");
    EXPECT_EQ(library_.At(0).ItemRepeatCount, 1);
}

// Escape leaves a field; it closes the manager only when nothing would be lost, or when the user
// agrees to lose it.
TEST_F(MacroManagerDialog, EscapeLeavesFieldsAndAsksBeforeDroppingChanges) {
    auto dialog = Open({u"Fire"});
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(warnings_.empty()) << "nothing changed: nothing to ask";
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), CDlgMacroMan::kCancel);

    // Adds no name, but Fire is still in the library from the first Open, hence the count of 1
    // below.
    dialog = Open({});
    dialog->AddButton()->click();
    QTest::keyClicks(dialog->MacroList()->EditField(), "Jump");
    QTest::keyClick(dialog->MacroList()->EditField(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog->isVisible()) << "Escape in the name field gives up the name only";
    EXPECT_EQ(library_.Count(), 1u);

    // The committed macro is a change that could be lost, so from here on Escape on the dialog has
    // something to ask about.
    ASSERT_NO_FATAL_FAILURE(TypeName(*dialog, "Jump"));
    dialog->RepeatField()->setFocus();
    QTest::keyClick(dialog->RepeatField(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible()) << "Escape in the repeat field leaves the field";
    EXPECT_NE(dialog->focusWidget(), dialog->RepeatField());
    EXPECT_TRUE(warnings_.empty());

    confirm_ = false;
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(warnings_, std::vector<int>{CDlgMacroMan::kDiscardWarning});
    EXPECT_TRUE(dialog->isVisible()) << "the user kept the changes";
    confirm_ = true;
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), CDlgMacroMan::kCancel);
}

// The record button is clicked to stop: a Space typed next must not start a fresh recording,
// which would clear the macro.
TEST_F(MacroManagerDialog, SpaceAfterStopDoesNotRecordAgain) {
    auto dialog = Open({u"Fire"});
    // A simulated mouse click rather than click(), because it can move the focus as a user's click
    // does, and where the focus ends up decides who gets the Space.
    QTest::mouseClick(dialog->RecordButton(), Qt::LeftButton);
    ASSERT_TRUE(dialog->Recording());
    PostWindowMessage(dialog.get(), kWmHookedKey, 0x41, 0, 100);
    PostWindowMessage(dialog.get(), kWmHookedKey, 0x41, 0x80, 200);
    QCoreApplication::processEvents();
    QTest::mouseClick(dialog->RecordButton(), Qt::LeftButton);
    ASSERT_FALSE(dialog->Recording());
    ASSERT_NE(dialog->focusWidget(), nullptr);
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(dialog->Recording());
    // No delay line appears although the keys are 100 ms apart, since the delay option was not
    // switched on.
    EXPECT_EQ(Lines(dialog->EventList()), (QStringList{"A", "A"}));
    EXPECT_EQ(library_.At(0).ItemEventCount, 2);
}

// The fiftieth recorded event ends the recording in the dialog too: keys are let go and the
// buttons come back.
TEST_F(MacroManagerDialog, FiftiethEventEndsTheRecording) {
    auto dialog = Open({u"Fire"});
    dialog->RecordButton()->click();
    // 26 different keys give 52 messages. The fiftieth is the release of the 25th key, so the
    // press and release of the last one arrive after the recording has ended and must be ignored.
    // The record button is not clicked again: the dialog has to notice the end by itself.
    for (uint32_t i = 0; i < 26; ++i) {
        PostWindowMessage(dialog.get(), kWmHookedKey, 0x41 + i, 0, 100 * i);
        PostWindowMessage(dialog.get(), kWmHookedKey, 0x41 + i, 0x80, 100 * i + 50);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(library_.At(0).ItemEventCount, 50);
    EXPECT_FALSE(dialog->KeysCaptured());
    EXPECT_EQ(dialog->RecordButton()->Checked(), 0);
    EXPECT_EQ(dialog->RecordButton()->text(), "Record");
    for (QWidget* control :
         std::initializer_list<QWidget*>{dialog->OkButton(), dialog->CancelButton(), dialog->CloseButton(),
                                         dialog->AddButton(), dialog->DeleteButton(), dialog->MacroList()})
        EXPECT_TRUE(control->isEnabled());
}

TEST_F(MacroManagerDialog, AddButtonStopsAtNinetyNineMacros) {
    // 98 macros are in place before the dialog opens, so "Last" becomes the 99th and is still
    // accepted; the next click on the add button must not open a field.
    for (int i = 0; i < 98; ++i) AddNamedMacro(library_, QString("Macro %1").arg(i).toStdU16String());
    auto dialog = Open({});
    ASSERT_NO_FATAL_FAILURE(TypeName(*dialog, "Last"));
    EXPECT_EQ(library_.Count(), 99u);
    dialog->AddButton()->click();
    EXPECT_EQ(dialog->MacroList()->EditField(), nullptr);
    EXPECT_EQ(dialog->MacroList()->GetCount(), 99);
}

// Typed text in the in-place fields shows against the list's background: the pixels the text
// changes stand out from it.
TEST_F(MacroManagerDialog, TypedNamesAndDelaysAreReadable) {
    auto dialog = Open({u"Fire"});
    library_.At(0).ItemEventCount = 2;
    library_.At(0).ItemEvents[0] = {0x04, 1, 40};
    library_.At(0).ItemEvents[1] = {0x04, 2, 0};
    dialog->MacroList()->SetCurSel(-1);
    dialog->MacroList()->SetCurSel(0);
    // Counts the pixels that the text alone makes visible: they differ from a grab of the empty
    // field and their lightness is more than 100, on a scale to 255, away from the background.
    // Text in nearly the background colour would change pixels too but fail the second test.
    const auto visiblePixels = [](QLineEdit* field, const QString& text) {
        field->setText(QString());
        const QImage empty = field->grab().toImage();
        field->setText(text);
        // Puts the cursor back where it stood in the empty grab, so that it is not counted as
        // text.
        field->setCursorPosition(0);
        const QImage typed = field->grab().toImage();
        field->setCursorPosition(static_cast<int>(text.size()));
        const QColor base = field->palette().color(QPalette::Base);
        int count = 0;
        for (int y = 0; y < typed.height(); ++y)
            for (int x = 0; x < typed.width(); ++x) {
                const QColor p = typed.pixelColor(x, y);
                count += p != empty.pixelColor(x, y) && std::abs(p.lightness() - base.lightness()) > 100;
            }
        return count;
    };
    dialog->AddButton()->click();
    ASSERT_NE(dialog->MacroList()->EditField(), nullptr);
    EXPECT_GT(visiblePixels(dialog->MacroList()->EditField(), "Jump"), 40) << "the new macro's name";
    QTest::keyClick(dialog->MacroList()->EditField(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    dialog->EventList()->SetCurSel(1);
    dialog->RunEventListCommand(kEditDelay);
    ASSERT_NE(dialog->EventList()->EditField(), nullptr);
    EXPECT_GT(visiblePixels(dialog->EventList()->EditField(), "250"), 40) << "a delay";
}

// Ids are appended in menu order to whatever the list already holds, so callers pass an empty one.
QStringList Labels(const QMenu* menu, QList<quint32>* ids = nullptr) {
    QStringList labels;
    for (const QAction* action : menu->actions()) {
        labels << action->text();
        if (ids) *ids << action->data().toUInt();
    }
    return labels;
}

TEST_F(MacroManagerDialog, EventListMenuOffersTheCommandsAndPointerButtons) {
    auto dialog = Open({u"Fire"});
    const std::unique_ptr<CExMenu> menu = dialog->CreateEventListMenu();
    QList<quint32> ids;
    EXPECT_EQ(Labels(menu.get(), &ids), (QStringList{"Record before", "Record after", "Insert delay",
                                                     "Mouse button", "Edit delay", "Delete"}));
    // The sub-menu entry has an id of its own, 1010, which is why the ids do not rise steadily.
    EXPECT_EQ(ids, (QList<quint32>{1001, 1002, 1003, 1010, 1004, 1005}));
    const QMenu* pointer = menu->actions().at(3)->menu();
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(Labels(pointer),
              (QStringList{"Left button", "Right button", "Middle button", "Button 4", "Button 5", ""}));
    // The sixth, unlabelled entry is present in the menu but hidden from the user.
    EXPECT_FALSE(pointer->actions().last()->isVisible());
    for (int b = 0; b < 5; ++b) {
        QList<quint32> buttonIds;
        ASSERT_NE(pointer->actions().at(b)->menu(), nullptr);
        EXPECT_EQ(Labels(pointer->actions().at(b)->menu(), &buttonIds),
                  (QStringList{"Press", "Release", "Click"}));
        // Three ids in a row belong to one button, so Button 4, at b = 3, has 1029, 1030 and 1031.
        const quint32 first = static_cast<quint32>(1020 + 3 * b);
        EXPECT_EQ(buttonIds, (QList<quint32>{first, first + 1, first + 2}));
    }
}

TEST_F(MacroManagerDialog, PointerButtonGoesBeforeTheSelectedEvent) {
    auto dialog = Open({u"Fire"});
    library_.At(0).ItemEventCount = 2;
    library_.At(0).ItemEvents[0] = {0x04, 1, 0};
    library_.At(0).ItemEvents[1] = {0x04, 2, 0};
    dialog->MacroList()->SetCurSel(-1);
    dialog->MacroList()->SetCurSel(0);
    dialog->EventList()->SetCurSel(1);
    dialog->RunEventListCommand(1021);  // left button, release
    EXPECT_EQ(Lines(dialog->EventList()), (QStringList{"A", "L-Button Up", "A"}));
    EXPECT_EQ(library_.At(0).ItemEventCount, 3);
}

}  // namespace
}  // namespace kestrava
