/*
 * Checks SkinnedWindow through real widgets. Most tests load a FixtureSkin, or a damaged or absent
 * one, and then read back size, button geometry, state pictures, outline and painted pixels, while
 * the last two send mouse and key events to a panel inside another window. Buttons are made in the
 * callback given to the load, so checks on them come after it returns.
 */
#include "configurator/skin/SkinnedWindow.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPainter>

#include "configurator/skin/SkinPicture.h"
#include "platform/base/ProgramFolder.h"
#include "tests/configurator/skin/SkinTestSupport.h"

namespace kestrava {
namespace {

using test::FixtureSkin;

class TextWindow : public SkinnedWindow {
  public:
    using SkinnedWindow::SkinnedWindow;
    int paints = 0;

  protected:
    void PaintTexts(QPainter& painter) override {
        ++paints;
        // Covers x 90 to 94 and y 50 to 54 in a colour of its own, so the pixel read at (92, 52)
        // shows it only if the texts are painted after the background.
        painter.fillRect(QRect(90, 50, 5, 5), QColor(1, 2, 3));
    }
};

class SkinnedWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { test::EnsureApplication(); }
};

TEST_F(SkinnedWindowTest, LoadsPicturesPlacesButtonsAndCutsTheOutline) {
    FixtureSkin skin;
    TextWindow window;
    std::vector<CBitmapBtn*> buttons;
    window.LoadWindowSkinFrom(skin.File(), skin.folder, [&] {
        buttons.push_back(window.CreateSkinButton(1));
        buttons.push_back(window.CreateSkinButton(2));
    });
    EXPECT_EQ(window.size(), QSize(100, 60));
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->geometry(), QRect(10, 10, 30, 20));
    EXPECT_EQ(buttons[1]->geometry(), QRect(50, 10, 30, 20));
    EXPECT_EQ(window.ButtonPos(1).text, u"One");
    EXPECT_EQ(window.ButtonPos(2).text, u"20");
    EXPECT_EQ(buttons[0]->StateImage(CBitmapBtn::Picture::Normal).toImage().pixel(0, 0),
              FixtureSkin::kNormal);
    EXPECT_EQ(buttons[0]->StateImage(CBitmapBtn::Picture::Over).toImage().pixel(5, 5), FixtureSkin::kOver);
    EXPECT_EQ(buttons[0]->StateImage(CBitmapBtn::Picture::Down).size(), QSize(30, 20));
    // (29, 19) is the last pixel of a 30 by 20 picture, so this also shows that the picture
    // reaches its far corner.
    EXPECT_EQ(buttons[0]->StateImage(CBitmapBtn::Picture::Disabled).toImage().pixel(29, 19),
              FixtureSkin::kDisabled);

    ASSERT_TRUE(window.Outline().has_value());
    // The exclusive or of two regions is empty exactly when they are equal. The expected shape is
    // the 100 by 60 window without its top-left 10 by 10 corner.
    EXPECT_TRUE((*window.Outline() ^ (QRegion(0, 0, 100, 60) - QRegion(0, 0, 10, 10))).isEmpty());
    EXPECT_TRUE((window.mask() ^ *window.Outline()).isEmpty());

    // Background first, then the window's texts.
    const QImage shot = window.grab().toImage();
    EXPECT_GT(window.paints, 0);
    EXPECT_EQ(shot.pixel(60, 40), FixtureSkin::kNormal);
    EXPECT_EQ(shot.pixel(92, 52), qRgb(1, 2, 3));
}

TEST_F(SkinnedWindowTest, FindsItsSkinInTheProgramFolder) {
    FixtureSkin skin;
    // Must precede the load, which gets only a relative path and finds the skin below this folder.
    SetProgramFolder(skin.dir.path().toStdString());
    SkinnedWindow window;
    window.LoadWindowSkin("Skins/skin_test.ini");
    // The program folder is shared by the whole process, so it is reset before the checks and no
    // later test inherits a temporary directory.
    SetProgramFolder({});
    EXPECT_EQ(window.size(), QSize(100, 60));
    EXPECT_EQ(window.Background().toImage().pixel(0, 0), FixtureSkin::kNormal);
}

TEST_F(SkinnedWindowTest, MainWindowNamesItsDisabledPictureDisable) {
    FixtureSkin skin("Disable");
    SkinnedWindow window;
    CBitmapBtn* button = nullptr;
    // The last argument is the word used for the disabled picture and must match the one the
    // fixture was built with.
    window.LoadWindowSkinFrom(
        skin.File(), skin.folder, [&] { button = window.CreateSkinButton(1); }, "Disable");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->StateImage(CBitmapBtn::Picture::Disabled).toImage().pixel(0, 0),
              FixtureSkin::kDisabled);
}

TEST_F(SkinnedWindowTest, MissingPicturesNeverFailTheWindow) {
    FixtureSkin skin;
    // Replaces the fixture's skin file with one whose background picture does not exist. The
    // button entry still holds a usable rectangle: 1,2,3,4 becomes left 1, top 2, width 3, height
    // 4.
    test::WriteText(skin.File(), "[SCREEN]\nNormal=absent.png\n[BUTTONPOS]\n1=One,1,2,3,4,x\n");
    SkinnedWindow window;
    // A size unlike the skin's 100 by 60, so that a load without a background can be seen to leave
    // it alone.
    window.resize(33, 22);
    CBitmapBtn* button = nullptr;
    window.LoadWindowSkinFrom(skin.File(), skin.folder, [&] { button = window.CreateSkinButton(1); });
    EXPECT_EQ(window.size(), QSize(33, 22));
    EXPECT_TRUE(window.Background().isNull());
    EXPECT_FALSE(window.Outline().has_value());  // no mask: stays rectangular
    EXPECT_TRUE(window.mask().isEmpty());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->geometry(), QRect(1, 2, 3, 4));
    EXPECT_TRUE(button->StateImage(CBitmapBtn::Picture::Normal).isNull());
    EXPECT_EQ(window.grab().toImage().pixel(5, 5), qRgb(0, 0, 0));  // painted, not garbage
}

TEST_F(SkinnedWindowTest, MissingSkinFileGivesEmptyEntries) {
    SkinnedWindow window;
    window.LoadWindowSkinFrom("/nonexistent/skin.ini", "/nonexistent/",
                              [&] { EXPECT_EQ(window.ButtonPos(1), SkinButtonPos{}); });
    EXPECT_FALSE(window.Outline().has_value());
}

// Delivers the event before returning, so callers can check its effect at once. The buttons
// argument is the state after the event: the left button for a press, none for a release.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
    const QPoint global = widget->mapToGlobal(local);
    QMouseEvent event(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

TEST_F(SkinnedWindowTest, APanelDragsItsWindowByTheBackground) {
    FixtureSkin skin;
    QWidget top;
    top.setGeometry(100, 100, 300, 200);
    top.show();
    SkinnedWindow panel(&top, SkinnedWindow::Kind::Panel);
    panel.LoadWindowSkinFrom(skin.File(), skin.folder);
    panel.show();
    EXPECT_EQ(panel.geometry(), QRect(0, 0, 100, 60));
    EXPECT_FALSE(panel.isWindow());

    const QPoint before = top.pos();
    SendMouse(&panel, QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton);
    const QPoint pressGlobal = panel.mapToGlobal(QPoint(50, 50));
    // Built by hand because a move has no button of its own, while SendMouse names the left one.
    // The pointer goes from (50, 50) to (70, 45), a shift of (20, -5), which the top window must
    // take over while the panel stays at (0, 0) inside it.
    QMouseEvent move(QEvent::MouseMove, QPointF(70, 45), QPointF(pressGlobal + QPoint(20, -5)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&panel, &move);
    SendMouse(&panel, QEvent::MouseButtonRelease, QPoint(70, 45), Qt::NoButton);
    EXPECT_EQ(top.pos(), before + QPoint(20, -5));
    EXPECT_EQ(panel.pos(), QPoint(0, 0));
}

TEST_F(SkinnedWindowTest, APanelIgnoresEscape) {
    QWidget top;
    SkinnedWindow panel(&top, SkinnedWindow::Kind::Panel);
    top.show();
    panel.show();
    // Sent straight to the panel, so the result does not depend on which widget has the focus.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&panel, &escape);
    EXPECT_TRUE(panel.isVisible());
}

}  // namespace
}  // namespace kestrava
