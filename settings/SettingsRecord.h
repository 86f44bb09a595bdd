#pragma once
// The fixed-layout settings record shared by both programs. Its bytes are also the layout of the
// shared settings block that an outside program creates, so every offset here is binding.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestrava {

constexpr int kProfileCount = 4;
constexpr int kFlagRows = 5;          // per-profile flag arrays carry one row that belongs to no profile
constexpr int kMacroEntryCount = 32;  // programmable-key entries per profile
constexpr int kMacroKeyCount = 6;     // entries 0..5 are the keyboard's macro keys
constexpr int kMaxMacroEvents = 50;
constexpr int kKeyMatrixSize = 114;
constexpr int kProfileNameUnits = 250;
constexpr int kGameFileUnits = 500;
constexpr int kMacroNameUnits = 20;
constexpr int kProgramPathUnits = 260;

// What a macro key does (MacroKeyInfo::Kind).
enum MacroKeyKind : uint8_t {
    kKindNoFunction = 1,
    kKindKeyCombination = 2,
    kKindMacro = 3,
    kKindSpecialFunction = 6,
    kKindWindowsFunction = 9,
    kKindKey = 10,
    kKindProgram = 11,
};

#pragma pack(push, 1)

struct MacroEvent {
    uint8_t Code;    // HID usage; 0xF0..0xF4 pointer buttons
    uint8_t Action;  // 1 press, 2 release
    uint16_t Delay;  // milliseconds after the event
};

// Aligned to 4 so every int32 field is naturally aligned: the layout has no padding either way.
struct alignas(4) MacroKeyInfo {
    uint8_t Index;
    uint8_t Kind;
    uint8_t Modifiers;
    uint8_t MenuCode;
    uint16_t KeyCode;
    uint8_t Reserved1[2];
    int32_t MacroIndex;
    char16_t Name[kMacroNameUnits];
    uint16_t EventCount;
    uint8_t Reserved2[2];
    int32_t RepeatCount;
    MacroEvent Events[kMaxMacroEvents];
    char16_t ProgramPath[kProgramPathUnits];
};

struct alignas(4) ProfileBlock {
    char16_t ProFileName[kProfileNameUnits];
    char16_t GameFile[kGameFileUnits];
    int32_t MediaOption;
    int32_t HDDKeyboard;
    int32_t LtSwitch;
    int32_t iLtPulsation;
    int32_t LtEffectType;
    uint8_t Reserved1[4];
    int32_t LtFlag;
    int32_t LtColor;
    int32_t LtControl;
    int32_t LtSaving;
    int32_t LtTimeout;
    int32_t PollingRate;
    uint8_t Reserved2[4];
    int32_t iRGBRed;
    int32_t iRGBGreen;
    int32_t iRGBBlue;
    int32_t iCrlSliderPos;
    int32_t iResponTime;
    int32_t ModifyKey[6];
    uint8_t standardkey[kKeyMatrixSize];
    uint8_t Reserved3[2];
    ::kestrava::MacroKeyInfo MacroKeyInfo[kMacroEntryCount];
    uint8_t GKey[8];
    uint8_t Reserved4[4];
    uint8_t apmLightInfo[16];
};

struct alignas(4) SettingsRecord {
    int32_t CurrentProfile;
    ProfileBlock Profiles[kProfileCount];
    int32_t MacroKeyChanged[kFlagRows][kMacroEntryCount];
    int32_t LightingChanged[kFlagRows];
    int32_t ProfileSwitched;
    int32_t KeyMatrixChanged[kFlagRows];
    int32_t ModifyKeyChanged[kFlagRows];
    int32_t ProfileImported[kFlagRows];
    int32_t KeyboardModeChanged;
    int32_t ProfileReset[kFlagRows];
    int32_t AdvancedChanged[kFlagRows];
    int32_t KeyboardPlugIn;
};

#pragma pack(pop)

static_assert(sizeof(MacroEvent) == 4);

static_assert(sizeof(MacroKeyInfo) == 780);
static_assert(offsetof(MacroKeyInfo, Index) == 0);
static_assert(offsetof(MacroKeyInfo, Kind) == 1);
static_assert(offsetof(MacroKeyInfo, Modifiers) == 2);
static_assert(offsetof(MacroKeyInfo, MenuCode) == 3);
static_assert(offsetof(MacroKeyInfo, KeyCode) == 4);
static_assert(offsetof(MacroKeyInfo, MacroIndex) == 8);
static_assert(offsetof(MacroKeyInfo, Name) == 12);
static_assert(offsetof(MacroKeyInfo, EventCount) == 52);
static_assert(offsetof(MacroKeyInfo, RepeatCount) == 56);
static_assert(offsetof(MacroKeyInfo, Events) == 60);
static_assert(offsetof(MacroKeyInfo, ProgramPath) == 260);

static_assert(sizeof(ProfileBlock) == 26700);
static_assert(offsetof(ProfileBlock, ProFileName) == 0);
static_assert(offsetof(ProfileBlock, GameFile) == 500);
static_assert(offsetof(ProfileBlock, MediaOption) == 1500);
static_assert(offsetof(ProfileBlock, HDDKeyboard) == 1504);
static_assert(offsetof(ProfileBlock, LtSwitch) == 1508);
static_assert(offsetof(ProfileBlock, iLtPulsation) == 1512);
static_assert(offsetof(ProfileBlock, LtEffectType) == 1516);
static_assert(offsetof(ProfileBlock, Reserved1) == 1520);
static_assert(offsetof(ProfileBlock, LtFlag) == 1524);
static_assert(offsetof(ProfileBlock, LtColor) == 1528);
static_assert(offsetof(ProfileBlock, LtControl) == 1532);
static_assert(offsetof(ProfileBlock, LtSaving) == 1536);
static_assert(offsetof(ProfileBlock, LtTimeout) == 1540);
static_assert(offsetof(ProfileBlock, PollingRate) == 1544);
static_assert(offsetof(ProfileBlock, Reserved2) == 1548);
static_assert(offsetof(ProfileBlock, iRGBRed) == 1552);
static_assert(offsetof(ProfileBlock, iRGBGreen) == 1556);
static_assert(offsetof(ProfileBlock, iRGBBlue) == 1560);
static_assert(offsetof(ProfileBlock, iCrlSliderPos) == 1564);
static_assert(offsetof(ProfileBlock, iResponTime) == 1568);
static_assert(offsetof(ProfileBlock, ModifyKey) == 1572);
static_assert(offsetof(ProfileBlock, standardkey) == 1596);
static_assert(offsetof(ProfileBlock, Reserved3) == 1710);
static_assert(offsetof(ProfileBlock, MacroKeyInfo) == 1712);
static_assert(offsetof(ProfileBlock, GKey) == 26672);
static_assert(offsetof(ProfileBlock, Reserved4) == 26680);
static_assert(offsetof(ProfileBlock, apmLightInfo) == 26684);

static_assert(sizeof(SettingsRecord) == 107576);
static_assert(offsetof(SettingsRecord, CurrentProfile) == 0);
static_assert(offsetof(SettingsRecord, Profiles) == 4);
static_assert(offsetof(SettingsRecord, Profiles) + 1 * sizeof(ProfileBlock) == 26704);
static_assert(offsetof(SettingsRecord, Profiles) + 2 * sizeof(ProfileBlock) == 53404);
static_assert(offsetof(SettingsRecord, Profiles) + 3 * sizeof(ProfileBlock) == 80104);
static_assert(offsetof(SettingsRecord, MacroKeyChanged) == 106804);
static_assert(offsetof(SettingsRecord, LightingChanged) == 107444);
static_assert(offsetof(SettingsRecord, ProfileSwitched) == 107464);
static_assert(offsetof(SettingsRecord, KeyMatrixChanged) == 107468);
static_assert(offsetof(SettingsRecord, ModifyKeyChanged) == 107488);
static_assert(offsetof(SettingsRecord, ProfileImported) == 107508);
static_assert(offsetof(SettingsRecord, KeyboardModeChanged) == 107528);
static_assert(offsetof(SettingsRecord, ProfileReset) == 107532);
static_assert(offsetof(SettingsRecord, AdvancedChanged) == 107552);
static_assert(offsetof(SettingsRecord, KeyboardPlugIn) == 107572);

// The key matrix a fresh profile sends: each physical key its own usage.
extern const uint8_t kDefaultKeyMatrix[kKeyMatrixSize];

void ClearRecord(SettingsRecord& record);
void SetProfileDefaults(ProfileBlock& profile, int profileNumber);
void SetAllProfileDefaults(SettingsRecord& record);
void ClearChangeFlags(SettingsRecord& record);
void SetAllChangeFlags(SettingsRecord& record);
bool ComputeChangeFlags(SettingsRecord& working, const SettingsRecord& applied);
// True when the profile is full: no new key assignment may start.
bool CountKeyAssignments(const SettingsRecord& record, int profileNumber);

// A fixed text field up to its terminating zero, or the whole field when it has none (a field
// written by another program need not end in zero).
std::u16string_view FieldText(const char16_t* field, std::size_t units);
template <std::size_t N>
std::u16string_view FieldText(const char16_t (&field)[N]) {
    return FieldText(field, N);
}

}  // namespace kestrava
