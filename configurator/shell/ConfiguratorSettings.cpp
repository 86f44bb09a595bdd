#include "configurator/shell/ConfiguratorSettings.h"

#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/SharedSettingsBlock.h"
#include "platform/base/DebugOut.h"
#include "platform/base/FreshFile.h"
#include "settings/IniFile.h"
#include "settings/SettingsFiles.h"
#include "settings/TextCase.h"

namespace kestrava {
namespace {

// The outside program lays the record out as we do.
static_assert(sizeof(SettingsRecord) == 107576);

std::span<std::byte> Bytes(SettingsRecord& record) {
    return std::as_writable_bytes(std::span(&record, 1));
}
std::span<const std::byte> Bytes(const SettingsRecord& record) {
    return std::as_bytes(std::span(&record, 1));
}

// Position of the first library macro named like the entry; 0 when none is.
std::optional<std::size_t> LibraryPositionOf(const MacroLibrary& library, const MacroKeyInfo& entry) {
    for (std::size_t k = 0; k < library.Count(); ++k)
        if (EqualIgnoringCase(FieldText(library.At(k).ItemName, kMacroItemNameUnits),
                              FieldText(entry.Name, kMacroNameUnits)))
            return k;
    return std::nullopt;
}

std::u16string TitleOf(const std::filesystem::path& path) {
    return Utf8ToUtf16(path.stem().string());
}

void StoreCopy(std::string_view bytes, const std::filesystem::path& to) {
    if (!WriteFileAtomically(to, bytes)) DebugOut("copy failed: " + to.string() + "\n");
}

}  // namespace

ConfiguratorSettings::ConfiguratorSettings(ConfiguratorPorts& ports, std::string settingsFolder,
                                           SharedSettingsBlock* block)
    : ports_(ports),
      folder_(std::move(settingsFolder)),
      block_(block),
      working_(std::make_unique<SettingsRecord>()),
      applied_(std::make_unique<SettingsRecord>()) {
    ClearRecord(*working_);
    ClearRecord(*applied_);
}

int ConfiguratorSettings::CurrentIndex() const {
    const int32_t current = working_->CurrentProfile;
    return current >= 0 && current < kProfileCount ? current : 0;
}

ProfileBlock& ConfiguratorSettings::CurrentProfileBlock() {
    return working_->Profiles[CurrentIndex()];
}

void ConfiguratorSettings::StartMonitorIfNeeded() {
    if (!ports_.MonitorWindowExists()) ports_.StartMonitorProgram();
}

void ConfiguratorSettings::StartUp(bool monitorStarting) {
    DebugOut(folder_);
    DebugOut("\n");
    // Started before the monitor on a first start, there is no folder yet to save into.
    CreateSettingsFolders(folder_);
    ClearRecord(*applied_);
    if (block_ && block_->IsAvailable() && block_->Read(Bytes(*applied_))) {
        ClearChangeFlags(*applied_);
    } else {
        LoadAllSettings(*applied_, folder_);
    }
    LoadMacroLibrary(library_, folder_);
    AdoptAppliedRecord();
    // A monitor we have just started has not looked for the keyboard yet: the 0 in the files is
    // from an earlier session or from its own first save, and it closes us itself if the keyboard
    // is really absent.
    keyboardAbsentAtStart_ = applied_->KeyboardPlugIn == 0 && !monitorStarting;
    if (keyboardAbsentAtStart_) ports_.RequestClose();
    MergeEntryMacrosIntoLibrary(library_, *working_);
    SaveMacroLibrary(library_, folder_);
}

std::vector<int> ConfiguratorSettings::UnappliedProfiles() const {
    std::vector<int> profiles;
    for (int p = 0; p < kProfileCount; ++p)
        if (std::memcmp(&working_->Profiles[p], &applied_->Profiles[p], sizeof(ProfileBlock)) != 0)
            profiles.push_back(p);
    return profiles;
}

void ConfiguratorSettings::AdoptAppliedRecord() {
    // The block or a damaged file may hold any number; only 0..3 address a profile.
    if (applied_->CurrentProfile < 0 || applied_->CurrentProfile >= kProfileCount)
        applied_->CurrentProfile = 0;
    std::memcpy(working_.get(), applied_.get(), sizeof(SettingsRecord));
}

bool ConfiguratorSettings::ApplySettings(int mode) {
    DebugOut("\napply\n");
    if (!ports_.MonitorWindowExists()) {
        DebugOut("\napply setting not found hid\n");
        SyncMacroKeysFromLibrary();
        SaveAllSettings(*working_, folder_);
        ClearChangeFlags(*working_);
        std::memcpy(applied_.get(), working_.get(), sizeof(SettingsRecord));
        SaveMacroLibrary(library_, folder_);
        return false;
    }
    if (mode != kApplyAfterReset) ComputeChangeFlags(*working_, *applied_);
    SyncMacroKeysFromLibrary();
    if (block_ && block_->IsAvailable()) block_->Write(Bytes(std::as_const(*working_)));
    SaveAllSettings(*working_, folder_);
    ClearChangeFlags(*working_);
    std::memcpy(applied_.get(), working_.get(), sizeof(SettingsRecord));
    SaveMacroLibrary(library_, folder_);
    const bool monitorAsked = ports_.MonitorWindowExists();
    if (monitorAsked) {
        // Noted before asking: a monitor killed before or while it writes the keyboard finds the
        // request when it starts again and finishes it.
        MarkApplyPending(folder_);
        ports_.PostToMonitor(static_cast<uint64_t>(mode), 0);
    }
    DebugOut("\nmain refreshallcontrol\n");
    ports_.RefreshAllPanels();
    return monitorAsked;
}

bool ConfiguratorSettings::ResetAllProfiles() {
    SetAllProfileDefaults(*working_);
    SetAllChangeFlags(*working_);
    DebugOut("\nmain refreshallcontrol\n");
    ports_.RefreshAllPanels();
    return ApplySettings(kApplyAfterReset);
}

void ConfiguratorSettings::SyncMacroKeysFromLibrary() {
    const IniDocument file = IniDocument::Load(MacroLibraryPath(folder_));
    if (file.GetInt("Macros", "number", -1) <= 0) return;
    LoadMacroLibrary(library_, file);
    if (library_.Empty()) return;
    for (ProfileBlock& profile : working_->Profiles) {
        for (int i = 0; i < kMacroKeyCount; ++i) {
            MacroKeyInfo& entry = profile.MacroKeyInfo[i];
            std::optional<std::size_t> found = LibraryPositionOf(library_, entry);
            // A macro key whose macro is not in the library (a name cut to the entry's field, or
            // edited in the file) keeps the copy it was bound with rather than playing another.
            if (!found && entry.Kind == kKindMacro) continue;
            const std::size_t k = found.value_or(0);
            const MacroItem& macro = library_.At(k);
            entry.EventCount = static_cast<uint16_t>(ValidEventCount(macro));
            std::memcpy(entry.Events, macro.ItemEvents, sizeof entry.Events);
            entry.RepeatCount = macro.ItemRepeatCount;
            entry.MacroIndex = static_cast<int32_t>(k);
        }
    }
}

bool ConfiguratorSettings::IsOwnSettingsFile(const std::filesystem::path& path) const {
    namespace fs = std::filesystem;
    std::vector<fs::path> own = {ConfigFilePath(folder_), MacroLibraryPath(folder_)};
    for (int n = 0; n < kProfileCount; ++n) own.push_back(ProfileFilePath(folder_, n));
    std::error_code error;
    const fs::path target = fs::weakly_canonical(fs::absolute(path, error), error);
    for (const fs::path& file : own) {
        if (fs::weakly_canonical(file, error) == target) return true;
        if (fs::equivalent(file, path, error)) return true;  // a link or another name for it
    }
    return false;
}

bool ConfiguratorSettings::ExportProfile(const std::filesystem::path& chosen) {
    if (chosen.empty()) return false;
    if (IsOwnSettingsFile(chosen)) {
        DebugOut("export: not replacing the settings file " + chosen.string() + "\n");
        return false;
    }
    IniDocument file;
    WriteProfileFile(CurrentProfileBlock(), file);
    const std::string bytes = file.Serialize();
    // The chosen folder may be shared: a fixed temporary name there could be another user's file.
    if (!ReplaceThroughFreshTemporary(chosen, bytes)) {
        DebugOut("export: cannot write " + chosen.string() + "\n");
        return false;
    }
    const std::u16string title = TitleOf(chosen);
    RecordExportName(working_->CurrentProfile + 1, title, folder_);
    const std::filesystem::path copy = ConfigFolderPath(folder_) / (chosen.stem().string() + ".gkp");
    std::error_code error;
    if (IsOwnSettingsFile(copy))
        DebugOut("export: no copy over the settings file " + copy.string() + "\n");
    else if (!std::filesystem::equivalent(chosen, copy, error))
        StoreCopy(bytes, copy);
    return true;
}

bool ConfiguratorSettings::ImportProfile(const std::filesystem::path& chosen) {
    if (chosen.empty()) return false;
    // Read the chosen file itself: a failed copy must not leave the profile with the values of
    // a missing file.
    std::string bytes;
    const IniDocument file = IniDocument::Load(chosen, bytes);
    if (file.LoadState() != IniLoadState::Loaded) return false;
    // The bytes read, not the file again: it may have changed or grown since.
    StoreCopy(bytes, std::filesystem::path(folder_) / (chosen.stem().string() + ".gkp"));

    ProfileBlock& profile = CurrentProfileBlock();
    ReadProfileFile(profile, file);
    if (profile.PollingRate == -1 && profile.iResponTime == -1) return true;

    const int p = CurrentIndex();
    for (int32_t& flag : working_->MacroKeyChanged[p]) flag = 1;
    working_->LightingChanged[p] = 1;
    working_->KeyMatrixChanged[p] = 1;
    working_->ModifyKeyChanged[p] = 1;
    working_->ProfileImported[p] = 1;
    MergeEntryMacrosIntoLibrary(library_, *working_);
    DebugOut("\nmain refreshallcontrol\n");
    ports_.RefreshAllPanels();
    return true;
}

}  // namespace kestrava
