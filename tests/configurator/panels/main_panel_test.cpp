// The keyboard page offscreen: its key buttons, what a click asks and stores, and the pressed
// look after refreshes.

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

#include "configurator/panels/CDlgKeyAssi.h"
#include "configurator/panels/CDlgMainCtrlPanel.h"
#include "configurator/panels/MainPanelCore.h"
#include "tests/configurator/panels/PanelsTestSupport.h"
#include "tests/configurator/panels/PanelsTestData.h"

namespace kestrava {
namespace {

using testing::kPositionA;

// Shows the keyboard page on a default record and drives it with real mouse clicks. The dialog
// that would ask for a key is replaced by a chooser that notes the position and current code in
// asked_ and returns answer_, so a test sets answer_ before it clicks. Page and test share
// record_: a click may write into it, and a test that changes it directly calls
// PutSettingToControl to bring the buttons up to date. The pressed look of the buttons is then
// compared with the changed positions.
class MainPanel : public ::testing::Test {
  protected:
    void SetUp() override {
        // Qt needs its application object before the first widget is made.
        testing::EnsurePanelsApplication();
        // One test calls SetUp again for each of its cases, so questions noted for the case before
        // have to go.
        asked_.clear();
        ClearRecord(*record_);
        SetAllProfileDefaults(*record_);
        // On a repeated SetUp the assignment also destroys the panel of the case before.
        panel_ = std::make_unique<CDlgMainCtrlPanel>(*record_, nullptr);
        panel_->SetKeyChooser([this](QWidget*, int position, uint8_t current) {
            asked_.push_back({position, current});
            return answer_;
        });
        panel_->show();
    }

    void Click(int position) { QTest::mouseClick(panel_->KeyButton(position), Qt::LeftButton); }
    // The positions come in ascending order, so expected lists must be written that way too.
    std::vector<int> Pressed() const {
        std::vector<int> pressed;
        for (int i = 0; i < kKeyMatrixSize; ++i)
            if (panel_->KeyButton(i)->Checked()) pressed.push_back(i);
        return pressed;
    }

    // Declared before panel_ and so destroyed after it: the panel was given a reference to this
    // record.
    std::unique_ptr<SettingsRecord> record_ = std::make_unique<SettingsRecord>();
    std::unique_ptr<CDlgMainCtrlPanel> panel_;
    std::vector<std::pair<int, uint8_t>> asked_;
    CDlgMainCtrlPanel::KeyChoice answer_;
};

TEST_F(MainPanel, EveryPositionHasTheButtonOfItsSkinEntry) {
    for (int i = 0; i < kKeyMatrixSize; ++i) {
        // Right and bottom of a skin entry lie just outside the button, while a QRect made of two
        // points includes both corners, hence the - 1. An entry from 10 to 40 covers 10 to 39,
        // which is 30 wide.
        const SkinButtonPos entry = panel_->ButtonPos(CDlgMainCtrlPanel::kFirstKeyButton + i);
        EXPECT_EQ(panel_->KeyButton(i)->geometry(),
                  QRect(QPoint(entry.left, entry.top), QPoint(entry.right - 1, entry.bottom - 1)))
            << i;
        // Equal edges in a skin entry would give a matching but empty button, which the comparison
        // above would let pass.
        EXPECT_FALSE(panel_->KeyButton(i)->geometry().isEmpty()) << i;
    }
}

TEST_F(MainPanel, ClicksStoreWhatTheDialogChose) {
    // The flag and the pressed look follow different rules: OK with any code sets the flag, but
    // the button stays pressed only if the code differs from the default, 0x04 for A.
    const struct {
        const char* name;
        CDlgMainCtrlPanel::KeyChoice answer;
        uint8_t stored;
        int flagged;
        bool pressed;
    } cases[] = {
        {"OK with B", {CDlgKeyAssi::kOk, 0x05}, 0x05, 1, true},
        {"OK with A itself", {CDlgKeyAssi::kOk, 0x04}, 0x04, 1, false},
        {"OK with nothing chosen", {CDlgKeyAssi::kOk, 0}, 0x04, 0, false},
        {"Cancel", {CDlgKeyAssi::kCancel, 0x05}, 0x04, 0, false},
        {"close button", {CDlgKeyAssi::kClosed, 0x05}, 0x04, 0, false},
    };
    for (const auto& c : cases) {
        // Gives each case a fresh record and panel and an empty list of questions; otherwise the
        // second case would start with B stored on A.
        SetUp();
        // The profile changes without a refresh of the page, so the click itself has to look up
        // the current profile.
        record_->CurrentProfile = 2;
        answer_ = c.answer;
        Click(kPositionA);
        ASSERT_EQ(asked_.size(), 1u) << c.name;
        EXPECT_EQ(asked_[0], (std::pair<int, uint8_t>{kPositionA, 0x04})) << c.name;
        EXPECT_EQ(record_->Profiles[2].standardkey[kPositionA], c.stored) << c.name;
        EXPECT_EQ(record_->Profiles[0].standardkey[kPositionA], 0x04) << c.name;
        EXPECT_EQ(record_->KeyMatrixChanged[2], c.flagged) << c.name;
        EXPECT_EQ(panel_->KeyButton(kPositionA)->Checked(), c.pressed ? 1 : 0) << c.name;
    }
}

TEST_F(MainPanel, ConfirmingTheDefaultShowsAChangedKeyNormalAgain) {
    record_->Profiles[0].standardkey[kPositionA] = 0x05;
    // The record was changed behind the page's back, and the buttons follow only after this
    // refresh.
    panel_->PutSettingToControl();
    ASSERT_EQ(Pressed(), std::vector<int>{kPositionA});
    answer_ = {CDlgKeyAssi::kOk, 0x04};
    Click(kPositionA);
    // The dialog is handed the code in force, 0x05, and not the default of the position.
    EXPECT_EQ(asked_.at(0).second, 0x05);
    EXPECT_TRUE(Pressed().empty());
    EXPECT_EQ(record_->KeyMatrixChanged[0], 1);
}

TEST_F(MainPanel, TheLimitStopsTheDialogFromOpening) {
    ProfileBlock& profile = record_->Profiles[0];
    // 26 keys and 5 macro keys make 31, so exactly one more change is allowed before the limit of
    // 32 closes the dialog.
    for (int i = 0; i < 26; ++i) profile.standardkey[i] = 0x2C;
    for (int i = 0; i < 5; ++i) profile.MacroKeyInfo[i].Kind = kMacroKindTakingKeySlot;  // 31
    answer_ = {CDlgKeyAssi::kOk, 0x05};
    Click(kPositionA);  // the 32nd
    EXPECT_EQ(asked_.size(), 1u);
    EXPECT_EQ(profile.standardkey[kPositionA], 0x05);
    Click(kPositionA + 1);  // the 33rd: nothing opens
    Click(0);               // an already changed key neither
    EXPECT_EQ(asked_.size(), 1u);
    EXPECT_EQ(profile.standardkey[kPositionA + 1], kDefaultKeyMatrix[kPositionA + 1]);
}

TEST_F(MainPanel, RefreshShowsTheCurrentProfilesChangedKeys) {
    record_->Profiles[1].standardkey[3] = 0x04;
    record_->Profiles[1].standardkey[110] = 0x05;  // a position without a key
    record_->Profiles[3].standardkey[kPositionA] = 0x05;
    // The cases run on one panel in this order, so each refresh has to release the buttons of the
    // profile before as well as press its own. Profile 0 has no changes and must clear them all,
    // and profile 1 comes back afterwards.
    const struct {
        int profile;
        std::vector<int> pressed;
    } cases[] = {{1, {3, 110}}, {3, {kPositionA}}, {0, {}}, {1, {3, 110}}};
    for (const auto& c : cases) {
        record_->CurrentProfile = c.profile;
        panel_->PutSettingToControl();
        EXPECT_EQ(Pressed(), c.pressed) << c.profile;
    }
}

}  // namespace
}  // namespace kestrava
