#pragma once
// The configuration file "config.ini" and the four profile files "config/Default%d.gkp" in the
// settings folder. Every function has an overload that takes the settings folder, so tests and
// tools can work on any folder; the others use GetSettingsFolder().

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "settings/IniFile.h"
#include "settings/SettingsRecord.h"

namespace kestrava {

// $XDG_CONFIG_HOME (else $HOME/.config) + "/Kestrava/"; empty when neither is known, which makes
// every file name relative to the current folder. Always ends in '/' unless empty.
std::string GetSettingsFolder();

// config.ini's section of the shared values; sequence.dat's section of the macros.
inline constexpr char kSettingSection[] = "Setting";
inline constexpr char kMacrosSection[] = "Macros";

// A folder as the settings functions take it: ending in '/' unless empty.
std::string FolderText(const std::filesystem::path& folder);
// A regular file that opens; never blocks on a pipe or device.
bool CanOpenForReading(const std::filesystem::path& path);

std::filesystem::path ConfigFilePath(const std::string& folder);                      // folder + "config.ini"
std::filesystem::path ConfigFolderPath(const std::string& folder);                    // folder + "config/"
std::filesystem::path ProfileFilePath(const std::string& folder, int profileNumber);  // 0..3
std::filesystem::path MacroLibraryPath(const std::string& folder);  // folder + "sequence.dat"
// Lists the files of a save while they are being replaced.
std::filesystem::path SaveRecordPath(const std::string& folder);  // folder + "save-in-progress"
// Notes an apply that has not reached the keyboard yet.
std::filesystem::path ApplyPendingPath(const std::string& folder);  // folder + "apply-pending"

// A CurrentProfile above 3 read from a file addresses no profile: it is taken as 0. Negative
// values stay (the configurator turns them into 0 itself).
int32_t CurrentProfileFromFile(int32_t stored);

// Reads every key of a profile file into the block; missing integers become -1, missing texts
// empty, missing or malformed blobs leave their field as it was. Event counts of the macro
// entries are bounded to 0..50 and every text ends inside its field.
void ReadProfileFile(ProfileBlock& profile, const IniDocument& file);
void ReadProfileFile(ProfileBlock& profile, const std::filesystem::path& path);

// Writes every key of the profile table into the document (other keys keep their values).
void WriteProfileFile(const ProfileBlock& profile, IniDocument& file);
// Loads the file, writes the keys and saves it once; false when the file could not be written.
bool WriteProfileFile(const ProfileBlock& profile, const std::filesystem::path& path);

// Finishes a save of the five files that a crash cut short during its renames, then removes
// what saves killed half-way left beside config.ini, the profiles and the macro library.
void RemoveStaleTemporaryFiles(const std::string& folder);

// Loads, saves and the other writes of config.ini below hold the settings folder's lock (the
// other program's load or save waits, up to FolderLock::kWaitLimitMs).

// Removes stale temporary files, then reads config.ini and the four profile files; a missing profile file
// gives that profile its defaults. Each profile read is also stored as the "Default%d" blob in config.ini,
// which is then written once. The change flags are not touched. Always succeeds.
bool LoadAllSettings(SettingsRecord& record);
bool LoadAllSettings(SettingsRecord& record, const std::string& folder);

// Writes CurrentProfile and KeyboardPlugIn into config.ini and the four profile files, each
// file once, all replaced together. A save a crash cut short is finished first, so its
// temporary files are never reused before its record is done. False when any of them could
// not be written (the others are still written).
bool SaveAllSettings(const SettingsRecord& record);
bool SaveAllSettings(const SettingsRecord& record, const std::string& folder);

// Records in config.ini, section "FileName", key "Profile%d" (profile number + 1), the title of
// the file a profile was exported to.
bool RecordExportName(int profileNumberPlusOne, std::u16string_view title);
bool RecordExportName(int profileNumberPlusOne, std::u16string_view title, const std::string& folder);

// The apply the monitor was asked for, kept in the settings folder until it has reached the
// keyboard, so that a monitor killed, restarted or cut off from the keyboard meanwhile still
// brings the keyboard in step with the files. Each request has its own number.
uint64_t MarkApplyPending(const std::string& folder);
// The number of the apply still to be written, nothing when none is waiting.
std::optional<uint64_t> PendingApply(const std::string& folder);
// Ends the wait of that apply; a newer request keeps its own note. False when the note is
// still there afterwards.
bool ClearApplyPending(const std::string& folder, uint64_t number);

// First start of the monitor (and the defaults tool): creates the settings folder and its
// "config/" folder (debug line "CreateDirectory config!\n" when that one is created).
bool CreateSettingsFolders(const std::string& folder);
// Creates the folders, gives every profile its defaults and saves all files.
bool WriteFirstStartSettings(SettingsRecord& record, const std::string& folder);

}  // namespace kestrava
