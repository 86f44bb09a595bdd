// Binding macro keys as a person does it: real Varnel, Ostrum and virtual keyboard on a private
// X display under openbox; a recorded macro bound to M1 from its menu, a key combination typed
// into M2's dialog, then Apply; the profile file and the keyboard then hold both.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

#include "settings/MacroLibrary.h"
#include "settings/SettingsFiles.h"
#include "settings/SettingsRecord.h"
#include "tests/desktop/MacroSteps.h"
#include "tests/desktop/VarnelDesktop.h"

namespace kestrava::testing {
namespace {

// Fire as the recorder leaves it: A held about 200 ms, then B after 300 ms; the last delay 0.
constexpr MacroEvent kFire[] = {{0x04, 1, 200}, {0x04, 2, 300}, {0x05, 1, 40}, {0x05, 2, 0}};
constexpr int kFireEvents = static_cast<int>(std::size(kFire));

class MacroKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        const QString why = desktop_.Start(DesktopSession::WindowManager::Openbox);
        if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    }

    // Default profiles, and a library that holds Jump and Fire.
    void WriteSettingsAndLibrary() {
        ASSERT_TRUE(WriteSettings(desktop_));
        MacroLibrary library;
        AddNamedMacro(library, u"Jump");
        library.At(0).ItemEventCount = 2;
        library.At(0).ItemEvents[0] = {0x2C, 1, 10};
        library.At(0).ItemEvents[1] = {0x2C, 2, 0};
        AddNamedMacro(library, u"Fire");
        MacroItem& fire = library.At(1);
        fire.ItemRepeatCount = 1;
        fire.ItemEventCount = kFireEvents;
        std::copy(std::begin(kFire), std::end(kFire), fire.ItemEvents);
        ASSERT_TRUE(SaveMacroLibrary(library, desktop_.SettingsFolder().toStdString()));
    }

    void Apply() {
        ASSERT_TRUE(desktop_.ClickOn("Kestrava", DesktopSession::SkinButtonCenter(kMainSkin, kApplyButton)));
        ASSERT_TRUE(desktop_.WaitForNoWindow("Waiting", kWaitingDialogGoneMs)) << Output();
    }

    std::string Output() { return desktop_.ConfiguratorOutput().toStdString(); }

    DesktopSession desktop_;
};

TEST_F(MacroKeys, AMacroAndAKeyCombinationBoundOnThePageReachTheFileAndTheKeyboard) {
    ASSERT_NO_FATAL_FAILURE(WriteSettingsAndLibrary());
    ASSERT_TRUE(desktop_.StartKeyboard());
    ASSERT_TRUE(desktop_.StartConfigurator()) << Output();
    ASSERT_TRUE(ShowMacroKeysPage(desktop_));

    ASSERT_TRUE(BindMacroToKey(desktop_, 0, 1)) << Output();
    EXPECT_FALSE(macro_steps::MenuShownAt(desktop_, macro_steps::MenuCorner(0) + QPoint(10, 10)));
    ASSERT_TRUE(SetKeyCombination(desktop_, 1, {"g"}, "vkcode=47,scancode=22", {kShiftOption})) << Output();
    Apply();

    ProfileBlock saved{};
    ReadProfileFile(saved, desktop_.ProfileFile(0).toStdString());
    const MacroKeyInfo& m1 = saved.MacroKeyInfo[0];
    EXPECT_EQ(m1.Kind, 3);
    EXPECT_EQ(std::u16string(m1.Name), u"Fire");
    EXPECT_EQ(m1.RepeatCount, 1);
    EXPECT_EQ(m1.MacroIndex, 1);
    ASSERT_EQ(m1.EventCount, kFireEvents);
    for (int k = 0; k < kFireEvents; ++k) {
        EXPECT_EQ(m1.Events[k].Code, kFire[k].Code) << k;
        EXPECT_EQ(m1.Events[k].Action, kFire[k].Action) << k;
        EXPECT_EQ(m1.Events[k].Delay, kFire[k].Delay) << k;
    }
    const MacroKeyInfo& m2 = saved.MacroKeyInfo[1];
    EXPECT_EQ(m2.Kind, 2);
    EXPECT_EQ(m2.Modifiers, 3) << "Ctrl kept from the factory setting, Shift added";
    EXPECT_EQ(m2.KeyCode, 0x0A);

    // The keyboard plays M1 as Fire's events.
    const QJsonArray macros =
        desktop_.KeyboardState().value("profiles").toArray().at(0).toObject().value("macros").toArray();
    const QJsonObject stream = macros.at(0).toObject();
    EXPECT_TRUE(stream.value("received").toBool());
    const QJsonArray events = stream.value("events").toArray();
    ASSERT_EQ(events.size(), kFireEvents) << stream.value("text").toString().toStdString();
    for (int k = 0; k < kFireEvents; ++k) {
        const QJsonObject event = events.at(k).toObject();
        EXPECT_EQ(event.value("code").toInt(), kFire[k].Code) << k;
        EXPECT_EQ(event.value("action").toString(), kFire[k].Action == 1 ? "press" : "release") << k;
        EXPECT_EQ(event.value("delay_ms").toInt(), kFire[k].Delay) << k;
    }
    // M2: both modifiers are held around G.
    QStringList m2Stream;
    for (const QJsonValue& event : macros.at(1).toObject().value("events").toArray())
        m2Stream << event.toObject().value("action").toString() + " " +
                        event.toObject().value("key").toString();
    EXPECT_EQ(m2Stream.join(", "),
              "press Left Ctrl, press Left Shift, press G, release Left Shift, release Left Ctrl, release G");
}

}  // namespace
}  // namespace kestrava::testing
