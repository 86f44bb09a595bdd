/*
 * Runs one command of the settings command line and turns its outcome into an exit status.
 * RunSettingsTool checks the arguments and picks the command: show loads files into the record
 * structures and prints them through the JSON functions, check prints the findings of
 * CheckSettingsPath, and defaults writes first-start settings. Results go to out and error
 * messages to err, so a script can take the JSON from out alone.
 */
#include "settings/SettingsTool.h"

#include <filesystem>
#include <memory>

#include "settings/IniFile.h"
#include "settings/MacroLibrary.h"
#include "settings/SettingsCheck.h"
#include "settings/SettingsFiles.h"
#include "settings/SettingsJson.h"
#include "settings/SettingsRecord.h"

namespace kestrava {
namespace {

namespace fs = std::filesystem;

// The usage text promises these numbers, so both must change together. kFailed also covers
// findings reported by check.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

// What LoadAllSettings gives, without its copies of the profiles into config.ini: showing a
// folder must not change it. CurrentProfile is shown as stored.
void ReadSettingsFolder(const std::string& folder, SettingsRecord& record, MacroLibrary& library) {
    // Clearing first matters for a profile without a file: SetProfileDefaults does not write
    // apmLightInfo, which would otherwise show whatever the caller's record held.
    ClearRecord(record);
    const IniDocument config = IniDocument::Load(ConfigFilePath(folder));
    record.CurrentProfile = config.GetInt(kSettingSection, "CurrentProfile", -1);
    record.KeyboardPlugIn = config.GetInt(kSettingSection, "KeyboardPlugIn", -1);
    for (int n = 0; n < kProfileCount; ++n) {
        const fs::path path = ProfileFilePath(folder, n);
        // A profile file that cannot be opened is not an error here: its place shows the defaults
        // for that number, so the output has four profiles either way.
        if (CanOpenForReading(path))
            ReadProfileFile(record.Profiles[n], path);
        else
            SetProfileDefaults(record.Profiles[n], n);
    }
    LoadMacroLibrary(library, folder);
}

// Uses the same section, keys and fallback of -1 as ReadSettingsFolder, so config.ini alone shows
// the same two numbers as its folder.
std::string ConfigJson(const IniDocument& config) {
    JsonWriter json;
    json.BeginObject();
    json.Key("CurrentProfile");
    json.Number(config.GetInt(kSettingSection, "CurrentProfile", -1));
    json.Key("KeyboardPlugIn");
    json.Number(config.GetInt(kSettingSection, "KeyboardPlugIn", -1));
    json.EndObject();
    return json.Text();
}

int Show(const fs::path& path, std::ostream& out, std::ostream& err) {
    const SettingsPathKind kind = DetectSettingsPath(path);
    if (kind == SettingsPathKind::Missing) {
        err << path.string() << ": missing\n";
        return kFailed;
    }
    if (kind == SettingsPathKind::Folder) {
        // The record takes 107576 bytes, so it lives on the heap rather than the stack.
        auto record = std::make_unique<SettingsRecord>();
        MacroLibrary library;
        ReadSettingsFolder(FolderText(path), *record, library);
        out << SettingsFolderJson(*record, library);
        return kDone;
    }
    const IniDocument file = IniDocument::Load(path);
    // Checked ahead of the branches below, so an unreadable file gives an error instead of JSON
    // made of fallback values.
    if (file.LoadState() != IniLoadState::Loaded) {
        err << path.string() << ": cannot be read\n";
        return kFailed;
    }
    // Any kind not named in these tests ends in the last branch and is read as a profile.
    if (kind == SettingsPathKind::ConfigFile) {
        out << ConfigJson(file);
    } else if (kind == SettingsPathKind::MacroLibraryFile) {
        MacroLibrary library;
        LoadMacroLibrary(library, file);
        out << MacroLibraryJson(library);
    } else {
        // Fields the file lacks show as a fresh read leaves them: integers -1, the rest zero.
        auto profile = std::make_unique<ProfileBlock>();
        ReadProfileFile(*profile, file);
        out << ProfileJson(*profile);
    }
    return kDone;
}

// Findings are the result of this command, so they go to out rather than err. No findings means no
// output and status 0.
int Check(const fs::path& path, std::ostream& out) {
    const std::vector<std::string> findings = CheckSettingsPath(path);
    for (const std::string& line : findings) out << line << '\n';
    return findings.empty() ? kDone : kFailed;
}

// Any one of config.ini and the four profile files is enough to refuse, so even a partial set of
// these is not overwritten.
int Defaults(const fs::path& path, std::ostream& err) {
    const std::string folder = FolderText(path);
    std::error_code error;
    // With an error_code, exists returns false instead of throwing when the path cannot be
    // examined.
    bool holdsSettings = fs::exists(ConfigFilePath(folder), error);
    for (int n = 0; n < kProfileCount; ++n)
        holdsSettings = holdsSettings || fs::exists(ProfileFilePath(folder, n), error);
    if (holdsSettings) {
        err << path.string() << ": already holds settings; nothing was written\n";
        return kFailed;
    }
    // The monitor's record is zero when it first starts: profile 0, keyboard not yet seen.
    auto record = std::make_unique<SettingsRecord>();
    if (!WriteFirstStartSettings(*record, folder)) {
        err << path.string() << ": could not be written\n";
        return kFailed;
    }
    return kDone;
}

}  // namespace

const char* SettingsToolUsage() {
    return "Usage: kestrava-settings COMMAND PATH\n"
           "\n"
           "Commands:\n"
           "  show PATH        Print settings as JSON. PATH is a profile file (.gkp), a macro\n"
           "                   library (sequence.dat), config.ini or a whole settings folder\n"
           "                   (CurrentProfile, KeyboardPlugIn, the four Profiles and the Macros).\n"
           "                   Fields carry their record names (ProFileName, LtFlag, standardkey,\n"
           "                   MacroKeyInfo, ItemName, ...). Nothing is written.\n"
           "  check PATH       Print one line for each missing or malformed thing in the file, or\n"
           "                   in every file of a settings folder: missing keys, blobs of the wrong\n"
           "                   length or checksum, counts out of range, integers that are not\n"
           "                   numbers. Exit status 1 when anything is found, 0 otherwise.\n"
           "  defaults FOLDER  Create FOLDER as the monitor does at its first start: config.ini\n"
           "                   and config/Default0.gkp .. Default3.gkp with the default profiles.\n"
           "                   Refuses a folder that already holds settings.\n"
           "  --help           Show this text.\n"
           "\n"
           "The settings folder of this user is $XDG_CONFIG_HOME/Kestrava (else ~/.config/Kestrava).\n"
           "Exit status: 0 done, 1 damaged or unreadable files or a failed write, 2 bad usage.\n";
}

int RunSettingsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        out << SettingsToolUsage();
        return kDone;
    }
    // Each command needs exactly one non-empty path. An unknown command matches none of the three
    // tests and falls through to the usage text on err.
    if (args.size() == 2 && !args[1].empty()) {
        const std::string& command = args[0];
        const fs::path path = args[1];
        if (command == "show") return Show(path, out, err);
        if (command == "check") return Check(path, out);
        if (command == "defaults") return Defaults(path, err);
    }
    err << SettingsToolUsage();
    return kBadUsage;
}

}  // namespace kestrava
