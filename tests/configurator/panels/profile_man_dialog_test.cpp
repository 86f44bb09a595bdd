// The profile manager and the game picker offscreen, on the built skins and texts: the fields
// as a user types and browses, which buttons write into the profile, and what the picker offers
// on a made-up home folder.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "configurator/panels/CDlgProfileMan.h"
#include "configurator/panels/GamePicker.h"
#include "configurator/skin/LanguageStrings.h"
#include "configurator/skin/SkinPicture.h"
#include "platform/text/StringTable.h"
#include "tests/configurator/panels/PanelsTestSupport.h"
#include "tests/support/PrivateFolder.h"
#include "tests/configurator/panels/PanelsTestData.h"

namespace kestrava {
namespace {

namespace fs = std::filesystem;

using testing::Put;

// Taking the field as a reference to an array keeps its length N in the type, where a pointer
// parameter would lose it.
template <std::size_t N>
QString Text(const char16_t (&field)[N]) {
    return QString::fromStdU16String(testing::Read(field));
}

// Fills the same two programs as a user might have: profile 1 with a name and a game, profile 2
// with a game only. The other profiles stay empty, and each test gets its own record.
class ProfileManDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::EnsurePanelsApplication();
        Put(record_.Profiles[1].ProFileName, u"RACE");
        Put(record_.Profiles[1].GameFile, u"/games/Race.exe");
        Put(record_.Profiles[2].GameFile, u"/opt/Fly/fly");
    }

    // Runs the dialog; act is called once it runs. A dialog act did not end is ended as 99.
    static int Run(CDlgProfileMan& dialog, const std::function<void()>& act) {
        // exec does not return until the dialog ends, so act has to be queued beforehand; the
        // timer fires once the dialog's event loop runs. The captured references stay valid
        // because this function waits in exec.
        QTimer::singleShot(0, &dialog, [&] {
            act();
            // Keeps a failed act from blocking the test run for good. 99 is neither Accepted nor
            // Rejected, so it also shows in the result.
            if (dialog.isVisible()) dialog.done(99);
        });
        return dialog.exec();
    }

    alignas(8) SettingsRecord record_{};
};

TEST_F(ProfileManDialog, TextsFieldsAndButtonsFromTheSkin) {
    CDlgProfileMan dialog(record_, 1, false, nullptr);
    const StringTable table = ProgramStringTable();
    // Texts 800 to 810 make eleven. The test stops here on a wrong count, since front and back
    // must not be called on an empty list.
    ASSERT_EQ(dialog.Texts().size(), 11);
    EXPECT_EQ(dialog.Texts().front(), table.Text(800));
    EXPECT_EQ(dialog.Texts().back(), table.Text(810));
    EXPECT_EQ(dialog.windowTitle(), table.Text(800));
    EXPECT_EQ(dialog.OkButton()->text(), table.Text(806));
    EXPECT_EQ(dialog.CancelButton()->text(), table.Text(807));
    EXPECT_EQ(dialog.NameField()->geometry(), SkinRect(dialog.ButtonPos(1)));
    EXPECT_EQ(dialog.GameFileField()->geometry(), SkinRect(dialog.ButtonPos(2)));
    EXPECT_EQ(dialog.BrowseButton()->geometry(), SkinRect(dialog.ButtonPos(3)));
    // The path cannot be typed; in these tests it changes only through the Browse button and its
    // chooser.
    EXPECT_TRUE(dialog.GameFileField()->isReadOnly());
}

TEST_F(ProfileManDialog, ModesFillTheFields) {
    CDlgProfileMan edit(record_, 1, false, nullptr);
    EXPECT_EQ(edit.NameField()->text(), "RACE");
    EXPECT_EQ(edit.GameFileField()->text(), "/games/Race.exe");
    // Same profile as before, so the empty fields come from the mode alone and not from missing
    // data.
    CDlgProfileMan fresh(record_, 1, true, nullptr);
    EXPECT_EQ(fresh.NameField()->text(), "");
    EXPECT_EQ(fresh.GameFileField()->text(), "");
}

TEST_F(ProfileManDialog, TypedLettersAppearAsCapitalsUpToWhatTheProfileHolds) {
    CDlgProfileMan dialog(record_, 0, true, nullptr);
    Run(dialog, [&] {
        QTest::keyClicks(dialog.NameField(), "race 2 ");
        // The letter is sent as the text of a key event without a known key code, as a plain key
        // click stands for an ASCII character.
        QTest::sendKeyEvent(QTest::Click, dialog.NameField(), Qt::Key_unknown, QStringLiteral("é"),
                            Qt::NoModifier);
        EXPECT_EQ(dialog.NameField()->text(), "RACE 2 É");
        // Eight characters are already there, so only 241 of the 300 fit before the limit of 249.
        QTest::keyClicks(dialog.NameField(), QString(300, 'n'));
        EXPECT_EQ(dialog.NameField()->text().size(), 249);
        // Ends the dialog with OK, so the checks after Run see what was really written into the
        // profile.
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(Text(record_.Profiles[0].ProFileName).startsWith("RACE 2 ÉNNN"));
    EXPECT_EQ(Text(record_.Profiles[0].ProFileName).size(), 249);
}

TEST_F(ProfileManDialog, OnlyOkWritesIntoTheProfile) {
    // Each way of ending follows the same typing and browsing, so the cases differ only in how the
    // dialog is closed.
    const struct {
        const char* name;
        std::function<void(CDlgProfileMan&)> end;
        int result;
        bool writes;
    } cases[] = {
        {"OK", [](CDlgProfileMan& d) { QTest::mouseClick(d.OkButton(), Qt::LeftButton); }, QDialog::Accepted,
         true},
        {"Cancel", [](CDlgProfileMan& d) { QTest::mouseClick(d.CancelButton(), Qt::LeftButton); },
         QDialog::Rejected, false},
        {"close", [](CDlgProfileMan& d) { QTest::mouseClick(d.CloseButton(), Qt::LeftButton); },
         QDialog::Rejected, false},
        {"Escape", [](CDlgProfileMan& d) { QTest::keyClick(d.NameField(), Qt::Key_Escape); },
         QDialog::Rejected, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The OK case fills profile 3, and without this reset the cases after it would find its
        // name and game there although they wrote nothing.
        record_ = {};
        CDlgProfileMan dialog(record_, 3, false, nullptr);
        dialog.SetProgramChooser([](QWidget*) { return QStringLiteral("/home/u/Games/Quest/quest"); });
        const int result = Run(dialog, [&] {
            // The name is typed before browsing, so it is no longer empty and the program's title
            // does not replace it: the profile gets Q, not quest.
            QTest::keyClicks(dialog.NameField(), "q");
            QTest::mouseClick(dialog.BrowseButton(), Qt::LeftButton);
            c.end(dialog);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Text(record_.Profiles[3].ProFileName), c.writes ? "Q" : "");
        EXPECT_EQ(Text(record_.Profiles[3].GameFile), c.writes ? "/home/u/Games/Quest/quest" : "");
    }
}

TEST_F(ProfileManDialog, NewModeOkUntouchedEmptiesBothFields) {
    // Profile 1 has a name and a game, but in new mode the dialog does not show them, and OK
    // writes the empty fields over both.
    CDlgProfileMan dialog(record_, 1, true, nullptr);
    Run(dialog, [&] { QTest::mouseClick(dialog.OkButton(), Qt::LeftButton); });
    EXPECT_EQ(Text(record_.Profiles[1].ProFileName), "");
    EXPECT_EQ(Text(record_.Profiles[1].GameFile), "");
}

TEST_F(ProfileManDialog, BrowseTakesOrRefusesThePickedProgram) {
    // An empty string stands for a cancelled picker. Profile 2's game is given in other letter
    // case and must still be recognised; in both cases the fields stay as they were.
    const struct {
        const char* name;
        QString picked;
        QString name_, game;
    } cases[] = {
        {"another program", "/home/u/Games/Race2/Race2", "RACE", "/home/u/Games/Race2/Race2"},
        {"profile 2's game", "/OPT/fly/fly", "RACE", "/games/Race.exe"},
        {"cancelled", "", "RACE", "/games/Race.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDlgProfileMan dialog(record_, 1, false, nullptr);
        QWidget* owner = nullptr;
        dialog.SetProgramChooser([&](QWidget* o) {
            owner = o;
            return c.picked;
        });
        QTest::mouseClick(dialog.BrowseButton(), Qt::LeftButton);
        // The dialog passes itself as owner, so a real picker would open on top of it.
        EXPECT_EQ(owner, &dialog);
        EXPECT_EQ(dialog.NameField()->text(), c.name_);
        EXPECT_EQ(dialog.GameFileField()->text(), c.game);
    }
}

TEST_F(ProfileManDialog, BrowseWithEmptyNameTakesTheTitleAsItIs) {
    CDlgProfileMan dialog(record_, 0, true, nullptr);
    dialog.SetProgramChooser([](QWidget*) { return QStringLiteral("/g/Race.exe"); });
    QTest::mouseClick(dialog.BrowseButton(), Qt::LeftButton);
    // Capitals are made only from typed letters. A title taken from the file keeps its spelling,
    // so this is Race and not RACE.
    EXPECT_EQ(dialog.NameField()->text(), "Race");
}

// The picker on a home folder with a desktop, a game folder and Wine.
class GamePickerHome : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::EnsurePanelsApplication();
        for (const char* folder : {"Desktop", "Games/Race", ".wine/drive_c"})
            fs::create_directories(home_.Path() / folder);
        // Only the home and the desktop are given; the picker has to find the game folders below
        // the home by itself.
        places_ = {Path(""), Path("Desktop")};
    }
    QString Path(const char* relative) const {
        return QString::fromStdString((home_.Path() / relative).string());
    }
    void MakeFile(const char* relative, bool executable) {
        QFile file(Path(relative));
        // The folder must already exist, as opening creates only the file. This check ends the
        // helper alone, not the test that called it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // An executable file gains the owner's right to run it; any other gets exactly read and
        // write, so the result does not depend on the defaults of the system.
        file.setPermissions(executable ? file.permissions() | QFile::ExeOwner
                                       : QFile::ReadOwner | QFile::WriteOwner);
    }
    // The names the dialog's file list shows for its folder, once it has read it.
    static QStringList Shown(QFileDialog& dialog, int expectedCount) {
        // The list is found by the object name it has in Qt's own file dialog; a native dialog
        // would have no such child.
        auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
        // Returns a text that matches no expected list, so the comparison fails with a clear
        // message instead of a crash on a null pointer.
        if (!list) return {"no list"};
        QStringList names;
        (void)QTest::qWaitFor(
            [&] {
                // This function is called again and again while the dialog reads the folder in the
                // background, so each round starts afresh.
                names.clear();
                const QModelIndex root = list->rootIndex();
                for (int row = 0; row < list->model()->rowCount(root); ++row)
                    names << list->model()->index(row, 0, root).data().toString();
                // Waits for the expected number of names for at most five seconds. A timeout is
                // not reported here: the caller's comparison then shows the names that were there.
                return names.size() == expectedCount;
            },
            5000);
        // Sorting makes the result independent of the view's order. Capitals sort before small
        // letters, so SETUP.EXE comes before race.exe.
        names.sort();
        return names;
    }

    test::PrivateFolder home_{"kestrava-home"};
    GamePickerPlaces places_;
};

TEST_F(GamePickerHome, StartsOnTheDesktopAndOffersTheGameFolders) {
    const StringTable table = ProgramStringTable();
    const auto dialog = MakeGamePicker(nullptr, places_, table);
    EXPECT_EQ(dialog->directory().absolutePath(), Path("Desktop"));
    EXPECT_EQ(dialog->windowTitle(), table.Text(803));
    const QList<QUrl> side = dialog->sidebarUrls();
    // Games and Wine's drive were made in SetUp and must be offered; Steam's library was not, and
    // a place that does not exist stays out of the side bar.
    EXPECT_TRUE(side.contains(QUrl::fromLocalFile(Path("Games"))));
    EXPECT_TRUE(side.contains(QUrl::fromLocalFile(Path(".wine/drive_c"))));
    EXPECT_FALSE(side.contains(QUrl::fromLocalFile(Path(".local/share/Steam/steamapps/common"))));
    EXPECT_EQ(dialog->nameFilters(), (QStringList{table.Text(811) + " (*)", table.Text(812) + " (*.exe)"}));
    EXPECT_EQ(dialog->selectedNameFilter(), table.Text(811));  // shown without its pattern
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
}

TEST_F(GamePickerHome, FiltersShowProgramsOrWindowsPrograms) {
    MakeFile("Games/Race/race", true);
    MakeFile("Games/Race/readme.txt", false);
    MakeFile("Games/Race/SETUP.EXE", false);  // Windows programs need no permission to run
    MakeFile("Games/Race/race.exe", false);
    const auto dialog = MakeGamePicker(nullptr, places_, ProgramStringTable());
    dialog->setDirectory(Path("Games/Race"));
    dialog->show();
    // Of the four files only race may be executed, so the first filter goes by permission and not
    // by name; race.exe is hidden here too.
    EXPECT_EQ(Shown(*dialog, 1), QStringList{"race"});
    // Chosen in the dialog's list of filters, as a user does.
    auto* filters = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(filters, nullptr);
    filters->setFocus();
    // One step down moves from the first filter to the second. The check below makes sure the
    // change happened before the list is read again.
    QTest::keyClick(filters, Qt::Key_Down);
    ASSERT_EQ(filters->currentIndex(), 1);
    // The pattern *.exe also matches SETUP.EXE, so letter case does not matter, and neither file
    // has the permission to run.
    EXPECT_EQ(Shown(*dialog, 2), (QStringList{"SETUP.EXE", "race.exe"}));
}

}  // namespace
}  // namespace kestrava
