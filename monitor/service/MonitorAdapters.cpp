/*
 * Connects the core's ports to the messenger and to the settings files by converting types and
 * passing each call on. Neither class keeps state, so each answer reflects the moment of the call.
 */
#include "monitor/service/MonitorAdapters.h"

#include <filesystem>

#include "platform/Messenger.h"
#include "settings/SettingsFiles.h"

namespace kestrava::ostrum {

bool MessengerPeers::Exists(const std::string& title) {
    return FindEndpoint(QString::fromStdString(title));
}

bool MessengerPeers::Post(const std::string& title, uint32_t message, int64_t wParam, int64_t lParam) {
    // The cast keeps the bits of a negative wParam; COstrumDlg::OnMessage casts them back.
    return kestrava::Post(QString::fromStdString(title), message, static_cast<uint64_t>(wParam), lParam);
}

std::string FileSettingsStore::Folder() {
    return GetSettingsFolder();
}

bool FileSettingsStore::ConfigExists() {
    std::error_code error;
    // With the error argument a failed check does not throw; it counts as no file.
    return std::filesystem::exists(ConfigFilePath(GetSettingsFolder()), error);
}

void FileSettingsStore::CreateFolders() {
    CreateSettingsFolders(GetSettingsFolder());
}
void FileSettingsStore::Load(SettingsRecord& record) {
    LoadAllSettings(record);
}
bool FileSettingsStore::Save(const SettingsRecord& record) {
    return SaveAllSettings(record);
}
uint64_t FileSettingsStore::MarkApplyPending() {
    // Without the qualifier the name would find this method, which takes no folder. The same holds
    // for the two methods below.
    return kestrava::MarkApplyPending(GetSettingsFolder());
}
std::optional<uint64_t> FileSettingsStore::PendingApply() {
    return kestrava::PendingApply(GetSettingsFolder());
}
void FileSettingsStore::ClearApplyPending(uint64_t request) {
    kestrava::ClearApplyPending(GetSettingsFolder(), request);
}

}  // namespace kestrava::ostrum
