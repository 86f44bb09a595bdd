// The keyboard page's decisions: pressed keys, the customisation limit and what a confirmed
// assignment stores.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "configurator/panels/MainPanelCore.h"

namespace kestrava {
namespace {

// These tests call the page's decision functions on a plain settings record, without a window.
// Each case starts from a cleared record with the defaults of all profiles, changes single fields
// and asks for the count, the limit or the result of storing a choice. ClearRecord runs before
// SetAllProfileDefaults, which would otherwise have its values wiped. Storing is checked by
// comparing the whole record with a copy taken before the call, so a stray write anywhere in it
// shows.
std::unique_ptr<SettingsRecord> DefaultRecord() {
    auto record = std::make_unique<SettingsRecord>();
    ClearRecord(*record);
    SetAllProfileDefaults(*record);
    return record;
}

// Changes the first `keys` positions that have a key and gives `macros` macro keys kind 6.
void Customise(ProfileBlock& profile, int keys, int macros) {
    // A position counts only if Space is not its default code. The case with 40 keys expects 40,
    // so it holds only while none of the first 40 positions is Space by default.
    for (int i = 0; i < keys; ++i) profile.standardkey[i] = 0x2C;  // Space everywhere
    for (int i = 0; i < macros; ++i) profile.MacroKeyInfo[i].Kind = kMacroKindTakingKeySlot;
}

TEST(MainPanelCore, CustomisationsCountChangedKeysAndKindSixMacroKeys) {
    // Keys and macro keys share one limit of 32: 25 + 6 = 31 still leaves room, 26 + 6 = 32 does
    // not. Above the limit, as with 40 keys, the count goes on and is not cut to 32.
    const struct {
        int keys;
        int macros;
        int count;
        bool canCustomise;
    } cases[] = {
        {0, 0, 0, true},   {31, 0, 31, true},  {32, 0, 32, false}, {26, 6, 32, false},
        {25, 6, 31, true}, {40, 0, 40, false}, {0, 6, 6, true},
    };
    for (const auto& c : cases) {
        auto record = DefaultRecord();
        Customise(record->Profiles[0], c.keys, c.macros);
        EXPECT_EQ(CustomisationCount(record->Profiles[0]), c.count) << c.keys << "+" << c.macros;
        EXPECT_EQ(CanCustomise(record->Profiles[0]), c.canCustomise) << c.keys << "+" << c.macros;
    }
}

TEST(MainPanelCore, MacroKeysOfOtherKindsAndLaterEntriesDoNotCount) {
    auto record = DefaultRecord();
    ProfileBlock& profile = record->Profiles[0];
    for (int kind : {0, 1, 2, 5, 7}) profile.MacroKeyInfo[0].Kind = static_cast<uint8_t>(kind);
    // Only the first kMacroKeyCount entries stand for macro keys. The entry just behind them and
    // the last of the array are set to kind 6 to show that the count stops in time.
    profile.MacroKeyInfo[kMacroKeyCount].Kind = kMacroKindTakingKeySlot;
    profile.MacroKeyInfo[kMacroEntryCount - 1].Kind = kMacroKindTakingKeySlot;
    EXPECT_EQ(CustomisationCount(profile), 0);
}

TEST(MainPanelCore, ChangedKeysAreThoseThatDifferFromTheDefault) {
    auto record = DefaultRecord();
    ProfileBlock& profile = record->Profiles[2];
    profile.standardkey[45] = 0x05;   // A sends B
    profile.standardkey[0] = 0x29;    // Esc set to itself
    profile.standardkey[110] = 0x04;  // a position without a key holds A
    // Two of the three edits count: Esc with its own code equals the default, while a position
    // without a key counts as soon as it holds some code.
    for (int i = 0; i < kKeyMatrixSize; ++i) EXPECT_EQ(KeyChanged(profile, i), i == 45 || i == 110) << i;
    // Positions outside the matrix are answered with false, both below 0 and one past the end.
    EXPECT_FALSE(KeyChanged(profile, -1));
    EXPECT_FALSE(KeyChanged(profile, kKeyMatrixSize));
}

TEST(MainPanelCore, OnlyOkWithACodeStoresAndMarksTheCurrentProfile) {
    // A choice is stored only with result 1, a code other than 0 and a position inside the matrix.
    // Storing the default code still sets the flag, and a current profile of 7 lands in profile 0.
    const struct {
        int current;
        int result;
        uint8_t code;
        int position;
        bool stored;
        int profile;  // where it lands
    } cases[] = {
        {0, 1, 0x05, 45, true, 0},   {3, 1, 0x05, 45, true, 3},
        {1, 1, 0x04, 45, true, 1},    // the default code again: stored and flagged
        {0, 1, 0x00, 45, false, 0},   // nothing chosen
        {0, 2, 0x05, 45, false, 0},   // Cancel
        {0, -1, 0x05, 45, false, 0},  // close button
        {0, 0, 0x05, 45, false, 0},  {0, 1, 0x05, kKeyMatrixSize, false, 0},
        {7, 1, 0x05, 45, true, 0},  // a broken current profile means the first
    };
    for (const auto& c : cases) {
        auto record = DefaultRecord();
        record->CurrentProfile = c.current;
        // Profile 1 starts with another code at this position, so the case that stores the default
        // 0x04 there really changes the byte from 0x07.
        record->Profiles[1].standardkey[45] = 0x07;
        // The copy is taken after the case's own set-up, so differences found later come from
        // StoreKeyChoice alone.
        const auto before = std::make_unique<SettingsRecord>(*record);
        EXPECT_EQ(StoreKeyChoice(*record, c.position, c.result, c.code), c.stored)
            << c.current << "/" << c.result;
        if (!c.stored) {
            EXPECT_EQ(std::memcmp(before.get(), record.get(), sizeof(SettingsRecord)), 0);
            // The checks below index standardkey with the case's position, which for the refused
            // kKeyMatrixSize case would read past the array.
            continue;
        }
        EXPECT_EQ(record->Profiles[c.profile].standardkey[c.position], c.code);
        for (int p = 0; p < kFlagRows; ++p) EXPECT_EQ(record->KeyMatrixChanged[p], p == c.profile ? 1 : 0);
        // The two expected changes, the key and its flag, are taken back; then the record must
        // equal the copy byte for byte.
        record->Profiles[c.profile].standardkey[c.position] =
            before->Profiles[c.profile].standardkey[c.position];
        record->KeyMatrixChanged[c.profile] = 0;
        EXPECT_EQ(std::memcmp(before.get(), record.get(), sizeof(SettingsRecord)), 0)
            << "nothing else changes";
    }
}

}  // namespace
}  // namespace kestrava
