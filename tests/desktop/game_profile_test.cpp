// A game bound and switched to, as a person does it: on profile 1 the user opens "New Game
// Profile", types a name, picks the game's program in the file dialog by typing its path, OK,
// Apply; later the game comes to the front and the keyboard switches to profile 1 by itself.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <algorithm>
#include <functional>

#include "VarnelDesktop.h"
#include "protocol/ProgramMessages.h"
#include "settings/SettingsFiles.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/Wait.h"

namespace kestrava::testing {
namespace {

constexpr int kProfile0Button = 10;
constexpr int kNameField = 1, kBrowseButton = 3, kProfileOkButton = 4;
// The English window titles of the profile manager and its game picker.
constexpr char kProfileManagerTitle[] = "Game Profile";
constexpr char kPickerTitle[] = "Game program";

// A private desktop with the user's home, the virtual keyboard and the configurator; beforeStart
// prepares the home and the programs' environment. The caller stops when the test is skipped
// (no Xvfb or openbox here) or has failed.
void StartDesktop(DesktopSession& desktop, const std::function<void(DesktopSession&)>& beforeStart = {}) {
    EnsureApp();
    const QString why = desktop.Start(DesktopSession::WindowManager::Openbox);
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const QString home = desktop.Root() + "/home";
    ASSERT_TRUE(QDir().mkpath(home + "/Desktop"));
    desktop.Environment().insert("HOME", home);
    desktop.Environment().insert("LANGUAGE", "en");
    desktop.Environment().insert("LC_ALL", "C.UTF-8");
    if (beforeStart) {
        ASSERT_NO_FATAL_FAILURE(beforeStart(desktop));
    }
    ASSERT_TRUE(desktop.StartKeyboard());
    ASSERT_TRUE(desktop.StartConfigurator()) << desktop.ConfiguratorOutput().toStdString();
}

bool Stopped() {
    return ::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure();
}

// A copy of program installed at path (made executable by the copy).
void Install(const QString& program, const QString& path) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    ASSERT_TRUE(QFile::copy(program, path));
}

bool ClickMain(DesktopSession& desktop, int key) {
    return desktop.ClickOn(kConfiguratorTitle, DesktopSession::SkinButtonCenter(kMainSkin, key));
}

int ActiveProfile(DesktopSession& desktop) {
    return desktop.KeyboardState().value("active_profile").toInt(-1);
}

// As the user binds a game: on profile 1, "New Game Profile", a name, the game's program picked in
// the file dialog by typing its path, OK, Apply; then profile 0 is chosen again.
void BindToProfile1(DesktopSession& desktop, const QString& game) {
    auto clickProfileManager = [&](int key) {
        return desktop.ClickOn(kProfileManagerTitle, DesktopSession::SkinButtonCenter(kProfileSkin, key));
    };
    ASSERT_TRUE(ClickMain(desktop, kProfile1Button));
    ASSERT_TRUE(ClickMain(desktop, kNewGameProfileButton));
    ASSERT_TRUE(desktop.WaitForWindow(kProfileManagerTitle)) << desktop.ConfiguratorOutput().toStdString();
    ASSERT_TRUE(clickProfileManager(kNameField));
    ASSERT_TRUE(desktop.Type("racer"));

    ASSERT_TRUE(clickProfileManager(kBrowseButton));
    ASSERT_TRUE(desktop.WaitForWindow(kPickerTitle));
    ASSERT_TRUE(desktop.TypeIntoFileDialog(game));
    // The first Return may only close the file name completion the typing opened.
    for (int attempt = 0; attempt < 3 && desktop.FindWindow(kPickerTitle) != 0; ++attempt) {
        ASSERT_TRUE(desktop.Key({"Return"}));
        desktop.WaitForNoWindow(kPickerTitle, 4000);
    }
    ASSERT_EQ(desktop.FindWindow(kPickerTitle), 0u);
    ASSERT_TRUE(clickProfileManager(kProfileOkButton));
    ASSERT_TRUE(desktop.WaitForNoWindow(kProfileManagerTitle));

    ASSERT_TRUE(ClickMain(desktop, kApplyButton));
    ASSERT_TRUE(WaitForApply(desktop));
    alignas(8) ProfileBlock saved{};
    ReadProfileFile(saved, desktop.ProfileFile(1).toStdString());
    EXPECT_EQ(FieldText(saved.ProFileName, kProfileNameUnits), u"RACER");
    EXPECT_EQ(FieldText(saved.GameFile, kGameFileUnits), game.toStdU16String());

    // Another profile is in use when the game starts.
    ASSERT_TRUE(ClickMain(desktop, kProfile0Button));
    ASSERT_TRUE(test::WaitFor([&] { return ActiveProfile(desktop) == 0; }));
}

// Waits up to 2 s from now for the keyboard to be on the profile.
::testing::AssertionResult SwitchesWithin2s(DesktopSession& desktop, int profile) {
    QElapsedTimer clock;
    clock.start();
    if (test::WaitFor([&] { return ActiveProfile(desktop) == profile; }, 2000))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "still on profile " << ActiveProfile(desktop) << " after "
                                         << clock.elapsed() << " ms\n"
                                         << desktop.ConfiguratorOutput().toStdString();
}

// The game is a copy of program installed as ~/Games/Racer/racer, started with arguments that
// title its window "Racer". checkWindow looks at that window once it is shown.
void BindGameAndPlay(const QString& program, const QStringList& arguments,
                     const std::function<void(DesktopSession&, unsigned long)>& checkWindow = {}) {
    DesktopSession desktop;
    StartDesktop(desktop, [&](DesktopSession& d) { Install(program, d.Root() + "/home/Games/Racer/racer"); });
    if (Stopped()) return;
    const QString game = desktop.Root() + "/home/Games/Racer/racer";
    ASSERT_NO_FATAL_FAILURE(BindToProfile1(desktop, game));

    QProcess& racer = desktop.Start(game, arguments);
    ASSERT_TRUE(desktop.WaitForWindow("Racer"));
    if (checkWindow) {
        ASSERT_NO_FATAL_FAILURE(checkWindow(desktop, desktop.FindWindow("Racer")));
    }
    ASSERT_TRUE(test::WaitFor([&] { return desktop.ActiveWindow() == desktop.FindWindow("Racer"); }));
    EXPECT_TRUE(SwitchesWithin2s(desktop, 1));
    racer.kill();
}

TEST(GameProfile, GameBoundInTheWindowSwitchesTheKeyboardWhenItComesToTheFront) {
    BindGameAndPlay(KESTRAVA_TEST_GAME, {"Racer"});
}

// Xt and plain Xlib programs (xmessage stands in) put no _NET_WM_PID on their windows: the X
// server tells which program made the window.
TEST(GameProfile, GameWindowWithoutItsProcessNumberSwitchesToo) {
    BindGameAndPlay("/usr/bin/xmessage", {"-title", "Racer", "Ready"}, [](DesktopSession& desktop, unsigned long window) {
        QString properties;
        ASSERT_EQ(desktop.Run("xprop", {"-id", QString::number(window), "_NET_WM_PID"}, &properties), 0);
        ASSERT_TRUE(properties.contains("not found")) << properties.toStdString();
    });
}


// A Steam library in the home with the game "Racer" installed as app 4242, its manifest as Steam
// writes it; the game's program is a copy of program.
QString InstallSteamGame(DesktopSession& desktop, const QString& program) {
    const QString library = desktop.Root() + "/home/.local/share/Steam/steamapps";
    const QString game = library + "/common/Racer/racer";
    Install(program, game);
    QFile manifest(library + "/appmanifest_4242.acf");
    EXPECT_TRUE(manifest.open(QIODevice::WriteOnly));
    manifest.write("\"AppState\"\n{\n\t\"appid\"\t\t\"4242\"\n\t\"name\"\t\t\"Racer\"\n"
                   "\t\"installdir\"\t\t\"Racer\"\n}\n");
    return game;
}

int SelectProfileCount(DesktopSession& desktop) {
    return desktop.KeyboardState().value("commands").toObject().value("SelectProfile").toInt();
}

// Steam starts a game's launcher, whose window the player sees; the profile names the game's own
// program in the library. The app id Steam gives the launcher's environment ties the two.
TEST(SteamGame, LauncherSteamStartedSwitchesTheProfileOfTheGame) {
    DesktopSession desktop;
    QString game;
    const QString launcher = "/home/Games/Launcher/launcher";
    StartDesktop(desktop, [&](DesktopSession& d) {
        game = InstallSteamGame(d, KESTRAVA_TEST_GAME);
        Install(KESTRAVA_TEST_GAME, d.Root() + launcher);
    });
    if (Stopped()) return;
    ASSERT_NO_FATAL_FAILURE(BindToProfile1(desktop, game));

    desktop.Environment().insert("SteamAppId", "4242");
    QProcess& started = desktop.Start(desktop.Root() + launcher, {"Racer"});
    desktop.Environment().remove("SteamAppId");
    ASSERT_TRUE(desktop.WaitForWindow("Racer"));
    ASSERT_TRUE(test::WaitFor([&] { return desktop.ActiveWindow() == desktop.FindWindow("Racer"); }));
    EXPECT_TRUE(SwitchesWithin2s(desktop, 1));
    started.kill();
}

// Steam Deck game mode: gamescope names the app in front on its display's root window. Here the
// test sets that property, as gamescope would, on the desktop's X display.
TEST(SteamGame, GamescopeFocusedAppSwitchesTheProfileOfTheGameAndSteamsOwnInterfaceNothing) {
    DesktopSession desktop;
    QString game, steam;
    auto setRoot = [&](const QString& property, unsigned long value) {
        return desktop.Run("xprop", {"-root", "-f", property, "32c", "-set", property, QString::number(value)}) == 0;
    };
    auto toldSteamInterface = [&] { return desktop.ConfiguratorOutput().count("gamescope: focused app 769"); };
    StartDesktop(desktop, [&](DesktopSession& d) {
        game = InstallSteamGame(d, KESTRAVA_TEST_GAME);
        steam = d.Root() + "/home/.local/share/Steam/ubuntu12_32/steam";
        Install(KESTRAVA_TEST_GAME, steam);
        // Bound in an earlier session (the game picker has its own tests): the game to profile 1,
        // Steam's own program to profile 2.
        ASSERT_TRUE(WriteSettings(d, [&](SettingsRecord& record) {
            const std::u16string gamePath = game.toStdU16String(), steamPath = steam.toStdU16String();
            std::copy(gamePath.begin(), gamePath.end(), record.Profiles[1].GameFile);
            std::copy(steamPath.begin(), steamPath.end(), record.Profiles[2].GameFile);
        }));
        d.Environment().insert("XDG_CURRENT_DESKTOP", "gamescope");
        d.Environment().insert("KESTRAVA_DEBUG", "1");
        ASSERT_TRUE(setRoot("GAMESCOPE_FOCUSED_APP", 769));  // the session starts in Steam's interface
    });
    if (Stopped()) return;
    ASSERT_TRUE(test::WaitFor([&] { return ActiveProfile(desktop) == 0; }));

    // Steam's interface in front, in its own window: the profile bound to Steam's program stays off.
    const int selected = SelectProfileCount(desktop);
    desktop.Start(steam, {"Steam"});
    ASSERT_TRUE(desktop.WaitForWindow("Steam"));
    const int told = toldSteamInterface();
    ASSERT_TRUE(setRoot("GAMESCOPE_FOCUSED_WINDOW", desktop.FindWindow("Steam")));
    ASSERT_TRUE(test::WaitFor([&] { return toldSteamInterface() > told; })) << desktop.ConfiguratorOutput().toStdString();
    EXPECT_EQ(ActiveProfile(desktop), 0);
    EXPECT_EQ(SelectProfileCount(desktop), selected);

    // The game comes to the front: gamescope names only its app id.
    ASSERT_TRUE(setRoot("GAMESCOPE_FOCUSED_WINDOW", 0));
    ASSERT_TRUE(setRoot("GAMESCOPE_FOCUSED_APP", 4242));
    EXPECT_TRUE(SwitchesWithin2s(desktop, 1));
}

}  // namespace
}  // namespace kestrava::testing
