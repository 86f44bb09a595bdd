#include <QShowEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "ShellTestSupport.h"
#include "configurator/shell/CDlgWaitting.h"
#include "configurator/shell/CDlgWarning.h"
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

TEST_F(DialogsTest, WaitingDialogPostsOnceAfterASecondWithItsMode) {
    MessageSink parent;
    CDlgWaitting dialog(&parent);
    dialog.SetApplyMode(1);
    QElapsedTimer clock;
    clock.start();
    qint64 postedAfter = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (postedAfter < 0 && !parent.received.empty()) postedAfter = clock.elapsed();
        if (clock.elapsed() > 2500) dialog.accept();
        // Keys never end it.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    watch.start(50);
    dialog.exec();

    ASSERT_EQ(parent.received.size(), 1u) << "posted exactly once per showing";
    EXPECT_EQ(parent.received[0], std::make_tuple(kWmApplyAllSetting, uint64_t{1}, int64_t{2}));
    EXPECT_GE(postedAfter, 900);
    EXPECT_GE(clock.elapsed(), 2500) << "Escape and Enter did not end it";
    EXPECT_EQ(dialog.Message(), QStringLiteral("Please wait..."));
}

// Window managers show a window again when they re-expose it; the dialog's one post belongs to
// its run, and a run that ended posts nothing afterwards.
TEST_F(DialogsTest, WaitingDialogPostsOncePerRunWhateverTheShowEvents) {
    const struct {
        const char* name;
        int reshowEveryMs;  // 0: no extra show events
        int endAfterMs;
        std::size_t posts;
    } cases[] = {{"quiet", 0, 1800, 1},
                 {"re-exposed", 200, 1800, 1},
                 {"ended early", 0, 300, 0},
                 {"ended early, re-exposed", 100, 300, 0}};
    for (const auto& c : cases) {
        MessageSink parent;
        CDlgWaitting dialog(&parent);
        QTimer reshow;
        QObject::connect(&reshow, &QTimer::timeout, [&] {
            QShowEvent show;
            QCoreApplication::sendEvent(&dialog, &show);
        });
        if (c.reshowEveryMs > 0) reshow.start(c.reshowEveryMs);
        QTimer::singleShot(c.endAfterMs, &dialog, [&] { dialog.accept(); });
        dialog.exec();
        // Show events after the end, as a late re-exposure would send them.
        QTest::qWait(1500);
        reshow.stop();
        EXPECT_EQ(parent.received.size(), c.posts) << c.name;
    }
}

}  // namespace
}  // namespace kestrava
