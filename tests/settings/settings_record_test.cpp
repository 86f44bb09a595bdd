/*
 * Checks how a settings record is cleared, given defaults, compared with another record and tested
 * against its limit of key assignments. DefaultRecord supplies a cleared record with defaults and
 * profile 0 current, and most tests change a few fields of it and look at the result.
 * ComputeChangeFlags compares the edited record with the applied one and stores the flags in the
 * edited one. Some flags have a row per profile, others exist once per record.
 */
#include "settings/SettingsRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace kestrava {
namespace {

std::unique_ptr<SettingsRecord> DefaultRecord() {
    auto r = std::make_unique<SettingsRecord>();
    ClearRecord(*r);
    SetAllProfileDefaults(*r);
    r->CurrentProfile = 0;
    return r;
}

TEST(SettingsRecord, ClearRecordLeavesOnlyCurrentProfileMinusOne) {
    auto r = std::make_unique<SettingsRecord>();
    std::memset(r.get(), 0xAB, sizeof *r);
    ClearRecord(*r);
    EXPECT_EQ(r->CurrentProfile, -1);
    const auto* bytes = reinterpret_cast<const unsigned char*>(r.get());
    // The loop starts right behind CurrentProfile, so it relies on that being the first member.
    // Checking bytes instead of fields covers padding too, which matters where whole records are
    // compared with memcmp.
    for (std::size_t i = sizeof r->CurrentProfile; i < sizeof *r; ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST(SettingsRecord, FreshProfileTwoDefaults) {
    auto r = DefaultRecord();
    const ProfileBlock& p = r->Profiles[2];
    EXPECT_EQ(std::u16string(p.ProFileName), u"#3");
    EXPECT_EQ(p.iLtPulsation, 4);
    EXPECT_EQ(p.LtEffectType, 3);
    EXPECT_EQ(p.iRGBRed, 255);
    EXPECT_EQ(p.iRGBGreen, 0);
    EXPECT_EQ(p.iRGBBlue, 0);
    EXPECT_EQ(p.iCrlSliderPos, 1530);
    EXPECT_EQ(std::memcmp(p.standardkey, kDefaultKeyMatrix, kKeyMatrixSize), 0);
    EXPECT_EQ(p.MacroKeyInfo[5].KeyCode, 0x23);
    EXPECT_EQ(p.MacroKeyInfo[5].Kind, 2);
    EXPECT_EQ(p.MacroKeyInfo[5].Modifiers, 1);
    EXPECT_EQ(p.MacroKeyInfo[6].Kind, 0);
}

TEST(SettingsRecord, DefaultsKeepReservedFieldsAndLightInfo) {
    auto r = std::make_unique<SettingsRecord>();
    ClearRecord(*r);
    ProfileBlock& p = r->Profiles[1];
    std::memset(p.apmLightInfo, 0x5A, sizeof p.apmLightInfo);
    std::memset(p.Reserved1, 0x11, sizeof p.Reserved1);
    std::memset(p.MacroKeyInfo[20].Name, 0x22, sizeof p.MacroKeyInfo[20].Name);
    // Light info and reserved bytes keep what they held, so a caller who wants them zero must
    // clear the record first, as DefaultRecord does.
    SetProfileDefaults(p, 1);
    for (uint8_t b : p.apmLightInfo) EXPECT_EQ(b, 0x5A);
    for (uint8_t b : p.Reserved1) EXPECT_EQ(b, 0x11);
    EXPECT_EQ(p.MacroKeyInfo[20].Name[0], 0) << "entries beyond the macro keys are zeroed";
}

TEST(ChangeFlags, OnlyColourDifferenceGivesNoFlag) {
    auto applied = DefaultRecord();
    auto working = DefaultRecord();
    working->Profiles[1].iRGBRed = 12;
    // Raises flags beforehand, so the calculation must also lower those that no longer apply.
    SetAllChangeFlags(*working);
    ComputeChangeFlags(*working, *applied);
    auto cleared = DefaultRecord();
    ClearChangeFlags(*cleared);
    // Puts red back to its default of 255, which leaves the flags as the only possible difference
    // in the byte comparison.
    working->Profiles[1].iRGBRed = 255;
    EXPECT_EQ(std::memcmp(working.get(), cleared.get(), sizeof *working), 0);
}

TEST(ChangeFlags, ProfileSwitchOnlyAndPerProfileFlags) {
    auto applied = DefaultRecord();
    auto working = DefaultRecord();
    working->CurrentProfile = 3;
    ComputeChangeFlags(*working, *applied);
    EXPECT_EQ(working->ProfileSwitched, 1);
    EXPECT_EQ(working->KeyboardModeChanged, 0);
    for (int p = 0; p < kFlagRows; ++p) {
        EXPECT_EQ(working->KeyMatrixChanged[p], 0);
        EXPECT_EQ(working->LightingChanged[p], 0);
    }

    working->CurrentProfile = 0;
    working->Profiles[2].standardkey[5] = 0x04;
    working->Profiles[2].MacroKeyInfo[7].Kind = 3;
    working->Profiles[0].LtTimeout = 3;
    working->Profiles[3].iResponTime = 1;
    // Profile 1 is not the current one, yet its changes raise KeyboardModeChanged, which exists
    // once for the whole record.
    working->Profiles[1].HDDKeyboard = 0;
    working->Profiles[1].ModifyKey[5] = 0;
    ComputeChangeFlags(*working, *applied);
    EXPECT_EQ(working->ProfileSwitched, 0);
    EXPECT_EQ(working->KeyMatrixChanged[2], 1);
    EXPECT_EQ(working->KeyMatrixChanged[1], 0);
    EXPECT_EQ(working->MacroKeyChanged[2][7], 1);
    EXPECT_EQ(working->MacroKeyChanged[2][6], 0);
    EXPECT_EQ(working->LightingChanged[0], 1);
    EXPECT_EQ(working->AdvancedChanged[3], 1);
    EXPECT_EQ(working->KeyboardModeChanged, 1);
    EXPECT_EQ(working->ModifyKeyChanged[1], 1);
}

TEST(ChangeFlags, SetAllSetsRowFourAndKeepsImported) {
    auto r = DefaultRecord();
    r->ProfileImported[2] = 1;
    r->KeyboardModeChanged = 0;
    SetAllChangeFlags(*r);
    // Profiles end at index 3, but the flag arrays have a fifth row that is set and cleared with
    // the others.
    EXPECT_EQ(r->KeyMatrixChanged[4], 1);
    EXPECT_EQ(r->MacroKeyChanged[4][31], 1);
    EXPECT_EQ(r->ProfileReset[4], 1);
    EXPECT_EQ(r->ProfileImported[2], 1);
    EXPECT_EQ(r->ProfileImported[1], 0);
    EXPECT_EQ(r->KeyboardModeChanged, 0);
    r->KeyboardModeChanged = 1;
    r->KeyboardPlugIn = 1;
    ClearChangeFlags(*r);
    EXPECT_EQ(r->ProfileImported[2], 0);
    EXPECT_EQ(r->KeyMatrixChanged[4], 0);
    EXPECT_EQ(r->KeyboardModeChanged, 1) << "left as it was";
    EXPECT_EQ(r->KeyboardPlugIn, 1);
}

TEST(CountKeyAssignments, FullAtThirtyTwo) {
    auto r = DefaultRecord();
    EXPECT_FALSE(CountKeyAssignments(*r, 0));
    ProfileBlock& p = r->Profiles[0];
    // Makes 30 keys differ from their defaults: each gets 0x04, or 0x05 where the default already
    // is 0x04. Kind 6 on macro key 0 makes 31, and on macro key 5 makes 32, where the result turns
    // true.
    for (int k = 0; k < 30; ++k) p.standardkey[k] = 0x04 == kDefaultKeyMatrix[k] ? 0x05 : 0x04;
    p.MacroKeyInfo[6].Kind = 6;
    EXPECT_FALSE(CountKeyAssignments(*r, 0)) << "kind 6 beyond the macro keys does not count";
    p.MacroKeyInfo[0].Kind = 6;
    EXPECT_FALSE(CountKeyAssignments(*r, 0));
    p.MacroKeyInfo[5].Kind = 6;
    EXPECT_TRUE(CountKeyAssignments(*r, 0));
    EXPECT_FALSE(CountKeyAssignments(*r, 1));
}

}  // namespace
}  // namespace kestrava
