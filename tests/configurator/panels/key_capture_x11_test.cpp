// The key capture on a real X display: it holds the keyboard while installed and never after
// its window is gone. Skipped offscreen; the desktop tests run it under Xvfb with openbox.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <memory>

#include "platform/KeyCapture.h"
#include "tests/configurator/panels/PanelsTestSupport.h"
#include "tests/support/KeyboardProbe.h"

namespace kestrava {
namespace {

bool KeyboardFreeForOthers() {
    return !test::KeyboardGrabbedByAnother(nullptr);
}

// A window mapped while the window manager is still starting can stay unmapped on a loaded
// machine; it is shown again until it is on the screen.
bool ShowUntilExposed(QWidget& window) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        window.show();
        if (QTest::qWaitForWindowExposed(&window, 10000)) return true;
        window.hide();
    }
    return false;
}

class KeyCaptureOnX11 : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::EnsurePanelsApplication();
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
        window_ = new QWidget;
        window_->resize(200, 100);
        ASSERT_TRUE(ShowUntilExposed(*window_));
        capture_ = new KeyCapture(window_);
    }
    void TearDown() override { delete window_; }

    bool Grabbed() {
        return QTest::qWaitFor([&] { return capture_->Exclusive() && !KeyboardFreeForOthers(); }, 10000);
    }
    bool Free() {
        return QTest::qWaitFor([&] { return KeyboardFreeForOthers(); }, 10000);
    }

    QPointer<QWidget> window_;
    QPointer<KeyCapture> capture_;
};

TEST_F(KeyCaptureOnX11, HoldsTheKeyboardOnlyWhileInstalled) {
    EXPECT_TRUE(KeyCapture::ExclusivePossible());
    ASSERT_TRUE(Free());
    capture_->Install();
    EXPECT_TRUE(Grabbed());
    capture_->Remove();
    EXPECT_TRUE(Free());
    capture_->Remove();
    EXPECT_TRUE(Free());
}

TEST_F(KeyCaptureOnX11, AWindowGoneWithoutRemovalLeavesNoGrab) {
    capture_->Install();
    ASSERT_TRUE(Grabbed());
    delete window_;
    EXPECT_TRUE(capture_.isNull());
    EXPECT_TRUE(Free());
}

TEST_F(KeyCaptureOnX11, AHiddenWindowGivesTheKeyboardBackAndTakesItWhenShownAgain) {
    capture_->Install();
    ASSERT_TRUE(Grabbed());
    window_->hide();
    EXPECT_TRUE(Free());
    window_->show();
    EXPECT_TRUE(Grabbed());
}

TEST_F(KeyCaptureOnX11, AWindowNotYetShownIsGrabbedOnceItIs) {
    auto* later = new QWidget(window_, Qt::Window);
    auto* capture = new KeyCapture(later);
    EXPECT_FALSE(capture->Install());
    later->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return capture->Exclusive() && !KeyboardFreeForOthers(); }, 10000));
}

}  // namespace
}  // namespace kestrava
