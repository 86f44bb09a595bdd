/*
 * Follows in-place editing in CListBoxEx from opening a field to its end. AddItemAndEdit appends
 * an item and EditSelectedItem takes the selected one; both put a QLineEdit over the item. Enter
 * or loss of focus commits and emits EditCommitted, while Escape removes the item. The list sits
 * in a real dialog because Enter and Escape would act on that dialog if the field let them
 * through.
 */
#include "configurator/skin/CListBoxEx.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "tests/configurator/skin/SkinTestSupport.h"

namespace kestrava {
namespace {

class ListBoxExTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&dialog_);
        list_ = new CListBoxEx(&dialog_);
        other_ = new QLineEdit(&dialog_);
        layout->addWidget(list_);
        layout->addWidget(other_);
        dialog_.resize(200, 240);
        // This value comes back as the second argument of EditCommitted and the first of
        // RightButtonPressed.
        list_->SetListValue(77);
        // Only item 3 has data. Its low half, 5, is the number under which the picture test
        // registers a picture.
        for (int i = 0; i < 5; ++i)
            list_->AddString(QStringLiteral("item %1").arg(i), i == 3 ? 0x00020005u : 0u);
        dialog_.show();
        dialog_.activateWindow();
        // Focus changes reach widgets only in an active window, and the commit on leaving the
        // field depends on them. A failed assertion here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog_, 30000));
    }
    QStringList Texts() const {
        QStringList texts;
        for (int i = 0; i < list_->GetCount(); ++i) texts << list_->GetText(i);
        return texts;
    }
    // Ask again after each edit: the field exists only while editing and this gives null
    // otherwise.
    QLineEdit* Field() const { return list_->EditField(); }

    test::ApplicationGuard guard_;
    QDialog dialog_;
    CListBoxEx* list_ = nullptr;
    QLineEdit* other_ = nullptr;
};

TEST_F(ListBoxExTest, NewItemThenEscapeLeavesTheListAsItWas) {
    const QStringList before = Texts();
    QSignalSpy commits(list_, &CListBoxEx::EditCommitted);
    list_->AddItemAndEdit();
    ASSERT_NE(Field(), nullptr);
    EXPECT_EQ(list_->GetCount(), 6);
    // The new item is in the list before anything is typed: the count is 6 and its index is 5.
    // Escape has to take it out again.
    EXPECT_EQ(list_->EditingIndex(), 5);
    QTest::keyClicks(Field(), "abc");
    QTest::keyClick(Field(), Qt::Key_Escape);
    EXPECT_EQ(Texts(), before);
    EXPECT_EQ(Field(), nullptr);
    EXPECT_EQ(list_->EditingIndex(), -1);
    EXPECT_EQ(commits.count(), 0);
    EXPECT_TRUE(dialog_.isVisible());  // Escape went to the field, not to the dialog
}

TEST_F(ListBoxExTest, NewItemCommittedWithEnterIsReported) {
    QSignalSpy commits(list_, &CListBoxEx::EditCommitted);
    list_->AddItemAndEdit();
    QTest::keyClicks(Field(), "Macro one");
    QTest::keyClick(Field(), Qt::Key_Return);
    ASSERT_EQ(list_->GetCount(), 6);
    EXPECT_EQ(list_->GetText(5), "Macro one");
    EXPECT_EQ(list_->GetCurSel(), 5);
    ASSERT_EQ(commits.count(), 1);
    EXPECT_EQ(commits.at(0).at(0).toInt(), 5);
    EXPECT_EQ(commits.at(0).at(1).toInt(), 77);
    EXPECT_TRUE(dialog_.isVisible());
}

TEST_F(ListBoxExTest, EmptyNewItemIsRemovedSilently) {
    QSignalSpy commits(list_, &CListBoxEx::EditCommitted);
    list_->AddItemAndEdit();
    // The keypad's Enter; the other tests send Key_Return.
    QTest::keyClick(Field(), Qt::Key_Enter);
    EXPECT_EQ(list_->GetCount(), 5);
    EXPECT_EQ(commits.count(), 0);
}

TEST_F(ListBoxExTest, OnlyOneEditAtATime) {
    list_->AddItemAndEdit();
    QLineEdit* first = Field();
    list_->AddItemAndEdit();
    list_->EditSelectedItem();
    // Neither call had any effect: the field is the same one and the count is 6, not 7.
    EXPECT_EQ(Field(), first);
    EXPECT_EQ(list_->GetCount(), 6);
}

TEST_F(ListBoxExTest, EditingNeedsASelection) {
    list_->SetCurSel(-1);
    list_->EditSelectedItem();
    EXPECT_EQ(Field(), nullptr);
}

TEST_F(ListBoxExTest, RenamingKeepsIndexAndPicture) {
    QSignalSpy commits(list_, &CListBoxEx::EditCommitted);
    list_->SetCurSel(3);
    list_->EditSelectedItem();
    ASSERT_NE(Field(), nullptr);
    EXPECT_EQ(Field()->text(), "item 3");
    // The field starts 21 pixels into the item, to the right of where its picture is drawn.
    EXPECT_EQ(Field()->geometry().left(), list_->visualItemRect(list_->item(3)).left() + 16 + 5);
    // Selects the old text so that typing replaces it. The new text is digits because an existing
    // item's field accepts nothing else.
    QTest::keyClick(Field(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Field(), "1234");
    QTest::keyClick(Field(), Qt::Key_Return);
    EXPECT_EQ(list_->GetText(3), "1234");
    EXPECT_EQ(list_->GetItemData(3), 0x00020005u);
    EXPECT_EQ(list_->GetCount(), 5);
    ASSERT_EQ(commits.count(), 1);
    EXPECT_EQ(commits.at(0).at(0).toInt(), 3);
}

// Escape does not restore an existing item; it deletes it, just as it drops a new one.
TEST_F(ListBoxExTest, EscapeOnAnExistingItemDeletesIt) {
    list_->SetCurSel(1);
    list_->EditSelectedItem();
    QTest::keyClick(Field(), Qt::Key_Escape);
    EXPECT_EQ(Texts(), QStringList({"item 0", "item 2", "item 3", "item 4"}));
}

TEST_F(ListBoxExTest, FieldsRefuseWhatTheyMayNotHold) {
    list_->AddItemAndEdit();
    // Seventeen letters are typed and the field of a new item keeps fifteen.
    QTest::keyClicks(Field(), "abcdefghijklmnopq");
    EXPECT_EQ(Field()->text(), "abcdefghijklmno");
    // Ends the first edit, since a second one can't start while a field is open.
    QTest::keyClick(Field(), Qt::Key_Escape);

    list_->SetCurSel(0);
    list_->EditSelectedItem();
    QTest::keyClick(Field(), Qt::Key_Backspace);
    // A single Backspace has cleared "item 0". The letters a and b are refused, which leaves 22
    // digits, and the field keeps the first 20.
    QTest::keyClicks(Field(), "12ab34567890123456789012");
    EXPECT_EQ(Field()->text(), "12345678901234567890");
}

TEST_F(ListBoxExTest, LeavingTheFieldCommitsLikeEnter) {
    QSignalSpy commits(list_, &CListBoxEx::EditCommitted);
    list_->AddItemAndEdit();
    QTest::keyClicks(Field(), "kept");
    other_->setFocus();
    EXPECT_EQ(Field(), nullptr);
    EXPECT_EQ(list_->GetText(5), "kept");
    EXPECT_EQ(list_->GetCurSel(), 5);
    EXPECT_EQ(commits.count(), 1);
}

TEST_F(ListBoxExTest, ReportsDeleteKeyAndRightButton) {
    QSignalSpy deletes(list_, &CListBoxEx::DeletePressed);
    QSignalSpy rights(list_, &CListBoxEx::RightButtonPressed);
    list_->setFocus();
    QTest::keyClick(list_, Qt::Key_Delete);
    // An item view gets its mouse events through its viewport, so the press is sent there, not to
    // the list itself.
    QTest::mousePress(list_->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(10, 5));
    EXPECT_EQ(deletes.count(), 1);
    ASSERT_EQ(rights.count(), 1);
    EXPECT_EQ(rights.at(0).at(0).toInt(), 77);
}

TEST_F(ListBoxExTest, ItemsHaveTheItemHeightAndPictures) {
    EXPECT_EQ(list_->visualItemRect(list_->item(1)).height(), 18);
    QImage picture = test::FilledImage(8, 8, qRgb(250, 0, 0));
    // One black pixel in a red picture, to show that black lets the background through.
    picture.setPixel(0, 0, qRgb(0, 0, 0));
    CListBoxEx::RegisterItemPicture(5, picture);
    list_->SetSelectionColor(QColor(0, 0, 200));
    list_->SetBackgroundBrush(QColor(0, 200, 0));
    // Without a selection, item 3 is painted over the background brush, whose green the
    // transparent pixel must show.
    list_->SetCurSel(-1);
    const QRect item3 = list_->visualItemRect(list_->item(3));
    const QImage shot = list_->viewport()->grab().toImage();
    // The picture's corner is 5 right and 2 down from the item's corner; the further 3 and 3 pick
    // a red pixel inside it.
    EXPECT_EQ(shot.pixel(item3.left() + 5 + 3, item3.top() + 2 + 3), qRgb(250, 0, 0));
    EXPECT_EQ(shot.pixel(item3.left() + 5, item3.top() + 2), qRgb(0, 200, 0));  // black is transparent
    list_->SetCurSel(3);
    const QImage selected = list_->viewport()->grab().toImage();
    // Near the right edge, clear of picture and text, so only the selection colour shows.
    EXPECT_EQ(selected.pixel(item3.right() - 2, item3.top() + 1), qRgb(0, 0, 200));
}

}  // namespace
}  // namespace kestrava
