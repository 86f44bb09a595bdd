#include <QShowEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

#include "ShellTestSupport.h"
#include "configurator/shell/CDlgWaitting.h"
#include "configurator/shell/CDlgWarning.h"
#include "configurator/skin/SkinPicture.h"
#include "configurator/skin/WindowMessage.h"
#include "platform/Messenger.h"
#include "platform/text/StringTable.h"
#include "protocol/ProgramMessages.h"

namespace kestrava {
namespace {

// Collects the window messages posted to it.
class MessageSink : public QWidget {
  public:
    std::vector<std::tuple<uint32_t, uint64_t, int64_t>> received;

  protected:
    bool event(QEvent* e) override {
        if (e->type() == WindowMessageEvent::EventType()) {
            auto* m = static_cast<WindowMessageEvent*>(e);
            received.emplace_back(m->message, m->wParam, m->lParam);
            return true;
        }
        return QWidget::event(e);
    }
};

class DialogsTest : public ::testing::Test {
  protected:
    testing::ShellEnvironment env_;
};

TEST_F(DialogsTest, WarningTextsByMode) {
    StringTable table = StringTable::Parse(
        "700\tT0\n701\tM0\n702\tYes\n703\tNo\n704\tBound\n705\tDuplicate\n"
        "1000\tT1\n1001\tM1\n1002\tOK1\n1003\tCancel1\n1004\tx\n");
    const struct {
        int mode;
        const char* title;
        const char* message;
        const char* confirm;
        const char* cancel;
    } cases[] = {
        {0, "T0", "M0", "Yes", "No"},
        {1, "T1", "M1", "OK1", "Cancel1"},
        {2, "T1", "M1", "OK1", "Cancel1"},
        {3, "T1", "Bound", "OK1", "Cancel1"},
        {4, "T1", "Duplicate", "OK1", "Cancel1"},
        {9, "", "", "", ""},
    };
    for (const auto& c : cases) {
        CDlgWarning dialog(c.mode, table);
        EXPECT_EQ(dialog.Title(), QString::fromUtf8(c.title)) << c.mode;
        EXPECT_EQ(dialog.MessageText(), QString::fromUtf8(c.message)) << c.mode;
        EXPECT_EQ(dialog.ConfirmButton()->text(), QString::fromUtf8(c.confirm)) << c.mode;
        EXPECT_EQ(dialog.CancelButton()->text(), QString::fromUtf8(c.cancel)) << c.mode;
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.title)) << "its own window title, mode " << c.mode;
    }
}

TEST_F(DialogsTest, WarningResultByButton) {
    const struct {
        int button;  // 1 confirm, 2 cancel, 3 close
        int result;
    } cases[] = {{1, QDialog::Accepted}, {2, QDialog::Rejected}, {3, QDialog::Rejected}};
    for (const auto& c : cases) {
        CDlgWarning dialog(0);
        CBitmapBtn* button = c.button == 1   ? dialog.ConfirmButton()
                             : c.button == 2 ? dialog.CancelButton()
                                             : dialog.CloseButton();
        QTimer::singleShot(0, button, [button] { button->click(); });
        EXPECT_EQ(dialog.exec(), c.result) << c.button;
    }
}

// Counts the paints of a widget; onPaint runs before the widget paints. swallow: the widget
// never gets to paint, as under a window manager that never exposes it.
class PaintWatch : public QObject {
  public:
    int paints = 0;
    bool swallow = false;
    std::function<void()> onPaint;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::Paint) return false;
        if (swallow) return true;
        ++paints;
        if (onPaint) onPaint();
        return false;
    }
};

// The request goes as soon as the dialog has been painted, once, with the run's mode; keys
// never end the dialog.
TEST_F(DialogsTest, WaitingDialogPostsOnceWhenPaintedWithItsMode) {
    MessageSink parent;
    CDlgWaitting dialog(&parent);
    PaintWatch watch;
    dialog.installEventFilter(&watch);
    dialog.SetApplyMode(1);
    int paintsBeforeThePost = -1;
    int ticksAfterThePost = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (parent.received.empty()) return;
        if (paintsBeforeThePost < 0) paintsBeforeThePost = watch.paints;
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QTest::keyClick(&dialog, Qt::Key_Return);
        dialog.update();  // repaints after the request ask for nothing more
        if (++ticksAfterThePost == 10) dialog.accept();
    });
    tick.start(20);
    dialog.exec();

    ASSERT_EQ(parent.received.size(), 1u) << "posted exactly once per showing";
    EXPECT_EQ(parent.received[0], std::make_tuple(kWmApplyAllSetting, uint64_t{1}, int64_t{2}));
    EXPECT_GE(paintsBeforeThePost, 1) << "the user saw the dialog before the apply began";
    EXPECT_EQ(ticksAfterThePost, 10) << "Escape and Enter did not end it";
    EXPECT_EQ(dialog.Message(), QStringLiteral("Please wait..."));
}

// A window manager that never lets it be painted does not hold the apply back.
TEST_F(DialogsTest, WaitingDialogThatIsNeverPaintedStillPosts) {
    MessageSink parent;
    CDlgWaitting dialog(&parent);
    PaintWatch watch;
    watch.swallow = true;
    dialog.installEventFilter(&watch);
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!parent.received.empty()) dialog.accept();
    });
    tick.start(20);
    QTimer::singleShot(10000, &dialog, [&] { dialog.reject(); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted) << "the request came without a paint";
    EXPECT_EQ(parent.received.size(), 1u);
}

// Window managers show and expose a window again at will; the dialog's one post belongs to its
// run, and a run that ended before its first paint posts nothing, then or later.
TEST_F(DialogsTest, WaitingDialogPostsOncePerRunWhateverTheShowEvents) {
    const struct {
        const char* name;
        int reshowEveryMs;  // 0: no extra show events and paints
        bool endAtFirstPaint;
        std::size_t posts;
    } cases[] = {{"quiet", 0, false, 1},
                 {"re-exposed", 30, false, 1},
                 {"ended before its first paint", 0, true, 0},
                 {"ended before its first paint, re-exposed", 30, true, 0}};
    for (const auto& c : cases) {
        MessageSink parent;
        CDlgWaitting dialog(&parent);
        PaintWatch watch;
        dialog.installEventFilter(&watch);
        if (c.endAtFirstPaint) watch.onPaint = [&] { dialog.accept(); };
        QTimer reshow;
        QObject::connect(&reshow, &QTimer::timeout, [&] {
            QShowEvent show;
            QCoreApplication::sendEvent(&dialog, &show);
            dialog.repaint();
        });
        if (c.reshowEveryMs > 0) reshow.start(c.reshowEveryMs);
        int ticks = 0;
        QTimer end;
        QObject::connect(&end, &QTimer::timeout, [&] {
            if (!parent.received.empty() && ++ticks == 10) dialog.accept();
        });
        end.start(20);
        QTimer::singleShot(10000, &dialog, [&] { dialog.reject(); });
        dialog.exec();
        // Show events and paints after the end, as a late re-exposure would send them, and
        // longer than an unpainted run waits.
        QTest::qWait(3 * CDlgWaitting::kUnpaintedLimitMs);
        reshow.stop();
        EXPECT_EQ(parent.received.size(), c.posts) << c.name;
    }
}

// The monitor's progress lights the skin's track and is told in words; a new run starts empty.
TEST_F(DialogsTest, WaitingDialogShowsTheApplysProgress) {
    const struct {
        int percent;
        int shown;  // -1: none
        int lit;
        const char* text;
    } cases[] = {{-1, -1, 0, ""},
                 {0, 0, 0, "Written to the keyboard: 0%"},
                 {4, 4, 0, "Written to the keyboard: 4%"},
                 {50, 50, 6, "Written to the keyboard: 50%"},
                 {100, 100, 12, "Written to the keyboard: 100%"},
                 {101, -1, 0, ""}};
    MessageSink parent;
    CDlgWaitting dialog(&parent);
    QTimer::singleShot(0, &dialog, [&] {
        for (const auto& c : cases) {
            CDlgWaitting fresh(&parent);
            fresh.SetProgress(c.percent);
            EXPECT_EQ(fresh.Progress(), c.shown) << c.percent;
            EXPECT_EQ(fresh.LitSegments(), c.lit) << c.percent;
        }
        dialog.SetProgress(50);
        EXPECT_EQ(dialog.ProgressText(), QStringLiteral("Written to the keyboard: 50%"));
        dialog.SetProgress(100);
        const QImage full = dialog.grab().toImage();
        EXPECT_EQ(full.pixelColor(272 - 10, 134), ColorFromRef(kThemeColorRef)) << "the last segment is lit";
        dialog.accept();
    });
    dialog.exec();
    EXPECT_EQ(dialog.Progress(), 100);
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_EQ(dialog.Progress(), -1) << "a new run starts with no progress";
        EXPECT_EQ(dialog.ProgressText(), QString());
        const QImage empty = dialog.grab().toImage();
        EXPECT_NE(empty.pixelColor(272 - 10, 134), ColorFromRef(kThemeColorRef));
        dialog.accept();
    });
    dialog.exec();
}

}  // namespace
}  // namespace kestrava
