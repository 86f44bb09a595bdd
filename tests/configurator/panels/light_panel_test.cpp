// The lighting page offscreen: captions from the working record, the menus its buttons open
// (driven from the keyboard) and what a choice stores.

#include <gtest/gtest.h>

#include <memory>

#include "configurator/panels/CDlgLightCtrlPanel.h"
#include "configurator/panels/LightPanelCore.h"
#include "tests/configurator/panels/PanelsTestSupport.h"

namespace kestrava {
namespace {

class LightPanel : public ::testing::Test {
  protected:
    // Also called by a test to start over: it resets the record, then replaces the panel with a
    // new one on that same record. PutSettingToControl runs last because it reads the current
    // profile from the record.
    void SetUp() override {
        testing::EnsurePanelsApplication();
        ClearRecord(*record_);
        SetAllProfileDefaults(*record_);
        record_->CurrentProfile = 0;
        panel_ = std::make_unique<CDlgLightCtrlPanel>(*record_, nullptr);
        panel_->PutSettingToControl();
        panel_->show();
    }
    // value() gives an empty string for a number outside the list, so a missing text fails a
    // comparison instead of stopping the run.
    QString Text(int number) const { return panel_->Texts().value(number - kFirstLightText); }
    QPoint BelowLeft(const QWidget* button) const { return button->mapToGlobal(QPoint(0, button->height())); }

    // Declared before the panel, so it is destroyed after it; the panel works directly on this
    // record.
    std::unique_ptr<SettingsRecord> record_ = std::make_unique<SettingsRecord>();
    std::unique_ptr<CDlgLightCtrlPanel> panel_;
};

TEST_F(LightPanel, LoadsItsTextsAndButtons) {
    ASSERT_EQ(panel_->Texts().size(), kLightTextCount);
    EXPECT_EQ(Text(1110), "Steady") << "the English texts beside the program";
    const struct {
        CBitmapBtn* button;
        int entry;
    } buttons[] = {{panel_->EffectButton(), 0}, {panel_->LevelButton(), 1}};
    for (const auto& b : buttons) {
        const SkinButtonPos pos = panel_->ButtonPos(b.entry);
        // right and bottom are exclusive, but a QRect built from two points includes the second
        // one, hence the -1: left 10 and right 30 give a width of 20.
        EXPECT_EQ(b.button->geometry(),
                  QRect(QPoint(pos.left, pos.top), QPoint(pos.right - 1, pos.bottom - 1)));
    }
}

// Profile 3 is changed while profile 0 keeps its defaults, so the captions can only match if the
// page follows CurrentProfile. Effects 5 and 0 leave the button empty, while level 9 reads as Off.
TEST_F(LightPanel, ShowsTheCurrentProfile) {
    EXPECT_EQ(panel_->EffectButton()->text(), Text(1110)) << "a fresh profile 0 is steady";
    EXPECT_EQ(panel_->LevelButton()->text(), "20%");
    const struct {
        int effect, level;
        QString effectCaption, levelCaption;
    } cases[] = {
        {2, 5, "Breathing", "Pulse"},
        {3, 4, "Ripple", "100%"},
        {5, 9, "", "Off"},
        {0, 1, "", "Off"},
    };
    for (const auto& c : cases) {
        record_->CurrentProfile = 3;
        record_->Profiles[3].LtEffectType = c.effect;
        record_->Profiles[3].iLtPulsation = c.level;
        panel_->PutSettingToControl();
        EXPECT_EQ(panel_->EffectButton()->text(), c.effectCaption) << c.effect;
        EXPECT_EQ(panel_->LevelButton()->text(), c.levelCaption) << c.level;
    }
}

// With nothing selected at first, Down goes to the first item and Up to the last. Three Downs
// reach Ripple, which stores effect 3. Leaving with Escape, even after moving to an item, stores
// nothing.
TEST_F(LightPanel, MenusChosenFromTheKeyboardStoreTheirValue) {
    const struct {
        const char* name;
        bool effectMenu;
        std::vector<Qt::Key> keys;
        int effect, level;  // stored in profile 2
        QString caption;
    } cases[] = {
        {"first effect", true, {Qt::Key_Down, Qt::Key_Return}, 2, 2, "Breathing"},
        {"third effect", true, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, 3, 2, "Ripple"},
        {"effect menu left", true, {Qt::Key_Down, Qt::Key_Escape}, 1, 2, "Steady"},
        {"first level", false, {Qt::Key_Down, Qt::Key_Return}, 1, 1, "Off"},
        {"last level", false, {Qt::Key_Up, Qt::Key_Return}, 1, 5, "Pulse"},
        {"fourth level",
         false,
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter},
         1,
         4,
         "100%"},
        {"level menu left", false, {Qt::Key_Escape}, 1, 2, "20%"},
    };
    const QStringList effectItems = {"Breathing", "Steady", "Ripple"};
    const QStringList levelItems = {"Off", "20%", "60%", "100%", "Pulse"};
    for (const auto& c : cases) {
        // Every row starts from a reset record and a new panel, so a choice stored by the row
        // before cannot pass for this one's.
        SetUp();
        record_->CurrentProfile = 2;
        // Effect 1 and level 2 are the starting point; the field that a row's menu does not serve
        // must still hold its value at the end.
        record_->Profiles[2].LtEffectType = 1;
        record_->Profiles[2].iLtPulsation = 2;
        panel_->PutSettingToControl();
        CBitmapBtn* button = c.effectMenu ? panel_->EffectButton() : panel_->LevelButton();
        // Has to be set up before the click, because the menu is opened, used and closed before
        // mouseClick returns. By then seen holds what the menu showed.
        const auto seen = testing::TypeIntoNextMenu(c.keys);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(seen->shown) << c.name;
        EXPECT_EQ(seen->topLeft, BelowLeft(button)) << c.name;
        EXPECT_EQ(seen->items, c.effectMenu ? effectItems : levelItems) << c.name;
        EXPECT_EQ(record_->Profiles[2].LtEffectType, c.effect) << c.name;
        EXPECT_EQ(record_->Profiles[2].iLtPulsation, c.level) << c.name;
        EXPECT_EQ(button->text(), c.caption) << c.name;
        EXPECT_EQ(record_->Profiles[0].LtEffectType, 1) << c.name << ": only the current profile";
    }
}

// The stored value and the caption part ways here: 2008 refreshes no button, so Steady stays
// although effect 4 is stored. Reading the record again would give the empty caption of effect 4.
TEST_F(LightPanel, TheHiddenEffectIdStoresFourAndKeepsTheCaption) {
    panel_->OnMenuChoice(2008);
    EXPECT_EQ(record_->Profiles[0].LtEffectType, 4);
    EXPECT_EQ(panel_->EffectButton()->text(), "Steady");
}

}  // namespace
}  // namespace kestrava
