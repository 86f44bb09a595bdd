/*
 * Checks the layout, drawing, record lookup and modal choice of CExMenu. The fixture's menu has an
 * item of no height, a normal item, a separator and an item in force, and the expected coordinates
 * all follow from their heights. Geometry and pixels are read after popup(), while choices are
 * made by key events sent into the running menu.
 */
#include "configurator/skin/CExMenu.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "configurator/skin/SkinPicture.h"
#include "tests/configurator/skin/SkinTestSupport.h"

namespace kestrava {
namespace {

const QRgb kTheme = RgbFromColorRef(kThemeColorRef);

class ExMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        menu_ = std::make_unique<CExMenu>(SkinFont("Arial", 14, 400));
        hidden_ = menu_->AppendItem(1, "");
        first_ = menu_->AppendItem(10, "First", nullptr, -1);
        separator_ = menu_->AppendItem(0, "");
        // The last argument, 1, marks the item in force, which IsCurrent reports and which is
        // drawn in the theme colour; the -1 of the item above doesn't.
        inForce_ = menu_->AppendItem(11, "In force", nullptr, 1);
        menu_->SetItemWidth(135);
    }
    QImage Shot() {
        menu_->popup(QPoint(50, 50));
        const QImage shot = menu_->grab().toImage();
        if (qEnvironmentVariableIsSet("KESTRAVA_SAVE_SHOTS")) shot.save("/tmp/exmenu.png");
        return shot;
    }
    // Pixels of colour, or of colour blended over black as smoothed text edges are.
    int CountColour(const QImage& image, const QRect& area, QRgb colour) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                // Smoothing over black scales all channels alike, so the red ratio gives the
                // coverage and the other two must agree with it. For the theme colour (178, 81,
                // 10), a pixel with red 142 gives about 0.8 and needs green near 65 and blue near
                // 8. The limit of 1.0 keeps white from counting as theme, and the floor of 100
                // drops the background and faint edges.
                const double coverage = double(qRed(pixel)) / qRed(colour);
                count += qRed(pixel) > 100 && coverage <= 1.0 &&
                         std::abs(qGreen(pixel) - coverage * qGreen(colour)) < 12 &&
                         std::abs(qBlue(pixel) - coverage * qBlue(colour)) < 12;
            }
        return count;
    }

    test::ApplicationGuard guard_;
    std::unique_ptr<CExMenu> menu_;
    QAction *hidden_ = nullptr, *first_ = nullptr, *separator_ = nullptr, *inForce_ = nullptr;
};

TEST(ExMenu, WithoutAWidthItsItemsStillShow) {
    test::ApplicationGuard guard;
    CExMenu menu(SkinFont("Arial", 14, 400));
    QAction* item = menu.AppendItem(10, "First");
    menu.popup(QPoint(50, 50));
    EXPECT_EQ(menu.actionGeometry(item).width(), CExMenu::kDefaultItemWidth);
    // The frame comes on top of the item width, so the menu is wider than its item.
    EXPECT_GT(menu.sizeHint().width(), CExMenu::kDefaultItemWidth);
    menu.close();
}

TEST_F(ExMenuTest, MeasuresItemsByTheirId) {
    EXPECT_EQ(menu_->MeasureItem(10), QSize(135, 20));
    EXPECT_EQ(menu_->MeasureItem(0), QSize(135, 5));
    EXPECT_EQ(menu_->MeasureItem(1), QSize(135, 0));
}

TEST_F(ExMenuTest, LaysOutItemsInsideTheThreePixelFrame) {
    menu_->popup(QPoint(50, 50));
    EXPECT_TRUE(menu_->actionGeometry(hidden_).isEmpty());
    EXPECT_EQ(menu_->actionGeometry(first_), QRect(3, 3, 135, 20));
    EXPECT_EQ(menu_->actionGeometry(separator_), QRect(3, 23, 135, 5));
    EXPECT_EQ(menu_->actionGeometry(inForce_), QRect(3, 28, 135, 20));
    // Heights add up from the frame: 3 + 20 + 5 + 20 + 3 = 51, and the width is 3 + 135 + 3 = 141.
    // The hidden item adds nothing.
    EXPECT_EQ(menu_->size(), QSize(141, 51));
}

TEST_F(ExMenuTest, DrawsFrameSeparatorAndColours) {
    const QImage shot = Shot();
    EXPECT_EQ(shot.pixel(0, 0), kTheme);
    // The bottom right pixel of the 141 x 51 menu. The outermost pixel of the frame is theme
    // coloured and the two inside it are 0x12 grey.
    EXPECT_EQ(shot.pixel(140, 50), kTheme);
    EXPECT_EQ(shot.pixel(1, 1), qRgb(0x12, 0x12, 0x12));
    EXPECT_EQ(shot.pixel(2, 30), qRgb(0x12, 0x12, 0x12));
    EXPECT_EQ(shot.pixel(60, 25), kTheme);  // separator line at its centre
    EXPECT_EQ(shot.pixel(60, 24), qRgb(0, 0, 0));
    EXPECT_EQ(shot.pixel(130, 5), qRgb(0, 0, 0));                                 // normal item background
    EXPECT_GT(CountColour(shot, QRect(5, 4, 100, 18), qRgb(255, 255, 255)), 10);  // white label
    EXPECT_GT(CountColour(shot, QRect(5, 29, 100, 18), kTheme), 10);              // item in force
    EXPECT_EQ(CountColour(shot, QRect(5, 29, 100, 18), qRgb(255, 255, 255)), 0);
}

TEST_F(ExMenuTest, TheSelectedItemTakesTheThemeBackground) {
    menu_->popup(QPoint(50, 50));
    menu_->setActiveAction(first_);
    const QImage shot = menu_->grab().toImage();
    EXPECT_EQ(shot.pixel(130, 5), kTheme);
    EXPECT_GT(CountColour(shot, QRect(5, 4, 100, 18), qRgb(255, 255, 255)), 10);
}

TEST_F(ExMenuTest, LabelsComeFromTheRecords) {
    EXPECT_EQ(menu_->Label(10), "First");
    EXPECT_EQ(menu_->Label(99), "");
    EXPECT_TRUE(menu_->IsCurrent(11));
    EXPECT_FALSE(menu_->IsCurrent(10));
    CMenuItemList list;
    // Two records share id 5 so that Find has to show which it takes: the first one added.
    list.Append({"one", 5, 0});
    list.Append({"two", 5, 1});
    ASSERT_NE(list.Find(5), nullptr);
    EXPECT_EQ(list.Find(5)->text, "one");
    EXPECT_EQ(list.Find(6), nullptr);
}

TEST_F(ExMenuTest, SubMenusShowTheirArrow) {
    CExMenu sub(SkinFont("Arial", 14, 400));
    sub.AppendItem(20, "Inner");
    sub.SetItemWidth(100);
    QAction* opener = menu_->AppendItem(30, "More", &sub);
    const QImage shot = Shot();
    // Read after Shot(), since the popup lays the items out.
    const QRect row = menu_->actionGeometry(opener);
    // For an item 135 wide this strip covers columns 125 to 132, well to the right of the label,
    // so white here is the arrow.
    EXPECT_GT(CountColour(shot, QRect(row.right() - 12, row.top(), 8, row.height()), qRgb(255, 255, 255)), 5);
}

TEST_F(ExMenuTest, TrackPopupGivesTheChosenId) {
    QSignalSpy chosen(menu_.get(), &CExMenu::ItemChosen);
    // Queued beforehand because TrackPopup blocks until the menu ends; the timer fires inside its
    // event loop. The first Down selects "First", and the second passes over the separator to id
    // 11.
    QTimer::singleShot(0, [this] {
        QTest::keyClick(menu_.get(), Qt::Key_Down);
        QTest::keyClick(menu_.get(), Qt::Key_Down);
        QTest::keyClick(menu_.get(), Qt::Key_Return);
    });
    EXPECT_EQ(menu_->TrackPopup(QPoint(20, 20)), 11u);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toUInt(), 11u);

    QTimer::singleShot(0, [this] { QTest::keyClick(menu_.get(), Qt::Key_Escape); });
    // Leaving with Escape gives 0.
    EXPECT_EQ(menu_->TrackPopup(QPoint(20, 20)), 0u);
}

}  // namespace
}  // namespace kestrava
