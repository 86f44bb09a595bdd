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

}  // namespace
}  // namespace kestrava
