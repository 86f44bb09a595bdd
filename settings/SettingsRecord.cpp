/*
 * Fills settings records with defaults and works out how a working record differs from a second
 * one, the applied record. ComputeChangeFlags derives the change flags from the two records, while
 * ClearChangeFlags and SetAllChangeFlags write them without looking at the profiles. The default
 * key matrix serves twice: as the start value of a profile and as the measure by which
 * CountKeyAssignments finds reassigned keys.
 */
#include "settings/SettingsRecord.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kestrava {

// The position identifies the key: standardkey is compared with this table index by index, so
// reordering the entries would make untouched profiles look reassigned.
const uint8_t kDefaultKeyMatrix[kKeyMatrixSize] = {
    0x29,                                                                    // Esc
    0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45,  // F1..F12
    0x46, 0x47, 0x48,                                                        // PrtSc, ScrLk, Pause
    0x35,                                                                    // `
    0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27,              // 1..0
    0x2D, 0x2E, 0x2A, 0x2B,                                                  // - = Backspace Tab
    0x14, 0x1A, 0x08, 0x15, 0x17, 0x1C, 0x18, 0x0C, 0x12, 0x13,              // Q..P
    0x2F, 0x30, 0x28, 0x39,                                                  // [ ] Enter CapsLock
    0x04, 0x16, 0x07, 0x09, 0x0A, 0x0B, 0x0D, 0x0E, 0x0F,                    // A..L
    0x33, 0x34, 0x31, 0xE1,                                                  // ; ' \ LShift
    0x1D, 0x1B, 0x06, 0x19, 0x05, 0x11, 0x10,                                // Z..M
    0x36, 0x37, 0x38, 0xE5,                                                  // , . / RShift
    0xE0, 0xE3, 0xE2, 0x2C, 0xE6, 0xE7, 0x65, 0xE4,                          // bottom row
    0x49, 0x4C, 0x50, 0x4A, 0x4D, 0x52, 0x51, 0x4B, 0x4E, 0x4F,              // navigation
    0x53, 0x5F, 0x5C, 0x59, 0x62,                                            // NumLock KP7 KP4 KP1 KP0
    0x54, 0x60, 0x5D, 0x5A, 0x55,                                            // KP/ KP8 KP5 KP2 KP*
    0x61, 0x5E, 0x5B, 0x63, 0x56, 0x57, 0x58,  // KP9 KP6 KP3 KP. KP- KP+ KPEnter
    0x64, 0x85, 0x89, 0x86,                    // non-US \, KP, Intl3, KP=
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00,        // unused
};

namespace {

const uint8_t kDefaultGKey[8] = {0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41};
// Indexed by profile number like kDefaultEffect below: profile 2 starts with pulsation 4 and
// effect 3.
const int32_t kDefaultPulsation[kProfileCount] = {2, 3, 4, 5};
const int32_t kDefaultEffect[kProfileCount] = {1, 2, 3, 1};

template <typename T, std::size_t N>
void Fill(T (&array)[N], T value) {
    std::fill(std::begin(array), std::end(array), value);
}

template <typename T, std::size_t R, std::size_t C>
void Fill(T (&array)[R][C], T value) {
    for (auto& row : array) Fill(row, value);
}

// Compares raw bytes, so reserved bytes and text behind a terminating zero count as differences
// too. It suits only types without padding.
template <typename T>
bool Differs(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) != 0;
}

}  // namespace

void ClearRecord(SettingsRecord& record) {
    std::memset(&record, 0, sizeof record);
    // -1 matches no profile, whereas the zero left by memset would name the first one.
    record.CurrentProfile = -1;
}

// Counts n from 0. It leaves apmLightInfo and the reserved bytes as they were, so a caller that
// needs those zero must clear the block first.
void SetProfileDefaults(ProfileBlock& p, int n) {
    std::fill(std::begin(p.ProFileName), std::end(p.ProFileName), u'\0');
    const std::string name = "#" + std::to_string(n + 1);
    // Each ASCII character widens to one UTF-16 unit, so n = 0 gives "#1". The zeros filled in
    // before provide the terminator.
    std::copy(name.begin(), name.end(), p.ProFileName);
    std::fill(std::begin(p.GameFile), std::end(p.GameFile), u'\0');

    // Only the table lookups use the clamped number: n = 7 would take slot 3 but still be named
    // "#8".
    const int slot = std::clamp(n, 0, kProfileCount - 1);
    p.MediaOption = 0;
    p.HDDKeyboard = 1;
    p.LtSwitch = 1;
    p.iLtPulsation = kDefaultPulsation[slot];
    p.LtEffectType = kDefaultEffect[slot];
    p.LtFlag = 1;
    p.LtColor = 2;
    p.LtControl = 4;
    p.LtSaving = 50;
    p.LtTimeout = 15;
    p.PollingRate = 1;
    p.iRGBRed = 255;
    p.iRGBGreen = 0;
    p.iRGBBlue = 0;
    p.iCrlSliderPos = 1530;
    p.iResponTime = 2;
    Fill(p.ModifyKey, int32_t{1});
    std::copy(std::begin(kDefaultKeyMatrix), std::end(kDefaultKeyMatrix), p.standardkey);

    // Entries 6 to 31 stay zero; the six macro keys then get key codes 0x1E to 0x23.
    std::memset(p.MacroKeyInfo, 0, sizeof p.MacroKeyInfo);
    for (int i = 0; i < kMacroKeyCount; ++i) {
        MacroKeyInfo& entry = p.MacroKeyInfo[i];
        entry.Index = static_cast<uint8_t>(i);
        entry.Kind = 2;
        entry.Modifiers = 1;
        entry.KeyCode = static_cast<uint16_t>(0x1E + i);
    }
    std::copy(std::begin(kDefaultGKey), std::end(kDefaultGKey), p.GKey);
}

void SetAllProfileDefaults(SettingsRecord& record) {
    for (int n = 0; n < kProfileCount; ++n) SetProfileDefaults(record.Profiles[n], n);
}

void ClearChangeFlags(SettingsRecord& r) {
    Fill(r.MacroKeyChanged, int32_t{0});
    Fill(r.LightingChanged, int32_t{0});
    r.ProfileSwitched = 0;
    Fill(r.KeyMatrixChanged, int32_t{0});
    Fill(r.ModifyKeyChanged, int32_t{0});
    Fill(r.ProfileImported, int32_t{0});
    Fill(r.ProfileReset, int32_t{0});
    Fill(r.AdvancedChanged, int32_t{0});
}

void SetAllChangeFlags(SettingsRecord& r) {
    Fill(r.MacroKeyChanged, int32_t{1});
    Fill(r.LightingChanged, int32_t{1});
    r.ProfileSwitched = 1;
    Fill(r.KeyMatrixChanged, int32_t{1});
    Fill(r.ModifyKeyChanged, int32_t{1});
    Fill(r.ProfileReset, int32_t{1});
    Fill(r.AdvancedChanged, int32_t{1});
}

namespace {

// Only these seven fields count: a change of iLtPulsation, a colour component or the slider
// position alone gives false.
bool LightingDiffers(const ProfileBlock& a, const ProfileBlock& b) {
    return a.LtSwitch != b.LtSwitch || a.LtEffectType != b.LtEffectType || a.LtFlag != b.LtFlag ||
           a.LtColor != b.LtColor || a.LtControl != b.LtControl || a.LtSaving != b.LtSaving ||
           a.LtTimeout != b.LtTimeout;
}

}  // namespace

// Rewrites flags in w and leaves applied untouched. ProfileImported keeps its value, and
// ProfileReset is cleared but not raised here. The result is true whether or not anything changed.
bool ComputeChangeFlags(SettingsRecord& w, const SettingsRecord& applied) {
    w.ProfileSwitched = w.CurrentProfile != applied.CurrentProfile ? 1 : 0;
    w.KeyboardModeChanged = 0;
    // Row 4 belongs to no profile; it is cleared so stale values never look like changes.
    for (int p = 0; p < kFlagRows; ++p) {
        w.KeyMatrixChanged[p] = w.ModifyKeyChanged[p] = w.LightingChanged[p] = 0;
        w.AdvancedChanged[p] = w.ProfileReset[p] = 0;
        Fill(w.MacroKeyChanged[p], int32_t{0});
    }
    for (int p = 0; p < kProfileCount; ++p) {
        const ProfileBlock& a = w.Profiles[p];
        const ProfileBlock& b = applied.Profiles[p];
        // One flag serves all profiles, so it is cleared ahead of the loop and only ever raised
        // inside it.
        if (a.HDDKeyboard != b.HDDKeyboard) w.KeyboardModeChanged = 1;
        w.KeyMatrixChanged[p] = Differs(a.standardkey, b.standardkey);
        w.ModifyKeyChanged[p] = Differs(a.ModifyKey, b.ModifyKey);
        for (int i = 0; i < kMacroEntryCount; ++i)
            w.MacroKeyChanged[p][i] = Differs(a.MacroKeyInfo[i], b.MacroKeyInfo[i]);
        w.LightingChanged[p] = LightingDiffers(a, b);
        w.AdvancedChanged[p] = a.PollingRate != b.PollingRate || a.iResponTime != b.iResponTime;
    }
    return true;
}

// Adds the matrix bytes that differ from the default to the macro keys of Kind 6 and tests for 32:
// 30 changed keys and two such macro keys give true, one fewer gives false. A number outside 0 to
// 3 also gives false.
bool CountKeyAssignments(const SettingsRecord& record, int profileNumber) {
    if (profileNumber < 0 || profileNumber >= kProfileCount) return false;
    const ProfileBlock& p = record.Profiles[profileNumber];
    int count = 0;
    for (int k = 0; k < kKeyMatrixSize; ++k)
        if (p.standardkey[k] != kDefaultKeyMatrix[k]) ++count;
    for (int i = 0; i < kMacroKeyCount; ++i)
        if (p.MacroKeyInfo[i].Kind == 6) ++count;
    return count >= 32;
}

// Without a zero, find returns the end of the field and the length becomes units. The view points
// into the field, so it must not outlive it.
std::u16string_view FieldText(const char16_t* field, std::size_t units) {
    return {field, static_cast<std::size_t>(std::find(field, field + units, u'\0') - field)};
}

}  // namespace kestrava
