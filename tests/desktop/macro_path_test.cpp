// The whole macro path as a person takes it: real Varnel, Ostrum and virtual keyboard on a private
// X display under openbox. A macro is recorded in the Macro Manager with the pauses between the
// keys, bound to M1 from its menu, M2 gets a key combination, and Apply. The macro library, the
// profile file and the keyboard then hold what was done.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <string>
#include <memory>

#include "settings/KeyboardDelay.h"
#include "settings/MacroLibrary.h"
#include "settings/SettingsFiles.h"
#include "tests/desktop/MacroSteps.h"
#include "tests/desktop/VarnelDesktop.h"

namespace kestrava::testing {
namespace {

constexpr int kToleranceMs = 20;
constexpr MacroEvent kKeys[] = {{0x04, 1, 0}, {0x04, 2, 0}, {0x05, 1, 0}, {0x05, 2, 0}};

class MacroPath : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        const QString why = desktop_.Start(DesktopSession::WindowManager::Openbox);
        if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(WriteSettings(desktop_));
        ASSERT_TRUE(desktop_.StartKeyboard());
        ASSERT_TRUE(desktop_.StartConfigurator()) << Output();
    }

    const MacroItem* SavedMacro(std::u16string_view name) {
        LoadMacroLibrary(library_, desktop_.SettingsFolder().toStdString());
        for (std::size_t i = 0; i < library_.Count(); ++i) {
            if (name == library_.At(i).ItemName) return &library_.At(i);
        }
        return nullptr;
    }

    // The recorded keys, each delay within the window its pause can have had, and 0 on the last.
    void ExpectRecorded(const MacroEvent* events, int count, const std::vector<PauseWindow>& pauses) {
        ASSERT_EQ(count, 4);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(events[i].Code, kKeys[i].Code) << i;
            EXPECT_EQ(events[i].Action, kKeys[i].Action) << i;
            if (i + 1 < count) {
                const PauseWindow& paused = pauses[static_cast<std::size_t>(i)];
                const std::string shown = std::to_string(i) + ": " + Shown(events[i], paused);
                EXPECT_GE(events[i].Delay, paused.shortest - kToleranceMs) << shown;
                EXPECT_LE(events[i].Delay, paused.longest + kToleranceMs) << shown;
            }
        }
        EXPECT_GE(events[0].Delay, 200);
        EXPECT_GE(events[1].Delay, 300);
        EXPECT_EQ(events[3].Delay, 0) << "the last event has no delay";
    }

    static std::string Shown(const MacroEvent& event, const PauseWindow& paused) {
        return "stored " + std::to_string(event.Delay) + " ms, paused " + std::to_string(paused.shortest) +
               " to " + std::to_string(paused.longest);
    }

    std::string Output() { return desktop_.ConfiguratorOutput().toStdString(); }

    DesktopSession desktop_;
    MacroLibrary library_;
};

TEST_F(MacroPath, RecordedMacroAndKeyCombinationReachTheFilesAndTheKeyboard) {
    std::vector<PauseWindow> pauses;
    ASSERT_NO_FATAL_FAILURE(
        RecordMacro(desktop_, "Fire", true,
                    {{"a", true, 200}, {"a", false, 300}, {"b", true, 100}, {"b", false, 0}}, &pauses));
    const MacroItem* fire = SavedMacro(u"Fire");
    ASSERT_NE(fire, nullptr) << "sequence.dat holds Fire";
    ASSERT_NO_FATAL_FAILURE(ExpectRecorded(fire->ItemEvents, fire->ItemEventCount, pauses));
    std::string stored;
    for (std::size_t i = 0; i < pauses.size(); ++i) stored += Shown(fire->ItemEvents[i], pauses[i]) + "; ";
    RecordProperty("stored_vs_paused_ms", stored);

    ASSERT_TRUE(ShowMacroKeysPage(desktop_));
    ASSERT_TRUE(BindMacroToKey(desktop_, 0, 0)) << Output();
    // The manager opened from M1's menu and cancelled leaves the library as it was.
    ASSERT_TRUE(OpenMacroManagerFromKey(desktop_, 0)) << Output();
    ASSERT_NO_FATAL_FAILURE(ClickInMacroManager(desktop_, kMacroCancelButton));
    ASSERT_TRUE(desktop_.WaitForNoWindow(kMacroManagerTitle, 20000));
    ASSERT_TRUE(SetKeyCombination(desktop_, 1, {"g"}, "vkcode=47,scancode=22", {kShiftOption})) << Output();
    ASSERT_TRUE(desktop_.ClickOn("Kestrava", DesktopSession::SkinButtonCenter(kMainSkin, kApplyButton)));
    ASSERT_TRUE(WaitForApply(desktop_));

    fire = SavedMacro(u"Fire");
    ASSERT_NE(fire, nullptr) << "sequence.dat still holds Fire";
    ProfileBlock saved{};
    ReadProfileFile(saved, desktop_.ProfileFile(0).toStdString());
    const MacroKeyInfo& m1 = saved.MacroKeyInfo[0];
    EXPECT_EQ(m1.Kind, kKindMacro);
    EXPECT_EQ(std::u16string(m1.Name), u"Fire");
    ASSERT_NO_FATAL_FAILURE(ExpectRecorded(m1.Events, m1.EventCount, pauses));
    const MacroKeyInfo& m2 = saved.MacroKeyInfo[1];
    EXPECT_EQ(m2.Kind, kKindKeyCombination);
    EXPECT_EQ(m2.Modifiers, 3) << "Ctrl kept from the factory setting, Shift added";
    EXPECT_EQ(m2.KeyCode, 0x0A);

    // The keyboard decodes M1's stream into the same events; it keeps delays in 10 ms steps. (B is
    // held for 100 ms: a 10 ms delay before an event of the other kind is written as the same bytes
    // as no delay and that event's marker, so the keyboard's reading of it cannot be told.)
    const QJsonArray macros =
        desktop_.KeyboardState().value("profiles").toArray().at(0).toObject().value("macros").toArray();
    const QJsonArray events = macros.at(0).toObject().value("events").toArray();
    ASSERT_EQ(events.size(), 4) << macros.at(0).toObject().value("text").toString().toStdString();
    for (int k = 0; k < 4; ++k) {
        const QJsonObject event = events.at(k).toObject();
        EXPECT_EQ(event.value("code").toInt(), m1.Events[k].Code) << k;
        EXPECT_EQ(event.value("action").toString(), m1.Events[k].Action == 1 ? "press" : "release") << k;
        EXPECT_EQ(event.value("delay_ms").toInt(), m1.Events[k].Delay / 10 * 10) << k;
    }
}

// The delay after event k as the keyboard reads it back: in its 10 ms steps, and none where 10 ms
// before an event of the other kind writes the same byte as that event's marker. A recording on a
// loaded machine can take 10 ms between quick taps.
uint16_t ReadableDelay(const MacroItem& item, int k) {
    const uint16_t delay = KeyboardDelay(item.ItemEvents[k].Delay);
    const bool otherKindNext =
        k + 1 < item.ItemEventCount && (item.ItemEvents[k + 1].Action == 2) != (item.ItemEvents[k].Action == 2);
    return delay == kKeyboardDelayStep && otherKindNext ? 0 : delay;
}

// Quick taps as a recording takes them: the keys go down and up within a few milliseconds of each
// other. Bound to M1 and applied, the keyboard reads every event, in order.
TEST_F(MacroPath, QuickTapsReachTheKeyboardReadable) {
    const char* const keys[] = {"a", "s", "d"};
    ASSERT_NO_FATAL_FAILURE(RecordMacroPlayedBy(desktop_, "Taps", true, 6, [&] {
        QStringList chain;
        for (const char* key : keys) chain << "keydown" << "--delay" << "0" << key << "keyup" << "--delay" << "0" << key;
        ASSERT_EQ(desktop_.Run("xdotool", chain), 0);
    }));
    const MacroItem* taps = SavedMacro(u"Taps");
    ASSERT_NE(taps, nullptr) << "sequence.dat holds Taps";
    ASSERT_EQ(taps->ItemEventCount, 6);
    ASSERT_TRUE(ShowMacroKeysPage(desktop_));
    ASSERT_TRUE(BindMacroToKey(desktop_, 0, 0)) << Output();
    ASSERT_TRUE(desktop_.ClickOn("Kestrava", DesktopSession::SkinButtonCenter(kMainSkin, kApplyButton)));
    ASSERT_TRUE(WaitForApply(desktop_));

    const uint8_t codes[] = {0x04, 0x04, 0x16, 0x16, 0x07, 0x07};
    const QJsonObject macro = desktop_.KeyboardState()
                                  .value("profiles").toArray().at(0).toObject()
                                  .value("macros").toArray().at(0).toObject();
    const QJsonArray events = macro.value("events").toArray();
    ASSERT_EQ(events.size(), 6) << macro.value("text").toString().toStdString();
    for (int k = 0; k < 6; ++k) {
        const QJsonObject event = events.at(k).toObject();
        EXPECT_EQ(event.value("code").toInt(), codes[k]) << k;
        EXPECT_EQ(event.value("action").toString(), k % 2 == 0 ? "press" : "release") << k;
        EXPECT_EQ(event.value("delay_ms").toInt(), ReadableDelay(*taps, k)) << k << ": as stored and shown";
    }
    RecordProperty("stored_delays_ms", QStringLiteral("%1 %2 %3 %4 %5")
                                           .arg(taps->ItemEvents[0].Delay)
                                           .arg(taps->ItemEvents[1].Delay)
                                           .arg(taps->ItemEvents[2].Delay)
                                           .arg(taps->ItemEvents[3].Delay)
                                           .arg(taps->ItemEvents[4].Delay)
                                           .toStdString());
}

}  // namespace
}  // namespace kestrava::testing
