// The main window's macro manager: what the dialog changed in the library is kept (and saved)
// after OK and undone (read again from the file) otherwise.

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "configurator/panels/CDlgMacroMan.h"
#include "configurator/shell/CVarnelDlg.h"
#include "configurator/skin/CListBoxEx.h"
#include "settings/MacroLibrary.h"

namespace kestrava {
namespace {

// Each test starts from a settings folder whose saved library holds one macro, drives the dialog
// from inside its modal loop, then looks at the library twice: as the window holds it in memory
// and as a fresh load from disk gives it. Checking both catches a change that reached only one of
// them.
class MacroManagerButton : public ::testing::Test {
  protected:
    std::unique_ptr<CVarnelDlg> Open() {
        MacroLibrary saved;
        AddNamedMacro(saved, u"Jump");
        // Saved before the window is built, so "Jump" is the state that the undo cases must get
        // back from the file.
        EXPECT_TRUE(SaveMacroLibrary(saved, env_.SettingsFolder()));
        VarnelOptions options;
        options.settingsFolder = env_.SettingsFolder();
        options.startMonitor = false;
        options.openSharedBlock = false;
        auto window = std::make_unique<CVarnelDlg>(options);
        window->Initialise();
        return window;
    }

    // Clicks the main window's button; once the dialog runs, adds "Fire" and ends it with button.
    static void AddFireAndEnd(CVarnelDlg& window, CBitmapBtn* (CDlgMacroMan::*button)() const) {
        // Queued before the click below because that click does not return until the dialog has
        // ended; the timer fires inside the dialog's own loop.
        QTimer::singleShot(0, &window, [button] {
            auto* dialog = qobject_cast<CDlgMacroMan*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->AddButton()->click();
            dialog->MacroList()->EditField()->setText("Fire");
            QTest::keyClick(dialog->MacroList()->EditField(), Qt::Key_Return);
            (dialog->*button)()->click();
        });
        window.ButtonAt(CVarnelDlg::kMacroManager)->click();
    }

    static std::vector<std::u16string> Names(const MacroLibrary& library) {
        std::vector<std::u16string> names;
        for (std::size_t i = 0; i < library.Count(); ++i) names.emplace_back(library.At(i).ItemName);
        return names;
    }

    std::vector<std::u16string> SavedNames() const {
        MacroLibrary library;
        LoadMacroLibrary(library, env_.SettingsFolder());
        return Names(library);
    }

    testing::ShellEnvironment env_;
};

TEST_F(MacroManagerButton, OkKeepsAndSavesTheChanges) {
    auto window = Open();
    AddFireAndEnd(*window, &CDlgMacroMan::OkButton);
    // The vectors compare order too: the added macro has to follow the one already there.
    const std::vector<std::u16string> expected = {u"Jump", u"Fire"};
    EXPECT_EQ(Names(window->Settings().Library()), expected);
    EXPECT_EQ(SavedNames(), expected);
}

TEST_F(MacroManagerButton, CancelAndCloseUndoTheChanges) {
    // Both passes share one settings folder, but Open() saves the one-macro library again, so the
    // second pass does not depend on what the first left behind.
    for (auto button : {&CDlgMacroMan::CancelButton, &CDlgMacroMan::CloseButton}) {
        auto window = Open();
        AddFireAndEnd(*window, button);
        const std::vector<std::u16string> expected = {u"Jump"};
        EXPECT_EQ(Names(window->Settings().Library()), expected);
        EXPECT_EQ(SavedNames(), expected);
    }
}

}  // namespace
}  // namespace kestrava
