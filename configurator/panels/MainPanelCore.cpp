/*
 * Works out which keys of a profile differ from the built-in matrix, how many customisations it
 * holds, and what a confirmed choice stores. StoreKeyChoice does not consult CanCustomise, so a
 * caller that wants the limit kept asks it first.
 */
#include "configurator/panels/MainPanelCore.h"

namespace kestrava {
namespace {

constexpr int kDialogOk = 1;

}  // namespace

int CurrentProfileIndex(const SettingsRecord& record) {
    const int32_t current = record.CurrentProfile;
    return current >= 0 && current < kProfileCount ? current : 0;
}

ProfileBlock& CurrentProfileOf(SettingsRecord& record) {
    return record.Profiles[CurrentProfileIndex(record)];
}

const ProfileBlock& CurrentProfileOf(const SettingsRecord& record) {
    return record.Profiles[CurrentProfileIndex(record)];
}

bool KeyChanged(const ProfileBlock& profile, int position) {
    return position >= 0 && position < kKeyMatrixSize &&
           profile.standardkey[position] != kDefaultKeyMatrix[position];
}

// Counted afresh from the profile each time, so a key set back to its built-in code frees its
// place. With 30 changed keys and 2 macro keys of the counted kind the result is 32, and
// CanCustomise refuses.
int CustomisationCount(const ProfileBlock& profile) {
    int count = 0;
    for (int i = 0; i < kKeyMatrixSize; ++i) count += KeyChanged(profile, i) ? 1 : 0;
    for (int i = 0; i < kMacroKeyCount; ++i)
        count += profile.MacroKeyInfo[i].Kind == kMacroKindTakingKeySlot ? 1 : 0;
    return count;
}

bool CanCustomise(const ProfileBlock& profile) {
    return CustomisationCount(profile) < kCustomisationLimit;
}

bool StoreKeyChoice(SettingsRecord& record, int position, int dialogResult, uint8_t chosenCode) {
    if (dialogResult != kDialogOk || chosenCode == 0 || position < 0 || position >= kKeyMatrixSize)
        return false;
    CurrentProfileOf(record).standardkey[position] = chosenCode;
    record.KeyMatrixChanged[CurrentProfileIndex(record)] = 1;
    return true;
}

}  // namespace kestrava
