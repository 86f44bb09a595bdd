// Helper of bench/settings_kill.sh and bench/settings_race.sh. "save FOLDER" saves the settings as
// an Apply does (the five files, then the macro library) again and again, each save marked with
// its own generation; "save-once FOLDER GENERATION" saves once with that generation, as the
// monitor's saves do; "load FOLDER" loads them as a program start does; "inspect FOLDER" prints
// what a kill left there: "torn N", "temp N", "mixed 0|1", and the generation of config.ini as
// "config N".
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "settings/IniFile.h"
#include "settings/MacroLibrary.h"
#include "settings/SettingsFiles.h"

namespace {

using namespace kestrava;
namespace fs = std::filesystem;

constexpr int kMacros = 400;  // a library of about 250 KB, like a heavy user's

// Every file marked with the generation: config.ini by KeyboardPlugIn, the profiles by iResponTime.
void Mark(SettingsRecord& record, int32_t generation) {
    record.KeyboardPlugIn = generation;
    for (ProfileBlock& profile : record.Profiles) profile.iResponTime = generation;
}

int SaveOnce(const std::string& folder, int32_t generation) {
    CreateSettingsFolders(folder);
    auto record = std::make_unique<SettingsRecord>();
    SetAllProfileDefaults(*record);
    Mark(*record, generation);
    return SaveAllSettings(*record, folder) ? 0 : 1;
}

[[noreturn]] void SaveForever(const std::string& folder) {
    CreateSettingsFolders(folder);
    auto record = std::make_unique<SettingsRecord>();
    SetAllProfileDefaults(*record);
    MacroLibrary library;
    for (int i = 0; i < kMacros; ++i) AddNamedMacro(library, Utf8ToUtf16("m" + std::to_string(i)));
    for (int32_t generation = 1;; ++generation) {
        Mark(*record, generation);
        for (std::size_t i = 0; i < library.Count(); ++i) library.At(i).ItemRepeatCount = generation;
        SaveAllSettings(*record, folder);
        SaveMacroLibrary(library, folder);
    }
}

// A file is whole when every blob it must hold reads back with its checksum.
bool Whole(const IniDocument& file, const char* section, const std::string& key, std::size_t size) {
    return file.LoadState() == IniLoadState::Loaded &&
           file.CheckStruct(section, key, size) == IniStructState::Ok;
}

int Inspect(const std::string& folder) {
    int torn = 0, temp = 0;
    std::set<int32_t> generations;
    std::error_code ignored;
    const IniDocument config = IniDocument::Load(ConfigFilePath(folder));
    if (config.LoadState() == IniLoadState::Loaded && config.HasKey("Setting", "KeyboardPlugIn"))
        generations.insert(config.GetInt("Setting", "KeyboardPlugIn", -1));
    else if (fs::exists(ConfigFilePath(folder)))
        ++torn;
    for (int n = 0; n < kProfileCount; ++n) {
        const IniDocument profile = IniDocument::Load(ProfileFilePath(folder, n));
        if (profile.LoadState() == IniLoadState::Missing) continue;
        if (!Whole(profile, "Setting", "apmLightInfo", sizeof(ProfileBlock::apmLightInfo)))
            ++torn;
        else
            generations.insert(profile.GetInt("Setting", "iResponTime", -1));
    }
    const IniDocument macros = IniDocument::Load(MacroLibraryPath(folder));
    if (macros.LoadState() != IniLoadState::Missing &&
        !Whole(macros, "Macros", std::to_string(macros.GetInt("Macros", "number", 0) - 1), sizeof(MacroItem)))
        ++torn;
    for (const fs::path& dir : {fs::path(folder), ConfigFolderPath(folder)})
        for (const auto& entry : fs::directory_iterator(dir, fs::directory_options::none, ignored))
            if (entry.path().filename().string().find(".tmp") != std::string::npos) ++temp;
    std::printf("torn %d\ntemp %d\nmixed %d\nconfig %d\n", torn, temp, generations.size() > 1 ? 1 : 0,
                config.GetInt("Setting", "KeyboardPlugIn", -1));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "save-once")
        return SaveOnce(std::string(argv[2]) + "/", static_cast<int32_t>(std::atoi(argv[3])));
    const std::string command = argc == 3 ? argv[1] : "";
    if (command == "save") SaveForever(std::string(argv[2]) + "/");
    if (command == "inspect") return Inspect(std::string(argv[2]) + "/");
    if (command == "load") {
        auto record = std::make_unique<SettingsRecord>();
        MacroLibrary library;
        LoadAllSettings(*record, std::string(argv[2]) + "/");
        LoadMacroLibrary(library, std::string(argv[2]) + "/");
        return 0;
    }
    std::fprintf(stderr, "usage: settings_saver save|load|inspect FOLDER, settings_saver save-once FOLDER N\n");
    return 2;
}
