#include "configurator/shell/CVarnelDlg.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "ShellTestSupport.h"
#include "configurator/panels/CDlgAdvCtrlPanel.h"
#include "configurator/panels/CDlgLightCtrlPanel.h"
#include "configurator/panels/CDlgMacroCtrlPanel.h"
#include "configurator/panels/CDlgMainCtrlPanel.h"
#include "configurator/panels/CDlgProfileMan.h"
#include "configurator/panels/LightPanelCore.h"
#include "configurator/shell/CDlgWaitting.h"
#include "platform/Messenger.h"
#include "protocol/ProgramMessages.h"
#include "settings/IniFile.h"
#include "settings/SettingsFiles.h"

namespace kestrava {
namespace {

using Message = std::tuple<quint32, quint64, qint64>;

// Holds the title "Kestrava Monitor" and records what the configurator posts to it.
class StandInMonitor {
  public:
    // The slot captures this and writes to received. That vector is declared before endpoint_, so
    // it is built first and destroyed last, and outlives the connection that fills it.
    StandInMonitor() {
        EXPECT_TRUE(endpoint_.Open(kMonitorTitle));
        QObject::connect(&endpoint_, &Endpoint::messageReceived,
                         [this](quint32 m, quint64 w, qint64 l) { received.emplace_back(m, w, l); });
    }
    // Waits for what the window posted while it started, then forgets it.
    void Settle() {
        // The result is ignored on purpose: a window that posts nothing at start is no failure
        // here, it only uses up the limit.
        testing::WaitFor([this] { return !received.empty(); }, 1000);
        received.clear();
    }
    std::vector<Message> received;

  private:
    Endpoint endpoint_;
};

class MainWindowTest : public ::testing::Test {
  protected:
    // With initialise false the window comes back before Initialise() was called, for tests about
    // what happens from that state on. The long default answer limit keeps the limit itself out of
    // tests that are about something else.
    std::unique_ptr<CVarnelDlg> Open(bool initialise = true, int monitorAnswerLimitMs = 30000) {
        VarnelOptions options;
        options.monitorAnswerLimitMs = monitorAnswerLimitMs;
        options.settingsFolder = env_.SettingsFolder();
        options.startMonitor = false;
        options.openSharedBlock = false;
        options.confirmReset = [](QWidget*) { return true; };
        // Stands in for both file dialogs: it notes the kind and the offered name, for example
        // "save " followed by a path, and returns chosenFile_, where an empty string plays a
        // cancelled dialog. It captures the fixture, so the window must not outlive it.
        options.chooseFile = [this](bool save, const QString& initialName) {
            offered_.push_back((save ? QStringLiteral("save ") : QStringLiteral("open ")) + initialName);
            return chosenFile_;
        };
        auto window = std::make_unique<CVarnelDlg>(options);
        if (initialise) window->Initialise();
        return window;
    }
    // The window with its own reset warning and file dialogs.
    std::unique_ptr<CVarnelDlg> OpenWithRealDialogs() {
        VarnelOptions options;
        options.settingsFolder = env_.SettingsFolder();
        options.startMonitor = false;
        options.openSharedBlock = false;
        auto window = std::make_unique<CVarnelDlg>(options);
        window->Initialise();
        return window;
    }
    static std::vector<int> CheckedProfiles(CVarnelDlg& window) {
        std::vector<int> checked;
        // Returning all checked buttons instead of the first lets one comparison catch both
        // faults: {2} matches only if button 2 is checked and the other three are not.
        const CVarnelDlg::Button buttons[] = {CVarnelDlg::kProfile0, CVarnelDlg::kProfile1,
                                              CVarnelDlg::kProfile2, CVarnelDlg::kProfile3};
        for (int i = 0; i < 4; ++i)
            if (window.ButtonAt(buttons[i])->Checked()) checked.push_back(i);
        return checked;
    }

    testing::ShellEnvironment env_;
    QString chosenFile_;
    QStringList offered_;  // what each file dialog started with
};

TEST_F(MainWindowTest, StartsOnMainPanelWithProfileButtonsCaptioned) {
    auto window = Open();
    EXPECT_EQ(window->windowTitle(), kConfiguratorTitle);
    EXPECT_TRUE(FindEndpoint(kConfiguratorTitle));
    EXPECT_TRUE(window->ButtonAt(CVarnelDlg::kTab1)->Checked());
    EXPECT_FALSE(window->ButtonAt(CVarnelDlg::kTab2)->Checked());
    EXPECT_FALSE(window->Panel(0)->isHidden());
    for (int n = 1; n < 4; ++n) EXPECT_TRUE(window->Panel(n)->isHidden()) << n;
    // Checked on a page that is still hidden, so the pages must have their place before they are
    // first shown.
    EXPECT_EQ(window->Panel(2)->geometry(), QRect(1, 100, 781, 267));
    EXPECT_EQ(CheckedProfiles(*window), std::vector<int>{0});
    EXPECT_EQ(window->ButtonAt(CVarnelDlg::kProfile2)->text(), QStringLiteral("Profile 2"));
    EXPECT_EQ(window->ButtonAt(CVarnelDlg::kProfile2)->toolTip(), QStringLiteral("Profile 2"));

    window->SelectPanel(3);
    EXPECT_TRUE(window->ButtonAt(CVarnelDlg::kTab4)->Checked());
    EXPECT_TRUE(window->Panel(0)->isHidden());
    // Pages run from 0 to 3, so 7 is out of range and page 3, selected just before, has to stay
    // visible.
    window->SelectPanel(7);
    EXPECT_FALSE(window->Panel(3)->isHidden()) << "an unknown page changes nothing";
}

TEST_F(MainWindowTest, ClosesAfterInitialisationWhenNoKeyboard) {
    IniDocument config;
    // Must be on disk before the window is built, as the window gets the setting from this folder.
    config.SetInt("Setting", "KeyboardPlugIn", 0);
    ASSERT_TRUE(config.Save(ConfigFilePath(env_.SettingsFolder())));
    auto window = Open(false);
    bool timedOut = false;
    // Way out if the window stays open. It ends with 99 because QDialog::Rejected is 0, so a
    // forced end cannot pass for the expected one.
    QTimer::singleShot(5000, window.get(), [&] {
        timedOut = true;
        window->done(99);
    });
    EXPECT_EQ(window->exec(), QDialog::Rejected);
    EXPECT_FALSE(timedOut);
}

TEST_F(MainWindowTest, ProfileButtonChecksItRefreshesAndTellsMonitor) {
    StandInMonitor monitor;
    auto window = Open();
    const int refreshes = window->Panel(0)->RefreshCount();
    // Drops the start-up messages, so that the front of the list below is what the click caused.
    monitor.Settle();

    window->ButtonAt(CVarnelDlg::kProfile2)->click();

    EXPECT_EQ(CheckedProfiles(*window), std::vector<int>{2});
    EXPECT_EQ(window->Settings().Working().CurrentProfile, 2);
    EXPECT_EQ(window->Panel(0)->RefreshCount(), refreshes + 1);
    ASSERT_TRUE(testing::WaitFor([&] { return !monitor.received.empty(); }));
    EXPECT_EQ(monitor.received.front(), Message(kWmApplyAllSetting, 2, 2));
}

TEST_F(MainWindowTest, MonitorNotificationsSwitchProfileAndLighting) {
    StandInMonitor monitor;
    auto window = Open();
    monitor.Settle();

    ASSERT_TRUE(Post(kConfiguratorTitle, kWmApplyAllSetting, 3, kProfileChanged));
    ASSERT_TRUE(testing::WaitFor([&] { return window->Settings().Working().CurrentProfile == 3; }));
    EXPECT_EQ(CheckedProfiles(*window), std::vector<int>{3});

    // Pairs the posted number with the effect it must select. The numbers 1 to 4 map to 2, 5, 3
    // and 4, not one to one, while 7 and 0 both check the fallback to effect 1.
    const struct {
        quint64 wParam;
        int effect;
    } lighting[] = {{1, 2}, {2, 5}, {3, 3}, {4, 4}, {7, 1}, {0, 1}};
    for (const auto& c : lighting) {
        ASSERT_TRUE(Post(kConfiguratorTitle, kWmApplyAllSetting, c.wParam, kSetLightEffect));
        // Profile 3 is the one to watch because the notification above made it current.
        ASSERT_TRUE(testing::WaitFor([&] {
            return window->Settings().Working().Profiles[3].LtEffectType == c.effect;
        })) << c.wParam;
        EXPECT_EQ(window->LightPanel()->EffectButton()->text(),
                  EffectCaption(c.effect, window->LightPanel()->Texts()));
        // Overwrites the result with a value that no case expects. Without it the last case would
        // pass at once, since 7 and 0 both give effect 1.
        window->Settings().Working().Profiles[3].LtEffectType = -5;
    }

    ASSERT_TRUE(Post(kConfiguratorTitle, kWmApplyAllSetting, 9, kProfileChanged));
    // No change is expected, so there is no condition to wait for; a fixed pause gives the message
    // time to arrive.
    QTest::qWait(100);
    EXPECT_EQ(window->Settings().Working().CurrentProfile, 3) << "no profile 9 exists";
    // The list was last cleared before the first notification, so this covers the profile switches
    // and the lighting cases together.
    EXPECT_TRUE(monitor.received.empty()) << "notifications are not answered";
}

TEST_F(MainWindowTest, GuardedKeysDoNothing) {
    auto window = Open();
    window->show();
    window->ButtonAt(CVarnelDlg::kCancel)->setFocus();
    // Each key goes to the focused Cancel button and to the window itself, because Qt handles them
    // in both places: a button reacts to Space, a dialog to Escape and Return.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_F1}) {
        QTest::keyClick(window->ButtonAt(CVarnelDlg::kCancel), key);
        QTest::keyClick(window.get(), key);
    }
    QCoreApplication::processEvents();
    // Visibility is the telling check: a rejected dialog would also have result 0.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->result(), 0);
}

TEST_F(MainWindowTest, ApplyWithoutMonitorSavesAndTimerEndsTheWait) {
    auto window = Open();
    window->Settings().Working().Profiles[1].LtTimeout = 42;
    window->ButtonAt(CVarnelDlg::kApply)->click();  // returns when the waiting dialog has ended
    EXPECT_FALSE(window->WaitingDialog()->isVisible());
    // Read back into a separate, cleared record, so 42 can only have come from the files and not
    // from the window's memory.
    auto stored = std::make_unique<SettingsRecord>();
    ClearRecord(*stored);
    LoadAllSettings(*stored, env_.SettingsFolder());
    EXPECT_EQ(stored->Profiles[1].LtTimeout, 42);
}

TEST_F(MainWindowTest, MonitorThatNeverAnswersEndsTheWaitAtItsLimit) {
    // Holds the monitor's title, so the apply finds a receiver, but sends nothing back. That
    // leaves the 1500 ms limit as the expected end of the wait.
    StandInMonitor silent;
    constexpr int kLimitMs = 1500;
    auto window = Open(true, kLimitMs);
    silent.Settle();
    bool timedOut = false;
    // Ends the waiting dialog rather than the window, because here the window is not running its
    // own exec() and the click is what blocks.
    QTimer::singleShot(15000, window.get(), [&] {
        timedOut = true;
        window->WaitingDialog()->reject();
    });
    QElapsedTimer clock;
    clock.start();
    window->ButtonAt(CVarnelDlg::kApply)->click();  // returns when the waiting dialog has ended
    EXPECT_FALSE(timedOut);
    // The lower bound shows that the wait lasted its full limit and was not cut short when the
    // message was posted.
    EXPECT_GE(clock.elapsed(), kLimitMs);
    // Comparing the whole list also shows that the apply was posted once and not repeated during
    // the wait.
    EXPECT_EQ(silent.received, std::vector<Message>{Message(kWmApplyAllSetting, 0, 0)});
}

TEST_F(MainWindowTest, OkEndsOnlyAfterTheWait) {
    auto window = Open();
    window->show();
    // Runs once exec() has started its loop. The click then waits for the apply inside that loop,
    // and exec() returns only after both are over.
    QTimer::singleShot(0, window.get(), [&] { window->ButtonAt(CVarnelDlg::kOk)->click(); });
    EXPECT_EQ(window->exec(), -1);
    EXPECT_FALSE(window->WaitingDialog()->isVisible());
}

TEST_F(MainWindowTest, ResetAppliesInResetModeAndEndsOnMonitorAnswer) {
    StandInMonitor monitor;
    auto window = Open();
    // Two changes with opposite outcomes: the reset must put this key back to its default, but
    // must leave profile 1 selected.
    window->Settings().Working().Profiles[0].standardkey[3] = 0x04;
    window->Settings().Working().CurrentProfile = 1;
    monitor.Settle();
    // The stand-in answers the apply like the monitor does.
    QTimer answer;
    // Runs in the loop of the waiting dialog that the reset click opens. The received list is not
    // cleared, so once the apply is seen the answer is posted again at each tick, until the test
    // returns.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (const Message& m : monitor.received)
            if (m == Message(kWmApplyAllSetting, kApplyAfterReset, 0))
                Post(kConfiguratorTitle, kWmApplyAllSetting, 0, kApplyFinished);
    });
    answer.start(50);

    window->ButtonAt(CVarnelDlg::kReset)->click();

    EXPECT_FALSE(window->WaitingDialog()->isVisible());
    EXPECT_EQ(window->Settings().Working().Profiles[0].standardkey[3], kDefaultKeyMatrix[3]);
    EXPECT_EQ(window->Settings().Working().CurrentProfile, 1);
    // Searched for instead of compared with the front, so other messages around the apply do not
    // matter.
    EXPECT_NE(std::find(monitor.received.begin(), monitor.received.end(), Message(kWmApplyAllSetting, 1, 0)),
              monitor.received.end());
}

TEST_F(MainWindowTest, ExportThenImportRoundTrip) {
    auto window = Open();
    window->Settings().Working().Profiles[0].iRGBBlue = 123;
    window->Settings().Working().Profiles[0].PollingRate = 2;
    chosenFile_ = QString::fromStdString((env_.Root() / "Game.gkp").string());
    window->ButtonAt(CVarnelDlg::kExport)->click();
    ASSERT_TRUE(std::filesystem::exists(env_.Root() / "Game.gkp"));

    // Importing into another profile proves that the value travelled through the file: 123 was set
    // in profile 0 and must turn up in profile 3.
    window->ButtonAt(CVarnelDlg::kProfile3)->click();
    chosenFile_ = QString::fromStdString((env_.Root() / "Game.gkp").string());
    window->ButtonAt(CVarnelDlg::kImport)->click();
    EXPECT_EQ(window->Settings().Working().Profiles[3].iRGBBlue, 123);
    EXPECT_EQ(window->Settings().Working().ProfileImported[3], 1);

    chosenFile_.clear();  // a cancelled dialog changes nothing
    // Differs from the 123 in the file, so an import that went ahead despite the empty choice
    // would show.
    window->Settings().Working().Profiles[3].iRGBBlue = 5;
    window->ButtonAt(CVarnelDlg::kImport)->click();
    EXPECT_EQ(window->Settings().Working().Profiles[3].iRGBBlue, 5);
}

// The file dialogs start where the user keeps their own files, and an export with the profile's
// name: never in the settings folder, never with a hidden name.
TEST_F(MainWindowTest, ExportAndImportStartInTheUsersFolderWithTheProfilesName) {
    const QString home = QString::fromStdString((env_.Root() / "home").string());
    const QByteArray savedHome = qgetenv("HOME");
    // Points the home folder into the test's own tree, so the offered paths are known and the real
    // user's folders are not touched.
    qputenv("HOME", home.toUtf8());
    ASSERT_TRUE(QDir().mkpath(home + "/Documents"));
    auto window = Open();
    window->ButtonAt(CVarnelDlg::kProfile2)->click();
    const std::u16string racing = u"Racing";
    // copy() writes the six letters without a terminator, so the name ends correctly only if the
    // unit after them is already zero.
    racing.copy(window->Settings().Working().Profiles[2].ProFileName, racing.size());

    // chosenFile_ is empty throughout this test, so each click counts as cancelled and leaves
    // nothing but its entry in offered_.
    window->ButtonAt(CVarnelDlg::kExport)->click();
    window->ButtonAt(CVarnelDlg::kImport)->click();
    // With Documents gone, the next export has to fall back to the home folder itself.
    ASSERT_TRUE(QDir(home + "/Documents").removeRecursively());
    window->ButtonAt(CVarnelDlg::kExport)->click();
    // A zero first unit makes the name empty, so the next offer uses the button's caption,
    // "Profile 2".
    window->Settings().Working().Profiles[2].ProFileName[0] = 0;
    window->ButtonAt(CVarnelDlg::kExport)->click();
    qputenv("HOME", savedHome);

    EXPECT_EQ(offered_, QStringList({"save " + home + "/Documents/Racing.gkp", "open " + home + "/Documents/",
                                     "save " + home + "/Racing.gkp", "save " + home + "/Profile 2.gkp"}));
}

TEST_F(MainWindowTest, ExportNeverReplacesALiveProfile) {
    auto window = Open();
    window->Settings().ApplySettings(kApplyNormal);  // the live files exist
    const std::filesystem::path live = ProfileFilePath(env_.SettingsFolder(), 0);
    ASSERT_TRUE(std::filesystem::exists(live));
    const auto before = std::filesystem::last_write_time(live);
    // Changed after the apply, so 77 exists in memory only and would reach the live file just by
    // way of the export.
    window->Settings().Working().Profiles[0].iRGBBlue = 77;
    chosenFile_ = QString::fromStdString(live.string());
    // Queued first because the message box blocks the click until it is accepted.
    QTimer::singleShot(0, window.get(), [] {
        // The refusal is told in a message box; end it.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
    });
    window->ButtonAt(CVarnelDlg::kExport)->click();
    // Time and content are both checked: an unchanged time alone could hide a rewrite within the
    // clock's resolution.
    EXPECT_EQ(std::filesystem::last_write_time(live), before);
    EXPECT_NE(IniDocument::Load(live).GetInt("Setting", "iRGBBlue", -1), 77);
}

// The monitor's quit ends whatever dialog is open, then the window, and nothing is saved.
TEST_F(MainWindowTest, QuitEndsEveryOpenDialogWithoutSaving) {
    // The waiting dialog starts the user's apply, which saves, as soon as it is painted: a quit
    // that comes after that ends it all the same. It comes last, as the cases share one folder.
    const struct {
        const char* name;
        CVarnelDlg::Button opens;
        bool savesNothing;
    } cases[] = {{"reset warning", CVarnelDlg::kReset, true},
                 {"export dialog", CVarnelDlg::kExport, true},
                 {"import dialog", CVarnelDlg::kImport, true},
                 {"profile manager", CVarnelDlg::kEditGameProfile, true},
                 {"waiting dialog", CVarnelDlg::kApply, false}};
    for (const auto& c : cases) {
        auto window = OpenWithRealDialogs();
        bool quitPosted = false, timedOut = false;
        QTimer::singleShot(0, window.get(), [&] { window->ButtonAt(c.opens)->click(); });
        QTimer watch;
        // Polls until a dialog other than the window is modal; exec() makes the window itself
        // modal, hence the comparison. Keeping the result of Post() means that a failed post is
        // tried again and a successful one is not repeated.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!quitPosted && modal && modal != window.get())
                quitPosted = Post(kConfiguratorTitle, kWmQuit, 0, 0);
        });
        watch.start(20);
        // Way out if the quit does not end everything. Open dialogs are closed before the window,
        // so that their nested loops can unwind and exec() can return.
        QTimer::singleShot(8000, window.get(), [&] {
            timedOut = true;
            while (QWidget* modal = QApplication::activeModalWidget()) modal->close();
            window->done(99);
        });
        EXPECT_EQ(window->exec(), QDialog::Rejected) << c.name;
        EXPECT_TRUE(quitPosted) << c.name;
        EXPECT_FALSE(timedOut) << c.name;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.name;
        if (!c.savesNothing) continue;
        // The folder starts without these files, so their absence shows that neither starting the
        // window nor quitting it wrote any settings.
        EXPECT_FALSE(std::filesystem::exists(ConfigFilePath(env_.SettingsFolder()))) << c.name;
        EXPECT_FALSE(std::filesystem::exists(ProfileFilePath(env_.SettingsFolder(), 0))) << c.name;
    }
}

TEST_F(MainWindowTest, QuitBeforeTheWindowRunsIsNotLost) {
    auto window = Open(false);
    // Succeeds before exec() because the window's title can already be reached. The quit therefore
    // arrives with no dialog loop to end, and must still take effect once exec() runs.
    ASSERT_TRUE(Post(kConfiguratorTitle, kWmQuit, 0, 0));
    bool timedOut = false;
    QTimer::singleShot(5000, window.get(), [&] {
        timedOut = true;
        window->done(99);
    });
    EXPECT_EQ(window->exec(), QDialog::Rejected);
    EXPECT_FALSE(timedOut);
}

TEST_F(MainWindowTest, QuitFromMonitorEndsTheWindow) {
    auto window = Open(false);
    // The delay lets exec() get going first, unlike the test above, where the quit is posted
    // before the loop exists.
    QTimer::singleShot(200, [] { Post(kConfiguratorTitle, kWmQuit, 0, 0); });
    bool timedOut = false;
    QTimer::singleShot(5000, window.get(), [&] {
        timedOut = true;
        window->done(99);
    });
    window->exec();
    EXPECT_FALSE(timedOut);
}

}  // namespace
}  // namespace kestrava

namespace kestrava {
namespace {

// Renders the started window as users see it, kept as test output to look at.
TEST_F(MainWindowTest, PaintsSkinAndSavesScreenshot) {
    auto window = Open();
    window->show();
    // Keys a player often remaps, so the keyboard page shows them pressed.
    ProfileBlock& profile = window->Settings().CurrentProfileBlock();
    profile.standardkey[44] = 0xE0;  // Caps Lock sends left Ctrl
    profile.standardkey[70] = 0x29;  // left Windows sends Esc
    // The keys were written straight into the record, so the page has to be told to read it again
    // before the picture is taken.
    window->Panel(0)->PutSettingToControl();
    const QImage shot = window->grab().toImage();
    // Holds at a device pixel ratio of 1; on a scaled display grab() returns a larger picture than
    // the window's logical size.
    ASSERT_EQ(shot.size(), window->size());
    EXPECT_GT(shot.width(), 700);
    // A painted skin has many colours; a blank or unpainted window has one.
    QSet<QRgb> colours;
    // Looks at every seventh pixel in both directions, about one in 49, which is enough to tell a
    // picture from a plain fill.
    for (int y = 0; y < shot.height(); y += 7)
        for (int x = 0; x < shot.width(); x += 7) colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 20);
    // QImage::save does not create folders, so the target has to exist first.
    QDir().mkpath(QStringLiteral(KESTRAVA_BIN_DIR "/../test-output"));
    EXPECT_TRUE(shot.save(QStringLiteral(KESTRAVA_BIN_DIR "/../test-output/varnel_main.png")));
}

}  // namespace
}  // namespace kestrava

namespace kestrava {
namespace {

// "New Game Profile" and "Edit Game Profile" name the current profile of the working record.
TEST_F(MainWindowTest, GameProfileButtonsOpenTheProfileManagerForTheCurrentProfile) {
    // The two buttons differ in the name first shown: the new one starts with an empty field, the
    // edit one with the stored name. Both must write the entered name to the same profile.
    const struct {
        CVarnelDlg::Button button;
        QString shownName;
    } cases[] = {{CVarnelDlg::kNewGameProfile, ""}, {CVarnelDlg::kEditGameProfile, "FLY"}};
    for (const auto& c : cases) {
        auto window = Open();
        SettingsRecord& working = window->Settings().Working();
        // Set in the record and not by a click, so the dialog must take the profile from the
        // record at the time it opens.
        working.CurrentProfile = 2;
        const std::u16string fly = u"FLY", otherName = working.Profiles[1].ProFileName;
        // Clears the whole array first, so that "FLY" is terminated whatever longer name stood
        // there.
        std::fill(std::begin(working.Profiles[2].ProFileName), std::end(working.Profiles[2].ProFileName),
                  u'\0');
        std::copy(fly.begin(), fly.end(), working.Profiles[2].ProFileName);
        QString shown = "not opened";
        // This click blocks in the profile manager's loop, which is why the steps on the dialog
        // need a second timer, queued after this one.
        QTimer::singleShot(0, window.get(), [&] { window->ButtonAt(c.button)->click(); });
        // Runs inside the profile manager's own modal loop.
        QTimer::singleShot(0, window.get(), [&] {
            auto* dialog = qobject_cast<CDlgProfileMan*>(QApplication::activeModalWidget());
            // Without the dialog, shown keeps "not opened", which matches neither case, so the
            // check after exec() reports it.
            if (!dialog) return window->done(99);
            shown = dialog->NameField()->text();
            dialog->NameField()->setText("JET");
            dialog->OkButton()->click();
            window->done(98);
        });
        window->exec();
        EXPECT_EQ(shown, c.shownName) << c.button;
        EXPECT_EQ(std::u16string(working.Profiles[2].ProFileName), u"JET") << c.button;
        // The neighbouring profile's name was noted before, to show that the new name did not land
        // in the wrong slot.
        EXPECT_EQ(std::u16string(working.Profiles[1].ProFileName), otherName) << c.button;
    }
}

// Cancel and close end the window as cancelled; minimise keeps it running.
TEST_F(MainWindowTest, EndingButtons) {
    const struct {
        CVarnelDlg::Button button;
        bool ends;
    } cases[] = {{CVarnelDlg::kCancel, true}, {CVarnelDlg::kClose, true}, {CVarnelDlg::kMinimise, false}};
    for (const auto& c : cases) {
        auto window = Open(false);
        bool timedOut = false;
        QTimer::singleShot(0, window.get(), [&] { window->ButtonAt(c.button)->click(); });
        // For minimise this timer is the expected end, not a failure: the window must still be
        // running after 1500 ms. Hence timedOut is compared with the opposite of ends.
        QTimer::singleShot(1500, window.get(), [&] {
            timedOut = true;
            window->done(99);
        });
        const int result = window->exec();
        EXPECT_EQ(timedOut, !c.ends) << c.button;
        // Only these cases have a result of their own; after minimise, exec() returns the timer's
        // 99.
        if (c.ends) {
            EXPECT_EQ(result, QDialog::Rejected) << c.button;
        }
    }
}

}  // namespace
}  // namespace kestrava
