#pragma once
// Fakes of the monitor's ports that write every call into one shared log, so tests can check
// both what happened and in which order.

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "monitor/service/MonitorCore.h"
#include "protocol/ProgramMessages.h"

namespace kestrava::ostrum::testing {

using Log = std::vector<std::string>;

struct FakeLink : KeyboardLink {
    explicit FakeLink(Log& log) : log(log) {}
    Log& log;
    bool keyboardThere = true;
    bool answers = true;  // false: the keyboard leaves questions unanswered
    int keyboardProfile = 0;
    bool present = false;
    int readerResumes = 0;

    bool EnumHidVender() override {
        log.push_back("EnumHidVender");
        return keyboardThere;
    }
    bool EnumHidHandle() override {
        log.push_back("EnumHidHandle");
        if (keyboardThere) present = true;
        return keyboardThere;
    }
    bool DiscoverKeyboard() override {
        log.push_back("DiscoverKeyboard");
        if (keyboardThere) present = true;
        return keyboardThere;
    }
    bool DevicePresent() const override { return present; }
    void SetDevicePresent(bool value) override { present = value; }
    std::string GetFwVersion() override {
        log.push_back("GetFwVersion");
        return "01.07";
    }
    std::optional<int> ReadCurProfile() override {
        log.push_back("ReadCurProfile");
        if (!keyboardThere || !answers) return std::nullopt;
        return keyboardProfile;
    }
    void SelectProfile(int profile) override {
        log.push_back("SelectProfile " + std::to_string(profile));
        keyboardProfile = profile;
    }
    void LinkStart() override { log.push_back("LinkStart"); }
    // The steps each apply misses (its first failedSteps), and how many single steps sent
    // again fail before they go through.
    int failedSteps = 0;
    int stepsFailingAgain = 0;
    std::vector<int> appliedProfiles;  // CurrentProfile of each record written
    std::vector<ApplyPlan> plans;      // the plan of each write
    ApplyPlan ApplySettingsToKeyboard(const SettingsRecord& record, const ApplyPlan& plan,
                                      const StepSent& stepSent) override {
        log.push_back("ApplySettingsToKeyboard");
        appliedProfiles.push_back(record.CurrentProfile);
        plans.push_back(plan);
        for (size_t i = 0; i < plan.size(); ++i) stepSent(i);
        return ApplyPlan(plan.begin(), plan.begin() + std::min<long>(failedSteps, long(plan.size())));
    }
    bool SendApplyStep(const SettingsRecord&, const ApplyStep& step) override {
        log.push_back("SendApplyStep " + DescribeStep(step));
        if (stepsFailingAgain == 0) return true;
        --stepsFailingAgain;
        return false;
    }
    void ResumeReader() override {
        log.push_back("ResumeReader");
        ++readerResumes;
    }
};

struct FakePeers : PeerWindows {
    explicit FakePeers(Log& log) : log(log) {}
    Log& log;
    bool configuratorOpen = true;
    std::vector<int64_t> progress;  // the progress of applies told, kept out of the log

    bool Exists(const std::string& title) override { return title == kConfiguratorTitle && configuratorOpen; }
    bool Post(const std::string& title, uint32_t message, int64_t wParam, int64_t lParam) override {
        if (!Exists(title)) return false;
        if (message == kWmApplyAllSetting && lParam == kApplyProgress) {
            progress.push_back(wParam);
            return true;
        }
        log.push_back("Post " + title + " " + std::to_string(message) + " " + std::to_string(wParam) + " " +
                      std::to_string(lParam));
        return true;
    }
};

// Saves keep a copy of what was written, as the files would.
struct FakeSettings : SettingsStore {
    explicit FakeSettings(Log& log) : log(log) {}
    Log& log;
    bool configExists = true;
    bool writable = true;
    alignas(8) SettingsRecord stored{};
    int saves = 0;

    std::string Folder() override { return "/home/u/.config/Kestrava/"; }
    bool ConfigExists() override { return configExists; }
    void CreateFolders() override { log.push_back("CreateFolders"); }
    void Load(SettingsRecord& record) override {
        log.push_back("Load");
        record = stored;
    }
    bool Save(const SettingsRecord& record) override {
        log.push_back("Save profile=" + std::to_string(record.CurrentProfile) +
                      " plugin=" + std::to_string(record.KeyboardPlugIn));
        ++saves;
        if (!writable) return false;
        stored = record;
        configExists = true;
        return true;
    }
    // The apply note, as the file would keep it across monitors.
    std::optional<uint64_t> applyNote;
    uint64_t nextRequest = 100;
    uint64_t MarkApplyPending() override {
        log.push_back("MarkApplyPending");
        applyNote = ++nextRequest;
        return *applyNote;
    }
    std::optional<uint64_t> PendingApply() override { return applyNote; }
    void ClearApplyPending(uint64_t request) override {
        if (applyNote == request) applyNote.reset();
    }
};

struct FakeTray : TrayIcon {
    explicit FakeTray(Log& log) : log(log) {}
    Log& log;
    bool shown = false;
    void Show() override {
        log.push_back("TrayShow");
        shown = true;
    }
    void Hide() override {
        log.push_back("TrayHide");
        shown = false;
    }
    void ShowMessage(const TrayMessage& message) override { log.push_back(std::string("TrayMessage ") + message.english); }
};

struct FakeForeground : ForegroundSource {
    std::string path, windowsPath, hostPath;
    uint32_t steamAppId = 0;
    std::map<std::string, std::string> links;  // a GameFile and the file it leads to
    std::map<std::string, uint32_t> steamAppIds;  // a GameFile and the app id its manifest gives
    int lookups = 0;
    std::vector<std::string> resolved;       // every path given to ResolveLinks
    std::vector<std::string> steamLookedUp;  // every path given to SteamAppIdOf
    ForegroundPaths ForegroundProgramPaths() override {
        ++lookups;
        return {path, windowsPath, hostPath, steamAppId};
    }
    uint32_t SteamAppIdOf(const std::string& gameFile) override {
        steamLookedUp.push_back(gameFile);
        auto id = steamAppIds.find(gameFile);
        return id == steamAppIds.end() ? 0 : id->second;
    }
    std::string ResolveLinks(const std::string& gameFile) override {
        resolved.push_back(gameFile);
        auto link = links.find(gameFile);
        return link == links.end() ? gameFile : link->second;
    }
};

struct FakeShell : Shell {
    explicit FakeShell(Log& log) : log(log) {}
    Log& log;
    void RemovePin(const std::string& name) override { log.push_back("RemovePin " + name); }
};

// A monitor core over fakes, with a log that tests clear between steps.
struct CoreFixture {
    Log log;
    FakeLink link{log};
    FakePeers peers{log};
    FakeSettings settings{log};
    FakeTray tray{log};
    FakeForeground foreground;
    FakeShell shell{log};
    std::vector<int> sleeps;
    MonitorCore core{MonitorPorts{link, peers, settings, tray, foreground, shell,
                                  [this](int ms) { sleeps.push_back(ms); }}};

    CoreFixture() { SetAllProfileDefaults(settings.stored); }
};

inline void SetGameFile(ProfileBlock& profile, const std::u16string& path) {
    std::fill(std::begin(profile.GameFile), std::end(profile.GameFile), u'\0');
    std::copy(path.begin(), path.end(), profile.GameFile);
}

}  // namespace kestrava::ostrum::testing
