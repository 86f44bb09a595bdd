// A game bound and switched to, as a person does it: on profile 1 the user opens "New Game
// Profile", types a name, picks the game's program in the file dialog by typing its path, OK,
// Apply; later the game comes to the front and the keyboard switches to profile 1 by itself.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <functional>

#include "VarnelDesktop.h"
#include "protocol/ProgramMessages.h"
#include "settings/SettingsFiles.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/Wait.h"

namespace kestrava::testing {
namespace {

constexpr char kProfileSkin[] = "skin_Profile.ini";
constexpr int kProfile0Button = 10;
constexpr int kProfile1Button = 11;
constexpr int kNewGameProfileButton = 6;
constexpr int kNameField = 1, kBrowseButton = 3, kProfileOkButton = 4;
// The English window titles of the profile manager and its game picker.
constexpr char kProfileManagerTitle[] = "Game Profile";
constexpr char kPickerTitle[] = "Game program";

std::u16string FieldText(const char16_t* field, std::size_t units) {
    return std::u16string(field, std::find(field, field + units, u'\0'));
}

// The game is a copy of program installed as ~/Games/Racer/racer, started with arguments that
// title its window "Racer". checkWindow looks at that window once it is shown.
void BindGameAndPlay(const QString& program, const QStringList& arguments,
                     const std::function<void(DesktopSession&, unsigned long)>& checkWindow = {}) {
    EnsureApp();
    DesktopSession desktop;
    const QString why = desktop.Start(DesktopSession::WindowManager::Openbox);
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();

    // The user's home: a desktop folder, and the game installed under ~/Games.
    const QString home = desktop.Root() + "/home";
    ASSERT_TRUE(QDir().mkpath(home + "/Desktop") && QDir().mkpath(home + "/Games/Racer"));
    const QString game = home + "/Games/Racer/racer";
    ASSERT_TRUE(QFile::copy(program, game));
    desktop.Environment().insert("HOME", home);
    desktop.Environment().insert("LANGUAGE", "en");
    desktop.Environment().insert("LC_ALL", "C.UTF-8");
    ASSERT_TRUE(desktop.StartKeyboard());
    ASSERT_TRUE(desktop.StartConfigurator()) << desktop.ConfiguratorOutput().toStdString();

    auto clickMain = [&](int key) {
        return desktop.ClickOn(kConfiguratorTitle, DesktopSession::SkinButtonCenter(kMainSkin, key));
    };
    auto clickProfileManager = [&](int key) {
        return desktop.ClickOn(kProfileManagerTitle, DesktopSession::SkinButtonCenter(kProfileSkin, key));
    };
    ASSERT_TRUE(clickMain(kProfile1Button));
    ASSERT_TRUE(clickMain(kNewGameProfileButton));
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

    ASSERT_TRUE(clickMain(kApplyButton));
    ASSERT_TRUE(WaitForApply(desktop));
    alignas(8) ProfileBlock saved{};
    ReadProfileFile(saved, desktop.ProfileFile(1).toStdString());
    EXPECT_EQ(FieldText(saved.ProFileName, kProfileNameUnits), u"RACER");
    EXPECT_EQ(FieldText(saved.GameFile, kGameFileUnits), game.toStdU16String());

    // Another profile is in use when the game starts.
    ASSERT_TRUE(clickMain(kProfile0Button));
    ASSERT_TRUE(
        test::WaitFor([&] { return desktop.KeyboardState().value("active_profile").toInt(-1) == 0; }));

    QProcess& racer = desktop.Start(game, arguments);
    ASSERT_TRUE(desktop.WaitForWindow("Racer"));
    if (checkWindow) {
        ASSERT_NO_FATAL_FAILURE(checkWindow(desktop, desktop.FindWindow("Racer")));
    }
    QElapsedTimer inFront;
    ASSERT_TRUE(test::WaitFor([&] { return desktop.ActiveWindow() == desktop.FindWindow("Racer"); }));
    inFront.start();
    EXPECT_TRUE(
        test::WaitFor([&] { return desktop.KeyboardState().value("active_profile").toInt(-1) == 1; }, 2000))
        << "after " << inFront.elapsed() << " ms\n"
        << desktop.ConfiguratorOutput().toStdString();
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

}  // namespace
}  // namespace kestrava::testing
