// A close request to a window that a modal dialog blocks is refused, the way Wayland delivers it
// (QWindow::close() straight from the compositor's request); the dialog itself still closes.

#include <gtest/gtest.h>

#include <QDialog>
#include <QWindow>

#include "configurator/skin/CloseGuard.h"
#include "tests/configurator/skin/SkinTestSupport.h"
#include "tests/support/Wait.h"

namespace kestrava {
namespace {

TEST(CloseGuard, ACloseRequestToABlockedWindowIsRefusedUntilTheDialogEnds) {
    test::EnsureApplication();
    RefuseCloseOfBlockedWindows();
    QDialog main;
    main.show();
    ASSERT_TRUE(test::WaitFor([&] { return main.windowHandle() && main.windowHandle()->isExposed(); }, 5000));
    auto* dialog = new QDialog(&main);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->show();
    ASSERT_TRUE(BlockedByModalDialog(&main));
    EXPECT_FALSE(BlockedByModalDialog(dialog));

    EXPECT_FALSE(main.windowHandle()->close()) << "the compositor's close request is refused";
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(dialog->isVisible());

    // The dialog's own close request ends it; then the window closes as asked.
    EXPECT_TRUE(dialog->windowHandle()->close());
    EXPECT_FALSE(BlockedByModalDialog(&main));
    EXPECT_TRUE(main.windowHandle()->close());
    EXPECT_FALSE(main.isVisible());
}

// The program ends an owned dialog while another modal one is still up: not a close request to
// refuse.
TEST(CloseGuard, AnOwnedDialogEndsWhileAnotherModalDialogIsUp) {
    test::EnsureApplication();
    RefuseCloseOfBlockedWindows();
    QDialog main;
    main.show();
    auto* owned = new QDialog(&main);
    owned->setModal(true);
    owned->show();
    auto* question = new QDialog(&main);
    question->setModal(true);
    question->show();
    ASSERT_TRUE(BlockedByModalDialog(owned));

    owned->done(QDialog::Accepted);
    EXPECT_FALSE(owned->isVisible()) << "the dialog ended as the program asked";
    EXPECT_EQ(owned->result(), QDialog::Accepted);
    question->done(QDialog::Rejected);
}

// A file name field's completer list is an unowned popup: it closes while its dialog is modal.
TEST(CloseGuard, APopupClosesWhileADialogIsUp) {
    test::EnsureApplication();
    RefuseCloseOfBlockedWindows();
    QDialog main;
    main.show();
    auto* dialog = new QDialog(&main);
    dialog->setModal(true);
    dialog->show();
    QWidget popup(nullptr, Qt::Popup);
    popup.show();
    ASSERT_TRUE(BlockedByModalDialog(&popup));

    EXPECT_TRUE(popup.close());
    EXPECT_FALSE(popup.isVisible());
    dialog->done(QDialog::Rejected);
}

}  // namespace
}  // namespace kestrava
