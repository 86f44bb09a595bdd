#pragma once
// The monitor's ports over the real platform: the messenger and the settings files.

#include "monitor/service/MonitorPorts.h"

namespace kestrava::ostrum {

class MessengerPeers final : public PeerWindows {
  public:
    bool Exists(const std::string& title) override;
    bool Post(const std::string& title, uint32_t message, int64_t wParam, int64_t lParam) override;
};

// The settings folder is computed afresh each time, as both programs do.
class FileSettingsStore final : public SettingsStore {
  public:
    std::string Folder() override;
    bool ConfigExists() override;
    void CreateFolders() override;
    void Load(SettingsRecord& record) override;
    bool Save(const SettingsRecord& record) override;
    uint64_t MarkApplyPending() override;
    std::optional<uint64_t> PendingApply() override;
    void ClearApplyPending(uint64_t request) override;
};

}  // namespace kestrava::ostrum
