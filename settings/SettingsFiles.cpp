/*
 * Moves settings between a SettingsRecord in memory and config.ini plus the four profile files.
 * Loading and saving both take the folder lock, then finish or clear away what an interrupted save
 * left, and only then touch the files. A save loads each existing document, changes its own keys
 * and stages it in one set, which is committed at the end. The same folder also holds the apply
 * note, a numbered request that stays on disk until the caller that carried it out clears it by
 * that number.
 */
#include "settings/SettingsFiles.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include "platform/base/DebugOut.h"
#include "platform/base/FolderLock.h"
#include "platform/base/StagedFile.h"

namespace kestrava {

namespace {


// One row serves both directions: ReadProfileFile looks up read and WriteProfileFile writes
// written, both at the same offset. A new integer also needs its key in the list of
// SettingsCheck.cpp, or the check will not look for it.
struct IntKey {
    const char* written;
    const char* read;
    // Must be the offset of a four-byte integer in ProfileBlock, because LoadInt and StoreInt copy
    // exactly that many bytes there without a check.
    std::size_t offset;
};

// The integers of a profile file in the order they are written. "LtFlag " is the historical
// spelling; names are trimmed, so both name the same entry.
const IntKey kIntKeys[] = {
    {"MediaOption", "MediaOption", offsetof(ProfileBlock, MediaOption)},
    {"HDDKeyboard", "HDDKeyboard", offsetof(ProfileBlock, HDDKeyboard)},
    {"LtSwitch", "LtSwitch", offsetof(ProfileBlock, LtSwitch)},
    {"LtEffectType", "LtEffectType", offsetof(ProfileBlock, LtEffectType)},
    {"LtFlag ", "LtFlag", offsetof(ProfileBlock, LtFlag)},
    {"iRGBRed", "iRGBRed", offsetof(ProfileBlock, iRGBRed)},
    {"iRGBGreen", "iRGBGreen", offsetof(ProfileBlock, iRGBGreen)},
    {"iRGBBlue", "iRGBBlue", offsetof(ProfileBlock, iRGBBlue)},
    {"iCrlSliderPos", "iCrlSliderPos", offsetof(ProfileBlock, iCrlSliderPos)},
    {"iResponTime", "iResponTime", offsetof(ProfileBlock, iResponTime)},
    {"iLtPulsation", "iLtPulsation", offsetof(ProfileBlock, iLtPulsation)},
    {"LtColor", "LtColor", offsetof(ProfileBlock, LtColor)},
    {"LtControl", "LtControl", offsetof(ProfileBlock, LtControl)},
    {"LtSaving", "LtSaving", offsetof(ProfileBlock, LtSaving)},
    {"LtTimeout", "LtTimeout", offsetof(ProfileBlock, LtTimeout)},
    {"PollingRate", "PollingRate", offsetof(ProfileBlock, PollingRate)},
};

std::string Numbered(const char* prefix, int number) {
    return prefix + std::to_string(number);
}

int32_t LoadInt(const ProfileBlock& p, std::size_t offset) {
    // The copy through memcpy reads the field by byte offset without forming an int32_t pointer,
    // so alignment and aliasing rules are kept.
    int32_t value;
    std::memcpy(&value, reinterpret_cast<const char*>(&p) + offset, sizeof value);
    return value;
}

void StoreInt(ProfileBlock& p, std::size_t offset, int32_t value) {
    std::memcpy(reinterpret_cast<char*>(&p) + offset, &value, sizeof value);
}

// Longer texts are cut to the field; the field always ends with a zero unit.
void StoreText(char16_t* field, std::size_t units, std::u16string_view text) {
    // units must be at least 1. With a field of 50 units, a text of 60 keeps 49.
    const std::size_t n = std::min(text.size(), units - 1);
    std::copy_n(text.begin(), n, field);
    // Clearing the whole rest, not just one unit, leaves nothing of a longer earlier text in the
    // block, which LoadAllSettings stores byte for byte in config.ini.
    std::fill(field + n, field + units, u'\0');
}

// What a macro entry blob from a file must satisfy before anyone walks it.
void BoundMacroEntry(MacroKeyInfo& entry) {
    if (entry.EventCount > kMaxMacroEvents) entry.EventCount = kMaxMacroEvents;
    // A text that fills its whole field loses its last unit to the ending zero; a shorter one is
    // not changed.
    entry.Name[kMacroNameUnits - 1] = u'\0';
    entry.ProgramPath[kProgramPathUnits - 1] = u'\0';
}

}  // namespace

std::string FolderText(const std::filesystem::path& folder) {
    std::string text = folder.string();
    // An empty folder stays empty: adding a slash would turn the current folder into the root
    // folder.
    if (!text.empty() && text.back() != '/') text.push_back('/');
    return text;
}

bool CanOpenForReading(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;  // never block on a pipe
    std::ifstream in(path, std::ios::binary);
    return in.good();
}

std::string GetSettingsFolder() {
    std::string base;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // Only an absolute XDG_CONFIG_HOME counts; a relative or empty one is passed over in favour of
    // HOME.
    if (config && config[0] == '/') {
        base = config;
    } else if (home && home[0] != '\0') {
        base = std::string(home) + "/.config";
    } else {
        return {};
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/Kestrava/";
}

// The path functions join plain strings, so the folder must be empty or end in '/': "/a" would
// give "/aconfig.ini". FolderText brings a path into that form.
std::filesystem::path ConfigFilePath(const std::string& folder) {
    return folder + "config.ini";
}
std::filesystem::path ConfigFolderPath(const std::string& folder) {
    return folder + "config/";
}
std::filesystem::path MacroLibraryPath(const std::string& folder) {
    return folder + "sequence.dat";
}
std::filesystem::path SaveRecordPath(const std::string& folder) {
    return folder + "save-in-progress";
}
std::filesystem::path ApplyPendingPath(const std::string& folder) {
    return folder + "apply-pending";
}

// Profile 2 gives "config/Default2.gkp" under the folder. The number is not checked here.
std::filesystem::path ProfileFilePath(const std::string& folder, int profileNumber) {
    return folder + "config/" + Numbered("Default", profileNumber) + ".gkp";
}

int32_t CurrentProfileFromFile(int32_t stored) {
    // A stored 4 becomes 0, while the -1 that stands for a missing key passes through.
    return stored > kProfileCount - 1 ? 0 : stored;
}

// The block should hold sensible contents beforehand, since a blob that does not decode leaves the
// old bytes in place, whereas integers and texts are always overwritten.
void ReadProfileFile(ProfileBlock& p, const IniDocument& file) {
    StoreText(p.ProFileName, kProfileNameUnits, file.GetText(kSettingSection, "ProFileName"));
    StoreText(p.GameFile, kGameFileUnits, file.GetText(kSettingSection, "GameFile"));
    for (const IntKey& key : kIntKeys) StoreInt(p, key.offset, file.GetInt(kSettingSection, key.read, -1));
    for (int k = 0; k < 6; ++k) p.ModifyKey[k] = file.GetInt(kSettingSection, Numbered("ModifyKey", k), -1);
    file.GetStruct(kSettingSection, "standardKey", p.standardkey, sizeof p.standardkey);
    file.GetStruct(kSettingSection, "GKey", p.GKey, sizeof p.GKey);
    for (int k = 0; k < kMacroEntryCount; ++k) {
        MacroKeyInfo& entry = p.MacroKeyInfo[k];
        // Only an entry just filled from the file is bounded; one whose blob failed keeps what the
        // block held.
        if (file.GetStruct(kSettingSection, Numbered("MacroKeyInfo", k), &entry, sizeof entry))
            BoundMacroEntry(entry);
    }
    file.GetStruct(kSettingSection, "apmLightInfo", p.apmLightInfo, sizeof p.apmLightInfo);
}

void ReadProfileFile(ProfileBlock& profile, const std::filesystem::path& path) {
    ReadProfileFile(profile, IniDocument::Load(path));
}

// Changes only the document in memory; the caller saves it, either alone or as part of a set.
void WriteProfileFile(const ProfileBlock& p, IniDocument& file) {
    file.SetText(kSettingSection, "ProFileName", FieldText(p.ProFileName, kProfileNameUnits));
    file.SetText(kSettingSection, "GameFile", FieldText(p.GameFile, kGameFileUnits));
    for (const IntKey& key : kIntKeys) file.SetInt(kSettingSection, key.written, LoadInt(p, key.offset));
    for (int k = 0; k < 6; ++k) file.SetInt(kSettingSection, Numbered("ModifyKey", k), p.ModifyKey[k]);
    file.SetStruct(kSettingSection, "standardkey", p.standardkey, sizeof p.standardkey);
    file.SetStruct(kSettingSection, "GKey", p.GKey, sizeof p.GKey);
    for (int k = 0; k < kMacroEntryCount; ++k)
        file.SetStruct(kSettingSection, Numbered("MacroKeyInfo", k), &p.MacroKeyInfo[k], sizeof(MacroKeyInfo));
    file.SetStruct(kSettingSection, "apmLightInfo", p.apmLightInfo, sizeof p.apmLightInfo);
}

bool WriteProfileFile(const ProfileBlock& profile, const std::filesystem::path& path) {
    IniDocument file = IniDocument::Load(path);
    WriteProfileFile(profile, file);
    return file.Save(path);
}

bool LoadAllSettings(SettingsRecord& record) {
    return LoadAllSettings(record, GetSettingsFolder());
}

bool LoadAllSettings(SettingsRecord& record, const std::string& folder) {
    // Held to the end: the Default%d blobs written back must not replace a config.ini that the
    // other program saved after we read it.
    const FolderLock lock(folder);
    // Has to come before the first read: finishing an interrupted save can still replace
    // config.ini and the profiles, and reading earlier could mix two saves.
    RemoveStaleTemporaryFiles(folder);
    IniDocument config = IniDocument::Load(ConfigFilePath(folder));
    record.CurrentProfile = CurrentProfileFromFile(config.GetInt(kSettingSection, "CurrentProfile", -1));
    record.KeyboardPlugIn = config.GetInt(kSettingSection, "KeyboardPlugIn", -1);
    bool configChanged = false;
    for (int n = 0; n < kProfileCount; ++n) {
        ProfileBlock& profile = record.Profiles[n];
        const std::filesystem::path path = ProfileFilePath(folder, n);
        // This test keeps a missing profile apart from an empty one: ReadProfileFile would set its
        // integers to -1, not to their defaults. The continue also leaves the old copy in
        // config.ini alone.
        if (!CanOpenForReading(path)) {
            SetProfileDefaults(profile, n);
            continue;
        }
        ReadProfileFile(profile, path);
        const std::string name = Numbered("Default", n);
        config.SetStruct(name, name, &profile, sizeof profile);
        configChanged = true;
    }
    // With no profile file read, config.ini is not rewritten. A failed save does not fail the
    // load, because the record is already complete.
    if (configChanged) config.Save(ConfigFilePath(folder));
    return true;
}

bool SaveAllSettings(const SettingsRecord& record) {
    return SaveAllSettings(record, GetSettingsFolder());
}

bool SaveAllSettings(const SettingsRecord& record, const std::string& folder) {
    // The five files are replaced together, so a crash never leaves a config.ini from one save
    // beside profiles from another.
    const FolderLock lock(folder);
    RemoveStaleTemporaryFiles(folder);
    AtomicFileSet set;
    // Starting from the existing file keeps what this function does not set, such as the export
    // names and the profile copies. Those copies are refreshed by the next LoadAllSettings.
    IniDocument config = IniDocument::Load(ConfigFilePath(folder));
    config.SetInt(kSettingSection, "CurrentProfile", record.CurrentProfile);
    config.SetInt(kSettingSection, "KeyboardPlugIn", record.KeyboardPlugIn);
    bool ok = config.SaveInto(set, ConfigFilePath(folder));
    for (int n = 0; n < kProfileCount; ++n) {
        const std::filesystem::path path = ProfileFilePath(folder, n);
        IniDocument file = IniDocument::Load(path);
        WriteProfileFile(record.Profiles[n], file);
        // SaveInto stands first so that it runs even after an earlier file has failed; with ok in
        // front, the remaining profiles would be skipped.
        ok = file.SaveInto(set, path) && ok;
    }
    // Commit also runs when ok is already false, so the files that could be staged still get
    // replaced, and the result is false all the same.
    return set.Commit(SaveRecordPath(folder)) && ok;
}

// Expects the caller to hold the folder lock, as LoadAllSettings and SaveAllSettings do; otherwise
// it could remove temporary files of a save still running.
void RemoveStaleTemporaryFiles(const std::string& folder) {
    std::vector<std::filesystem::path> saved = {ConfigFilePath(folder)};
    for (int n = 0; n < kProfileCount; ++n) saved.push_back(ProfileFilePath(folder, n));
    // Runs while the list holds just the five files of a save, and before the loop below, which
    // would delete the temporary files needed to finish that save.
    FinishInterruptedSet(SaveRecordPath(folder), saved);
    saved.push_back(MacroLibraryPath(folder));
    saved.push_back(SaveRecordPath(folder));
    saved.push_back(ApplyPendingPath(folder));
    for (const auto& target : saved) RemoveStaleTemporaryFile(target);
}

bool RecordExportName(int profileNumberPlusOne, std::u16string_view title) {
    return RecordExportName(profileNumberPlusOne, title, GetSettingsFolder());
}

bool RecordExportName(int profileNumberPlusOne, std::u16string_view title, const std::string& folder) {
    // The lock spans the load and the save, so a change the other program makes to config.ini is
    // not overwritten with older contents.
    const FolderLock lock(folder);
    IniDocument config = IniDocument::Load(ConfigFilePath(folder));
    config.SetText("FileName", Numbered("Profile", profileNumberPlusOne), title);
    return config.Save(ConfigFilePath(folder));
}

namespace {

// Room enough for a note: the largest 64-bit number has 20 digits, and a line end follows.
constexpr std::size_t kApplyNoteMaxBytes = 64;

std::optional<uint64_t> ReadApplyNote(const std::string& folder) {
    std::ifstream in(ApplyPendingPath(folder), std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(kApplyNoteMaxBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A short file ends the read early, so the text is cut to the bytes that arrived. "123" and a
    // line end give 123, as strtoull stops at the first character that is no digit.
    text.resize(static_cast<std::size_t>(in.gcount()));
    // A note whose number cannot be read still asks for an apply; 0 stands for it.
    return std::strtoull(text.c_str(), nullptr, 10);
}

}  // namespace

// Zero is drawn again because ReadApplyNote uses it for an unreadable note. The number is returned
// even when the note could not be written, which only leaves a debug line.
uint64_t MarkApplyPending(const std::string& folder) {
    std::random_device random;
    uint64_t number = 0;
    while (number == 0) number = (uint64_t{random()} << 32) ^ random();
    const FolderLock lock(folder);
    if (!WriteFileAtomically(ApplyPendingPath(folder), std::to_string(number) + "\n"))
        DebugOut("the apply request could not be noted in " + folder + "\n");
    return number;
}

std::optional<uint64_t> PendingApply(const std::string& folder) {
    const FolderLock lock(folder);
    return ReadApplyNote(folder);
}

bool ClearApplyPending(const std::string& folder, uint64_t number) {
    // Reading, comparing and removing happen under one lock, so a request noted in between cannot
    // be deleted by mistake. If apply 7 ends after 9 was noted, the note stays and the result is
    // false.
    const FolderLock lock(folder);
    const std::optional<uint64_t> noted = ReadApplyNote(folder);
    // No note means nothing is waiting, which counts as success.
    if (!noted) return true;
    if (*noted != number) return false;
    std::error_code error;
    std::filesystem::remove(ApplyPendingPath(folder), error);
    // The folder is synced after the removal so that a crash does not bring the finished request
    // back.
    if (!error) SyncFolder(folder);
    return !error;
}

bool CreateSettingsFolders(const std::string& folder) {
    std::error_code error;
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    // create_directory returns true only when it made the folder, so the debug line does not
    // appear for one that was already there.
    if (std::filesystem::create_directory(ConfigFolderPath(folder), error))
        DebugOut("CreateDirectory config!\n");
    // The result depends on whether "config/" exists now, not on the calls above, so folders from
    // an earlier start count as success.
    return std::filesystem::is_directory(ConfigFolderPath(folder), error);
}

bool WriteFirstStartSettings(SettingsRecord& record, const std::string& folder) {
    // The folders come first because the save puts its files into them. The save alone decides the
    // result.
    CreateSettingsFolders(folder);
    SetAllProfileDefaults(record);
    return SaveAllSettings(record, folder);
}

}  // namespace kestrava
