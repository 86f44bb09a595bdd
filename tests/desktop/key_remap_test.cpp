// Remapping keys on the keyboard page as a person does it: real Varnel, Ostrum and virtual
// keyboard on a private X display under openbox; keys clicked on the picture, new keys pressed
// through XTEST while the key assignment dialog holds the keyboard, then Apply.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QThread>

#include <memory>

#include "settings/SettingsFiles.h"
#include "settings/SettingsRecord.h"
#include "tests/desktop/VarnelDesktop.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/Wait.h"

namespace kestrava::testing {
namespace {

constexpr char kDialogTitle[] = "Key Assignment";
constexpr int kDialogOkButton = 2, kDialogCancelButton = 3, kDialogDefaultButton = 5;
// Key positions on the picture.
constexpr int kA = 45, kS = 46, kD = 47, kZ = 58, kX = 59, kC = 60, kV = 61, kB = 62;

class KeyRemap : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        const QString why = desktop_.Start(DesktopSession::WindowManager::Openbox);
        if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    }

    // Settings as a user may have them: profile 1 already holds the most customisations allowed.
    void WriteSettingsWithFullProfile1() {
        ASSERT_TRUE(WriteSettings(desktop_, [](SettingsRecord& record) {
            for (int i = 0; i < 30; ++i) record.Profiles[1].standardkey[i] = 0x2C;
            record.Profiles[1].MacroKeyInfo[0].Kind = 6;
            record.Profiles[1].MacroKeyInfo[1].Kind = 6;
        }));
    }

    void Start() {
        ASSERT_TRUE(desktop_.StartKeyboard());
        ASSERT_TRUE(desktop_.StartConfigurator()) << Output();
    }

    std::string Output() { return desktop_.ConfiguratorOutput().toStdString(); }

    void ClickKey(int position) { ASSERT_TRUE(desktop_.ClickOn("Kestrava", PagePoint(position))); }

    // A key of the picture in the main window: the page sits at (1, 100).
    static QPoint PagePoint(int position) {
        return DesktopSession::SkinButtonCenter(kPageSkin, kFirstKeyButton + position) + QPoint(1, 100);
    }

    // Opens the dialog of position and waits until it holds the keyboard.
    void OpenDialog(int position) {
        ClickKey(position);
        ASSERT_TRUE(desktop_.WaitForWindow(kDialogTitle, 20000)) << Output();
        ASSERT_TRUE(test::WaitFor([&] { return desktop_.KeyboardGrabbed(); }))
            << "the dialog takes the keyboard";
    }

    void ClickInDialog(int button) {
        ASSERT_TRUE(desktop_.ClickOn(kDialogTitle, DesktopSession::SkinButtonCenter(kKeyAssignSkin, button)));
    }

    void EndDialog(int button) {
        ClickInDialog(button);
        ASSERT_TRUE(desktop_.WaitForNoWindow(kDialogTitle, 20000));
        EXPECT_TRUE(test::WaitFor([&] { return !desktop_.KeyboardGrabbed(); }))
            << "the keyboard is free again once the dialog has ended";
    }

    // Marks where the keys pressed next start in the configurator's output.
    void Mark() { mark_ = desktop_.ConfiguratorOutput().size(); }
    // Waits until the keys pressed since the mark reached the dialog: each writes one debug line.
    bool Captured(const QString& line) {
        return test::WaitFor([&] { return desktop_.ConfiguratorOutput().indexOf(line, mark_) >= 0; });
    }

    void Remap(int position, const QStringList& keys, const QString& lastLine) {
        OpenDialog(position);
        Mark();
        ASSERT_TRUE(desktop_.Key(keys));
        ASSERT_TRUE(Captured(lastLine)) << Output();
        EndDialog(kDialogOkButton);
    }

    void Apply() {
        ASSERT_TRUE(desktop_.ClickOn("Kestrava", DesktopSession::SkinButtonCenter(kMainSkin, kApplyButton)));
        ASSERT_TRUE(WaitForApply(desktop_));
    }

    ProfileBlock SavedProfile(int profile) {
        ProfileBlock block{};
        ReadProfileFile(block, desktop_.ProfileFile(profile).toStdString());
        return block;
    }

    // The virtual keyboard's decoded remaps of profile: key name -> what it sends.
    QMap<QString, QString> KeyboardRemaps(int profile) {
        QMap<QString, QString> remaps;
        const QJsonArray profiles = desktop_.KeyboardState().value("profiles").toArray();
        for (const QJsonValue& remap : profiles.at(profile).toObject().value("remaps").toArray())
            remaps.insert(remap.toObject().value("key").toString(),
                          remap.toObject().value("sends").toString());
        return remaps;
    }

    DesktopSession desktop_;
    qsizetype mark_ = 0;
};

TEST_F(KeyRemap, KeysChosenInTheDialogReachTheFileAndTheKeyboard) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Remap(kA, {"b"}, "vkcode=42,scancode=30");
    Remap(kZ, {"KP_Enter"}, "vkcode=d,scancode=1c");
    Remap(kX, {"Return"}, "vkcode=d,scancode=1c");

    // Shift held: still the B key. The dialog is confirmed before Shift is let go.
    OpenDialog(kS);
    Mark();
    ASSERT_TRUE(desktop_.KeyDown("shift"));
    ASSERT_TRUE(desktop_.Key({"b"}));
    ASSERT_TRUE(Captured("vkcode=42,scancode=30\nvkcode=42,scancode=30\n")) << Output();
    EndDialog(kDialogOkButton);
    ASSERT_TRUE(desktop_.KeyUp("shift"));

    // AltGr held: still the C key.
    ASSERT_EQ(desktop_.Run("setxkbmap", {"-layout", "us", "-option", "lv3:ralt_switch"}), 0);
    OpenDialog(kD);
    Mark();
    ASSERT_TRUE(desktop_.KeyDown("ISO_Level3_Shift"));
    ASSERT_TRUE(desktop_.Key({"c"}));
    ASSERT_TRUE(Captured("vkcode=43,scancode=2e")) << Output();
    EndDialog(kDialogOkButton);
    ASSERT_TRUE(desktop_.KeyUp("ISO_Level3_Shift"));

    // Escape and Alt+F4 are keys to choose, not ways out; Cancel then stores nothing.
    OpenDialog(kC);
    Mark();
    ASSERT_TRUE(desktop_.Key({"Escape", "alt+F4"}));
    ASSERT_TRUE(Captured("vkcode=73,scancode=3e")) << Output();
    QThread::msleep(500);
    EXPECT_NE(desktop_.FindWindow(kDialogTitle), 0u) << "Escape and Alt+F4 leave the dialog open";
    EndDialog(kDialogCancelButton);

    // The default button puts a changed key back.
    Remap(kV, {"b"}, "vkcode=42,scancode=30");
    OpenDialog(kV);
    ClickInDialog(kDialogDefaultButton);
    EndDialog(kDialogOkButton);

    Apply();
    const ProfileBlock saved = SavedProfile(0);
    const struct {
        int position;
        uint8_t code;
        const char* key;
    } expected[] = {
        {kA, 0x05, "A"}, {kZ, 0x58, "Z"},     {kX, 0x28, "X"},     {kS, 0x05, "S"},
        {kD, 0x06, "D"}, {kC, 0x06, nullptr}, {kV, 0x19, nullptr},
    };
    const QMap<QString, QString> remaps = KeyboardRemaps(0);
    for (const auto& e : expected) {
        EXPECT_EQ(saved.standardkey[e.position], e.code) << "position " << e.position;
        if (!e.key) continue;
        EXPECT_TRUE(remaps.value(e.key).contains(QString::asprintf("(usage 0x%02x)", e.code)))
            << e.key << " sends " << remaps.value(e.key).toStdString();
    }
    EXPECT_EQ(remaps.size(), 5) << "C and V send their own keys";
}

TEST_F(KeyRemap, NoDialogOpensBeyondTheCustomisationLimit) {
    ASSERT_NO_FATAL_FAILURE(WriteSettingsWithFullProfile1());
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(desktop_.ClickOn("Kestrava", DesktopSession::SkinButtonCenter(kMainSkin, kProfile1Button)));
    QThread::msleep(300);
    ClickKey(kB);
    EXPECT_FALSE(desktop_.WaitForWindow(kDialogTitle, 2000)) << "the 33rd customisation opens nothing";
    // Profile 0 has room: its keys open the dialog.
    ASSERT_TRUE(
        desktop_.ClickOn("Kestrava", DesktopSession::SkinButtonCenter(kMainSkin, kProfile1Button - 1)));
    QThread::msleep(300);
    OpenDialog(kB);
    EndDialog(kDialogCancelButton);
}

}  // namespace
}  // namespace kestrava::testing

namespace kestrava::testing {
namespace {

// The capture's own checks on a real X display with a window manager.
TEST(KeyCaptureUnderOpenbox, HoldsTheKeyboardOnlyWhileItsWindowLives) {
    EnsureApp();
    DesktopSession desktop;
    const QString why = desktop.Start(DesktopSession::WindowManager::Openbox);
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    QString out;
    const int status = desktop.Run(QStringLiteral(KESTRAVA_BIN_DIR "/../tests/panels_tests"),
                                   {"--gtest_filter=KeyCaptureOnX11.*"}, &out, 60000);
    EXPECT_EQ(status, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 4 tests.")) << out.toStdString();
    EXPECT_FALSE(out.contains("SKIPPED")) << out.toStdString();
}

}  // namespace
}  // namespace kestrava::testing
