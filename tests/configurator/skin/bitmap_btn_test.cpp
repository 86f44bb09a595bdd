/*
 * Drives a CBitmapBtn with synthetic Qt events, then reads back its state, its signals or pixels
 * grabbed from it. The fixture gives each of the four state pictures its own solid colour, so one
 * sampled pixel tells which picture was painted. Events go through sendEvent, which returns after
 * the widget has handled them, so an expectation can follow its event directly. Whether the left
 * button is held is class-wide state, so a test that presses also releases before it ends.
 */
#include "configurator/skin/CBitmapBtn.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QEnterEvent>
#include <QMouseEvent>
#include <QSignalSpy>

#include "configurator/skin/SkinPicture.h"
#include "tests/configurator/skin/SkinTestSupport.h"

namespace kestrava {
namespace {

using Picture = CBitmapBtn::Picture;

QPixmap Solid(QRgb colour) {
    return QPixmap::fromImage(test::FilledImage(80, 24, colour));
}

// For Qt, button is the one that changed and buttons are those still held after the event. A
// release therefore passes NoButton as buttons, and a move passes NoButton as button.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)), button, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void Enter(QWidget* widget) {
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(widget->mapToGlobal(QPoint(5, 5))));
    QCoreApplication::sendEvent(widget, &event);
}

class BitmapBtnTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::EnsureApplication();
        owner_.resize(200, 100);
        button_ = new CBitmapBtn(&owner_);
        button_->setGeometry(10, 10, 80, 24);
        // The order is normal, over, down, disabled: the tests read 0x11 at rest, 0x22 when
        // hovered, 0x33 when checked and 0x44 when disabled.
        button_->SetStateImages(Solid(0xFF111111), Solid(0xFF222222), Solid(0xFF333333), Solid(0xFF444444));
        owner_.show();
    }
    void Press() { SendMouse(button_, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton); }
    // The event goes straight to button_ even when the point lies outside it, as Qt does for the
    // widget that took the press.
    void Release(QPoint at = {5, 5}) {
        SendMouse(button_, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    void DragTo(QPoint at) { SendMouse(button_, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
    QRgb Shown(QPoint at = {40, 2}) { return button_->grab().toImage().pixel(at); }

    // Declared before owner_, so it is constructed first and destroyed after the widgets.
    test::ApplicationGuard guard_;
    QWidget owner_;
    // Owned by owner_ as its Qt parent; the fixture doesn't delete it.
    CBitmapBtn* button_ = nullptr;
};

struct PictureCase {
    int toggle, enabled, checked, down, hover;
    Picture expected;
};

TEST_F(BitmapBtnTest, ChoosesThePictureFromItsState) {
    // Columns are toggle, enabled, checked, down, hover. A plain button lets disabled win over
    // checked, and checked or down win over hover. A toggle button ignores down and hover and
    // shows Down whenever it is checked, even if disabled: {1, 0, 1, 0, 0} gives Down where {0, 0,
    // 1, 0, 0} gives Disabled.
    const PictureCase cases[] = {
        {0, 1, 0, 0, 0, Picture::Normal},   {0, 1, 0, 0, 1, Picture::Over},
        {0, 1, 0, 1, 1, Picture::Down},     {0, 1, 1, 0, 0, Picture::Down},
        {0, 1, 1, 0, 1, Picture::Down},     {0, 0, 1, 0, 0, Picture::Disabled},
        {1, 1, 0, 0, 1, Picture::Normal},   {1, 1, 0, 1, 0, Picture::Normal},
        {1, 1, 1, 0, 0, Picture::Down},     {1, 0, 1, 0, 0, Picture::Down},
        {1, 0, 0, 0, 0, Picture::Disabled},
    };
    for (const PictureCase& c : cases) {
        // A fresh button for each row, so that no checked or hover state carries over to the next.
        CBitmapBtn button(&owner_);
        button.SetToggle(c.toggle);
        button.SetChecked(c.checked);
        if (c.hover) Enter(&button);
        button.setDown(c.down != 0);
        button.setEnabled(c.enabled != 0);
        EXPECT_EQ(button.ChosenPicture(), c.expected)
            << c.toggle << c.enabled << c.checked << c.down << c.hover;
    }
}

TEST_F(BitmapBtnTest, PaintsTheChosenPicture) {
    EXPECT_EQ(Shown(), 0xFF111111u);
    button_->SetChecked(1);
    EXPECT_EQ(Shown(), 0xFF333333u);
    // The button is still checked here, so this also shows that disabled outranks checked when it
    // paints.
    button_->setEnabled(false);
    EXPECT_EQ(Shown(), 0xFF444444u);
}

TEST_F(BitmapBtnTest, ChoosesTheCaptionColour) {
    button_->SetNormalTextColor(0x000000AA);
    button_->SetHoverTextColor(0x000000BB);
    button_->SetPressedTextColor(0x000000CC);
    button_->SetDisabledTextColor(0x000000DD);
    EXPECT_EQ(button_->CaptionColorRef(), 0xAAu);
    button_->SetChecked(1);
    EXPECT_EQ(button_->CaptionColorRef(), 0xCCu);
    // Caption colour and picture follow different rules: on a checked button hover changes the
    // caption from 0xCC to 0xBB while the picture stays Down.
    Enter(button_);
    EXPECT_EQ(button_->ChosenPicture(), Picture::Down);  // checked stays Down when hovered
    EXPECT_EQ(button_->CaptionColorRef(), 0xBBu);
    Press();
    EXPECT_EQ(button_->CaptionColorRef(), 0xCCu);  // hovered with the left button held
    Release();
    button_->setEnabled(false);
    // Ends the hover begun by Enter, so the disabled colour is read with no hover in play.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button_, &leave);
    EXPECT_EQ(button_->CaptionColorRef(), 0xDDu);
}

// Relative luminance of a colour reference, as the eye weighs red, green and blue.
double Luminance(uint32_t colorRef) {
    const QColor c = ColorFromRef(colorRef);
    // The power 2.2 approximates the sRGB curve. The weights in the sum add up to 1, so black
    // gives 0 and white gives 1.
    auto linear = [](int v) { return std::pow(v / 255.0, 2.2); };
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

TEST_F(BitmapBtnTest, DefaultColoursAreTheThemes) {
    EXPECT_EQ(button_->CaptionColorRef(), kThemeColorRef);
    const uint32_t normal = button_->CaptionColorRef();
    button_->SetChecked(1);
    EXPECT_EQ(button_->CaptionColorRef(), 0x00FDFDFDu);
    button_->SetChecked(0);
    button_->setEnabled(false);
    EXPECT_LT(Luminance(button_->CaptionColorRef()), Luminance(normal))
        << "a disabled caption is darker than an enabled one";
}

TEST_F(BitmapBtnTest, ClickNeedsTheReleaseOverTheButton) {
    QSignalSpy clicks(button_, &QAbstractButton::clicked);
    QSignalSpy releases(button_, &CBitmapBtn::LeftButtonReleased);
    Press();
    EXPECT_TRUE(CBitmapBtn::LeftButtonHeld());
    Release();
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(releases.count(), 1);
    EXPECT_FALSE(CBitmapBtn::LeftButtonHeld());

    Press();
    // The button is 80 x 24, so (150, 60) is outside it. LeftButtonReleased still fires and its
    // count goes to 2, while clicked stays at 1.
    DragTo({150, 60});
    Release({150, 60});
    EXPECT_EQ(clicks.count(), 1);  // dragged off: no click
    EXPECT_EQ(releases.count(), 2);
}

TEST_F(BitmapBtnTest, ToggleFlipsOnEveryRelease) {
    button_->SetToggle(1);
    QSignalSpy clicks(button_, &QAbstractButton::clicked);
    Press();
    Release();
    EXPECT_EQ(button_->Checked(), 1);
    Press();
    Release();
    EXPECT_EQ(button_->Checked(), 0);
    EXPECT_EQ(clicks.count(), 2);

    // Unlike a plain button, a toggle button counts a release outside itself: the state goes 0, 1,
    // 0 and then 1 again, with a third click.
    Press();
    DragTo({150, 60});
    Release({150, 60});
    EXPECT_EQ(button_->Checked(), 1);  // the button holds the mouse from the press
    EXPECT_EQ(clicks.count(), 3);
    EXPECT_EQ(button_->ChosenPicture(), Picture::Down);
}

TEST_F(BitmapBtnTest, HoverFollowsTheMouse) {
    QSignalSpy moves(button_, &CBitmapBtn::MouseMoved);
    SendMouse(button_, QEvent::MouseMove, {5, 5}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(button_->Hover(), 1);
    EXPECT_EQ(Shown(), 0xFF222222u);
    ASSERT_EQ(moves.count(), 1);
    // The second signal argument is the position in global coordinates, not local ones.
    EXPECT_EQ(moves.at(0).at(1).toPoint(), button_->mapToGlobal(QPoint(5, 5)));
    // x = 100 is past the 80-pixel width, so hover ends, yet the move is still reported and the
    // count becomes 2.
    SendMouse(button_, QEvent::MouseMove, {100, 5}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(button_->Hover(), 0);
    EXPECT_EQ(moves.count(), 2);
}

TEST_F(BitmapBtnTest, AMoveWithTheButtonHeldElsewhereIsNotReported) {
    CBitmapBtn other(&owner_);
    other.setGeometry(100, 10, 80, 24);
    QSignalSpy moves(button_, &CBitmapBtn::MouseMoved);
    // The press lands on the other button, but the held state is shared, so button_ neither takes
    // hover nor reports the move that follows.
    SendMouse(&other, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    Enter(button_);
    DragTo({5, 5});
    EXPECT_EQ(button_->Hover(), 0);
    EXPECT_EQ(moves.count(), 0);
    // Clears the shared held state, which would otherwise outlive this test.
    SendMouse(&other, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
}

TEST_F(BitmapBtnTest, TooltipKeepsTheLastNonEmptyText) {
    button_->SetTooltipText("first");
    button_->SetTooltipText("second");
    EXPECT_EQ(button_->toolTip(), "second");
    button_->SetTooltipText("");
    EXPECT_EQ(button_->toolTip(), "second");
}

// Columns in which the caption colour shows.
std::pair<int, int> InkColumns(const QImage& image, QRgb ink) {
    // Counts exact matches only, so smoothed glyph edges are left out. With no match the result is
    // {width, -1}, which is why the caller first asserts that second is at least 0.
    int first = image.width(), last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == ink) first = std::min(first, x), last = std::max(last, x);
    return {first, last};
}

TEST_F(BitmapBtnTest, AlignsTheCaption) {
    // All four pictures are black, so white pixels can come only from the caption, whatever state
    // is painted.
    button_->SetStateImages(Solid(0xFF000000), Solid(0xFF000000), Solid(0xFF000000), Solid(0xFF000000));
    button_->SetNormalTextColor(0x00FFFFFF);
    button_->SetCaption("Ab");
    const auto centred = InkColumns(button_->grab().toImage(), 0xFFFFFFFF);
    button_->SetAlignment(1);
    const auto left = InkColumns(button_->grab().toImage(), 0xFFFFFFFF);
    button_->SetAlignment(5);
    const auto right = InkColumns(button_->grab().toImage(), 0xFFFFFFFF);
    ASSERT_GE(centred.second, 0);
    EXPECT_LT(left.first, 5);
    // The last column is 79, so ink beyond 74 lies within five pixels of the right edge. Alignment
    // 1 is left; 5 and, further down, 2 are right.
    EXPECT_GT(right.second, 74);
    EXPECT_GT(centred.first, left.first + 10);
    EXPECT_LT(centred.second, right.second - 10);
    button_->SetTextIndent(20);
    button_->SetAlignment(1);
    EXPECT_GE(InkColumns(button_->grab().toImage(), 0xFFFFFFFF).first, 20);
    button_->SetAlignment(2);  // the indent keeps a right-aligned caption off the right edge
    EXPECT_LT(InkColumns(button_->grab().toImage(), 0xFFFFFFFF).second, button_->width() - 20);
}

TEST_F(BitmapBtnTest, WordBreakLayoutRaisesLongCaptions) {
    button_->setGeometry(10, 10, 80, 40);
    button_->SetTextFormat(CBitmapBtn::kWordBreak);
    button_->SetTextIndent(3);
    const int textHeight = QFontMetrics(button_->CaptionFont()).height();
    button_->SetCaption("Short");  // 14 * 5 = 70 > 80 - 13: the long layout
    // QRect built from two points includes both corners: columns 8 to 74 are 67 wide, the same 80
    // - 13 the caption is measured against. "Short" counts as 70 and starts a full text height
    // above the middle line, 20. "Ok" counts as 28, fits, and starts only half a text height above
    // it.
    EXPECT_EQ(button_->CaptionRect(), QRect(QPoint(8, 20 - textHeight), QPoint(74, 34)));
    button_->SetCaption("Ok");
    EXPECT_EQ(button_->CaptionRect(), QRect(QPoint(8, 20 - textHeight / 2), QPoint(74, 34)));
    button_->SetTextFormat(CBitmapBtn::kSingleLine);
    // A single line uses the whole height and gives up only the indent: x = 3, width 80 - 3 = 77.
    EXPECT_EQ(button_->CaptionRect(), QRect(3, 0, 77, 40));
}

}  // namespace
}  // namespace kestrava
