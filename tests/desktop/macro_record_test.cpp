// Recording a macro as a person does it: real Varnel, Ostrum and virtual keyboard on a private X
// display under openbox; the Macro Manager opened from the main window, a macro added by name,
// keys pressed through XTEST while it records, OK. The macro library file then holds the keys
// with the pauses between them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "settings/MacroLibrary.h"
#include "settings/SettingsFiles.h"
#include "tests/desktop/MacroSteps.h"
#include "tests/desktop/VarnelDesktop.h"

namespace kestrava::testing {
namespace {

constexpr int kToleranceMs = 20;

class MacroRecord : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        const QString why = desktop_.Start(DesktopSession::WindowManager::Openbox);
        if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
        auto record = std::make_unique<SettingsRecord>();
        ClearRecord(*record);
        SetAllProfileDefaults(*record);
        record->KeyboardPlugIn = 1;  // else the configurator closes at once
        const std::string folder = desktop_.SettingsFolder().toStdString();
        ASSERT_TRUE(CreateSettingsFolders(folder));
        ASSERT_TRUE(SaveAllSettings(*record, folder));
        ASSERT_TRUE(desktop_.StartKeyboard());
        ASSERT_TRUE(desktop_.StartConfigurator()) << desktop_.ConfiguratorOutput().toStdString();
    }

    const MacroItem* SavedMacro(std::u16string_view name) {
        LoadMacroLibrary(library_, desktop_.SettingsFolder().toStdString());
        for (std::size_t i = 0; i < library_.Count(); ++i) {
            if (name == library_.At(i).ItemName) return &library_.At(i);
        }
        return nullptr;
    }

    DesktopSession desktop_;
    MacroLibrary library_;
};

TEST_F(MacroRecord, KeysAndThePausesBetweenThemReachTheMacroLibrary) {
    std::vector<qint64> pauses;
    ASSERT_NO_FATAL_FAILURE(
        RecordMacro(desktop_, "Fire", true,
                    {{"a", true, 200}, {"a", false, 300}, {"b", true, 0}, {"b", false, 0}}, &pauses));
    const MacroItem* fire = SavedMacro(u"Fire");
    ASSERT_NE(fire, nullptr) << "sequence.dat holds Fire";
    ASSERT_EQ(fire->ItemEventCount, 4);
    const MacroEvent expected[] = {{0x04, 1, 0}, {0x04, 2, 0}, {0x05, 1, 0}, {0x05, 2, 0}};
    for (int i = 0; i < 4; ++i) {
        const MacroEvent& e = fire->ItemEvents[i];
        EXPECT_EQ(e.Code, expected[i].Code) << i;
        EXPECT_EQ(e.Action, expected[i].Action) << i;
        if (i < 3) {
            EXPECT_LE(std::abs(e.Delay - pauses[static_cast<std::size_t>(i)]), kToleranceMs)
                << "event " << i << ": stored " << e.Delay << " ms, paused "
                << pauses[static_cast<std::size_t>(i)];
        }
    }
    RecordProperty("stored_vs_paused_ms", QStringLiteral("%1/%2 %3/%4 %5/%6")
                                              .arg(fire->ItemEvents[0].Delay)
                                              .arg(pauses[0])
                                              .arg(fire->ItemEvents[1].Delay)
                                              .arg(pauses[1])
                                              .arg(fire->ItemEvents[2].Delay)
                                              .arg(pauses[2])
                                              .toStdString());
    EXPECT_GE(fire->ItemEvents[0].Delay, 200);
    EXPECT_GE(fire->ItemEvents[1].Delay, 300);
    EXPECT_EQ(fire->ItemEvents[3].Delay, 0) << "the last event has no delay";
}

}  // namespace
}  // namespace kestrava::testing
