// The main window's decisions from tables of (message or button, state) -> effects on the window,
// the monitor, the working record and the files.
#include "configurator/shell/ConfiguratorCore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "protocol/ProgramMessages.h"
#include "settings/SettingsFiles.h"

namespace kestrava {
namespace {

namespace fs = std::filesystem;
using Log = std::vector<std::string>;
using ::testing::ElementsAre;

// Records every call as one line. Like the real waiting dialog, a run posts the start of the
// apply with its mode; duringModal stands for whatever arrives while a modal dialog runs.
class FakeWindow : public ConfiguratorWindow {
  public:
    // Set by the fixture after construction, because the core needs the window first and the
    // window needs the core to deliver messages.
    ConfiguratorCore* core = nullptr;
    Log log;
    bool monitor = true;
    bool confirm = true;
    // Used for its address alone, to tell whether the profile manager was given the working record
    // itself or some other one.
    const SettingsRecord* working = nullptr;
    // Runs at most once, in the first modal dialog that opens.
    std::function<void()> duringModal;

    bool MonitorWindowExists() override { return monitor; }
    void PostToMonitor(uint64_t w, int64_t l) override {
        Add("Post " + std::to_string(w) + " " + std::to_string(l));
    }
    void StartMonitorProgram() override { Add("StartMonitor"); }
    void RefreshAllPanels() override { Add("Refresh"); }
    void ShowMapFailedMessage() override { Add("MapFailed"); }
    void RequestClose() override { Add("RequestClose"); }
    // The line is logged before the modal part, so whatever arrives meanwhile is listed after it.
    // The answer stays as configured even when a quit came in between, which leaves it to the core
    // to disregard a yes.
    bool ConfirmReset() override {
        Add("ConfirmReset");
        RunModal();
        return confirm;
    }
    // The start message is handled directly, before duringModal runs. A quit placed in duringModal
    // thus arrives when the files are written and the monitor has been told, as in the case
    // QuitDuringOkWait.
    void RunWaitingDialog(int mode) override {
        Add("RunWaitingDialog " + std::to_string(mode));
        core->HandleMessage(kWmApplyAllSetting, static_cast<uint64_t>(mode), 2);
        RunModal();
    }
    void EndWaitingDialog() override { Add("EndWaitingDialog"); }
    void ShowApplyProgress(int percent) override { Add("Progress " + std::to_string(percent)); }
    void StartWaitLimit(int ms) override { Add("WaitLimit " + std::to_string(ms)); }
    void StopWaitLimit() override { Add("StopWaitLimit"); }
    void CheckProfileButton(int profile) override { Add("Check " + std::to_string(profile)); }
    void ShowLightingEffect(int effect) override { Add("Effect " + std::to_string(effect)); }
    void EndAllDialogs() override { Add("EndAllDialogs"); }
    void EndWindow(int result) override { Add("EndWindow " + std::to_string(result)); }
    void BringToFront() override { Add("BringToFront"); }
    std::filesystem::path keptFolder;  // empty: no file can be made
    // An empty path stands for a file that cannot be made; otherwise profile 1 gives "kept1.gkp"
    // in the chosen folder.
    std::filesystem::path KeptEditsPath(int profile) override {
        Add("KeptEditsPath " + std::to_string(profile));
        return keptFolder.empty() ? keptFolder : keptFolder / ("kept" + std::to_string(profile) + ".gkp");
    }
    // Appends " of another record" when handed anything but the working record, so an expected
    // line without those words also checks which record is edited.
    void RunProfileManager(SettingsRecord& record, int profile, bool startEmpty) override {
        Add("ProfileManager " + std::to_string(profile) + (startEmpty ? " new" : " edit") +
            (&record == working ? "" : " of another record"));
        RunModal();
    }

  private:
    void Add(std::string line) { log.push_back(std::move(line)); }
    void RunModal() {
        // The function is taken out before it is called, so a modal dialog opened from within it,
        // or a later one, does not run it again.
        if (duringModal) std::exchange(duringModal, nullptr)();
    }
};

// Builds a core on real settings and a recording window, in a folder that starts out empty.
// Profile 1 is current and carries one edit.
class CoreFixture {
  public:
    CoreFixture()
        : folder_((fs::temp_directory_path() / ("kestrava-core-" + std::to_string(::getpid()))).string() +
                  "/"),
          settings(window, folder_, nullptr),
          core(settings, window) {
        // Clears what an interrupted run may have left; an old configuration file would make
        // FilesSaved true without any save.
        fs::remove_all(folder_);
        fs::create_directories(fs::path(folder_) / "config");
        window.core = &core;
        window.working = &settings.Working();
        settings.Working().CurrentProfile = 1;
        // ProfilesReset looks at this key, so it has to differ from the default for a reset to be
        // visible.
        settings.Working().Profiles[1].standardkey[0] = 0x04;  // not the default
    }
    ~CoreFixture() { fs::remove_all(folder_); }

    // The existence of the file is enough as proof, because the constructor emptied the folder.
    bool FilesSaved() const { return fs::exists(ConfigFilePath(folder_)); }
    bool ProfilesReset() { return settings.Working().Profiles[1].standardkey[0] == kDefaultKeyMatrix[0]; }

  private:
    std::string folder_;

  public:
    // Members are constructed in the order of declaration: the folder name and the window must
    // come before the settings that take both, and the core comes last. Moving folder_ below
    // settings would hand over a string not yet constructed.
    FakeWindow window;
    ConfiguratorSettings settings;
    ConfiguratorCore core;
};

// Catches a wParam narrowed before its range check: cut to a 32-bit int this value becomes -1,
// which would pass a test for "at most 100" or "below 4".
constexpr uint64_t kHugeWParam = std::numeric_limits<uint64_t>::max();
// Built from the core's own constants, so a changed limit does not break the tables, while mixing
// up the two limits still does.
const std::string kAnswerLimit = "WaitLimit " + std::to_string(ConfiguratorCore::kMonitorAnswerLimitMs);
const std::string kNoMonitorWait = "WaitLimit " + std::to_string(ConfiguratorCore::kNoMonitorWaitMs);
// The result 0 tells a quit from OK, which ends the window with -1.
const Log kQuitEffects{"StopWaitLimit", "EndAllDialogs", "EndWindow 0"};

// One message with everything it may change. The fields for profile, effect, saving and resetting
// are compared in every case, so a row with an empty log also proves that the record and the files
// stayed untouched.
struct MessageCase {
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
    bool monitor;
    bool afterQuit;  // a quit was handled before this message
    Log expected;
    int expectedProfile;  // CurrentProfile afterwards; it starts at 1
    int expectedEffect;   // LtEffectType of profile 1 afterwards; it starts at 0
    bool saves;
    bool resets;
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay in the
// same one as MessageCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const MessageCase& c, std::ostream* out) {
    *out << "(" << c.message << ", " << c.wParam << ", " << c.lParam << ") monitor " << c.monitor
         << " after quit " << c.afterQuit;
}

// What a reset stores in the lighting effect.
int DefaultEffect() {
    // Computed once, by the same functions that fill a record with defaults, so the table does not
    // repeat a number that may change. The record is cleared first because the defaults need not
    // cover all of its fields.
    static const int effect = [] {
        auto record = std::make_unique<SettingsRecord>();
        ClearRecord(*record);
        SetAllProfileDefaults(*record);
        return record->Profiles[1].LtEffectType;
    }();
    return effect;
}

class ConfiguratorMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ConfiguratorMessages, Effects) {
    const MessageCase& c = GetParam();
    CoreFixture f;
    f.window.monitor = c.monitor;
    // The log is emptied after the preparing quit, so the expected lines belong to the message
    // under test alone.
    if (c.afterQuit) {
        f.core.HandleMessage(kWmQuit, 0, 0);
        f.window.log.clear();
    }
    f.core.HandleMessage(c.message, c.wParam, c.lParam);
    EXPECT_EQ(f.window.log, c.expected);
    EXPECT_EQ(f.settings.Working().CurrentProfile, c.expectedProfile);
    EXPECT_EQ(f.settings.Working().Profiles[1].LtEffectType, c.expectedEffect);
    EXPECT_EQ(f.FilesSaved(), c.saves);
    EXPECT_EQ(f.ProfilesReset(), c.resets);
}

// For an apply, the files are saved with or without a monitor; its absence drops the post and the
// refresh after it and picks the other wait limit. Mode 1 resets first, which explains the
// additional leading Refresh. For lighting, wParam 1 gives effect 2, 2 gives 5, 3 and 4 give
// themselves, and the other tested values, 0 and 7, give 1.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfiguratorMessages,
    ::testing::Values(
        // The monitor finished applying.
        MessageCase{1224, 0, 1, true, false, {"StopWaitLimit", "EndWaitingDialog"}, 1, 0, false, false},
        MessageCase{1224, 7, 1, false, false, {"StopWaitLimit", "EndWaitingDialog"}, 1, 0, false, false},
        // The waiting dialog starts the apply: files first, then the monitor, then a bounded wait.
        MessageCase{1224, 0, 2, true, false, {"Post 0 0", "Refresh", kAnswerLimit}, 1, 0, true, false},
        MessageCase{1224, 0, 2, false, false, {kNoMonitorWait}, 1, 0, true, false},
        MessageCase{1224,
                    1,
                    2,
                    true,
                    false,
                    {"Refresh", "Post 1 0", "Refresh", kAnswerLimit},
                    1,
                    DefaultEffect(),
                    true,
                    true},
        MessageCase{1224, 1, 2, false, false, {"Refresh", kNoMonitorWait}, 1, DefaultEffect(), true, true},
        MessageCase{1224, 2, 2, true, false, {}, 1, 0, false, false},
        MessageCase{1224, kHugeWParam, 2, true, false, {}, 1, 0, false, false},
        // After a quit nothing is saved or reset any more.
        MessageCase{1224, 0, 2, true, true, {}, 1, 0, false, false},
        MessageCase{1224, 1, 2, true, true, {}, 1, 0, false, false},
        // How far the monitor's apply has come: 0 to 100 only, and not after a quit.
        MessageCase{1224, 0, 3, true, false, {"Progress 0"}, 1, 0, false, false},
        MessageCase{1224, 57, 3, true, false, {"Progress 57"}, 1, 0, false, false},
        MessageCase{1224, 100, 3, true, false, {"Progress 100"}, 1, 0, false, false},
        MessageCase{1224, 101, 3, true, false, {}, 1, 0, false, false},
        MessageCase{1224, kHugeWParam, 3, true, false, {}, 1, 0, false, false},
        MessageCase{1224, 57, 3, true, true, {}, 1, 0, false, false},
        // The keyboard switched profile: only 0..3 address one; nothing is sent back.
        MessageCase{1224, 3, 20, true, false, {"Check 3", "Refresh"}, 3, 0, false, false},
        MessageCase{1224, 0, 20, true, false, {"Check 0", "Refresh"}, 0, 0, false, false},
        MessageCase{1224, 4, 20, true, false, {}, 1, 0, false, false},
        MessageCase{1224, kHugeWParam, 20, true, false, {}, 1, 0, false, false},
        // Lighting effect chosen on the keyboard, stored in the current profile.
        MessageCase{1224, 1, 30, true, false, {"Effect 2"}, 1, 2, false, false},
        MessageCase{1224, 2, 30, true, false, {"Effect 5"}, 1, 5, false, false},
        MessageCase{1224, 3, 30, true, false, {"Effect 3"}, 1, 3, false, false},
        MessageCase{1224, 4, 30, true, false, {"Effect 4"}, 1, 4, false, false},
        MessageCase{1224, 0, 30, true, false, {"Effect 1"}, 1, 1, false, false},
        MessageCase{1224, 7, 30, true, false, {"Effect 1"}, 1, 1, false, false},
        // Other lParams and other messages do nothing.
        MessageCase{1224, 0, 0, true, false, {}, 1, 0, false, false},
        MessageCase{1224, 0, 4, true, false, {}, 1, 0, false, false},
        MessageCase{1224, 0, -1, true, false, {}, 1, 0, false, false},
        MessageCase{1225, 0, 2, true, false, {}, 1, 0, false, false},
        MessageCase{10023, 0, 0, true, false, {}, 1, 0, false, false},
        // A later start of the configurator hands over to this one.
        MessageCase{kWmShowConfigurator, 0, 0, true, false, {"BringToFront"}, 1, 0, false, false},
        // The monitor's quit ends every dialog and the window, saving nothing; again, the same.
        MessageCase{kWmQuit, 0, 0, true, false, kQuitEffects, 1, 0, false, false},
        MessageCase{kWmQuit, 0, 0, true, true, kQuitEffects, 1, 0, false, false}));

// One button press with the answers the window gives meanwhile. The name becomes part of the
// test's name, so it must be unique and consist of letters and digits.
struct ButtonCase {
    const char* name;
    std::function<void(ConfiguratorCore&)> press;
    bool monitor;
    bool confirm;
    bool quitDuringModal;  // the monitor's quit arrives while the first modal dialog runs
    Log expected;
    int expectedProfile;
    bool saves;
};

class ConfiguratorButtons : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(ConfiguratorButtons, Effects) {
    const ButtonCase& c = GetParam();
    CoreFixture f;
    f.window.monitor = c.monitor;
    f.window.confirm = c.confirm;
    // The quit is handled while the button's own call is still on the stack, so the core has to
    // look again at its state when the modal dialog returns.
    if (c.quitDuringModal) f.window.duringModal = [&] { f.core.HandleMessage(kWmQuit, 0, 0); };
    c.press(f.core);
    EXPECT_EQ(f.window.log, c.expected);
    EXPECT_EQ(f.settings.Working().CurrentProfile, c.expectedProfile);
    EXPECT_EQ(f.FilesSaved(), c.saves);
}

const auto kApply = [](ConfiguratorCore& core) { core.OnApplyButton(); };
const auto kOk = [](ConfiguratorCore& core) { core.OnOkButton(); };
const auto kReset = [](ConfiguratorCore& core) { core.OnResetButton(); };
// Returns a press for the given profile. The number is captured by value because the returned
// function outlives this call.
const auto kProfile = [](int n) { return [n](ConfiguratorCore& core) { core.OnProfileButton(n); }; };
// True asks for a new game profile that starts empty, false for editing the existing one.
const auto kNewGame = [](ConfiguratorCore& core) { core.OnGameProfileButton(true); };
const auto kEditGame = [](ConfiguratorCore& core) { core.OnGameProfileButton(false); };

// A profile button posts the new profile to the monitor, if there is one, whereas a switch
// reported by the keyboard is not sent back. Neither saves. In QuitDuringOkWait the files are
// saved, since the apply began before the quit, but "EndWindow -1" must not follow "EndWindow 0".
INSTANTIATE_TEST_SUITE_P(
    Table, ConfiguratorButtons,
    ::testing::Values(
        ButtonCase{"Apply",
                   kApply,
                   true,
                   true,
                   false,
                   {"RunWaitingDialog 0", "Post 0 0", "Refresh", kAnswerLimit},
                   1,
                   true},
        ButtonCase{
            "ApplyNoMonitor", kApply, false, true, false, {"RunWaitingDialog 0", kNoMonitorWait}, 1, true},
        ButtonCase{"OkEndsAfterTheWait",
                   kOk,
                   true,
                   true,
                   false,
                   {"RunWaitingDialog 0", "Post 0 0", "Refresh", kAnswerLimit, "EndWindow -1"},
                   1,
                   true},
        ButtonCase{"ResetConfirmed",
                   kReset,
                   true,
                   true,
                   false,
                   {"ConfirmReset", "RunWaitingDialog 1", "Refresh", "Post 1 0", "Refresh", kAnswerLimit},
                   1,
                   true},
        ButtonCase{"ResetDeclined", kReset, true, false, false, {"ConfirmReset"}, 1, false},
        // A quit while the warning is open: the warning ends and nothing is reset or saved,
        // even when its answer was yes.
        ButtonCase{"QuitDuringResetWarning",
                   kReset,
                   true,
                   true,
                   true,
                   {"ConfirmReset", "StopWaitLimit", "EndAllDialogs", "EndWindow 0"},
                   1,
                   false},
        // A quit while OK waits: the window ends cancelled, not with OK's result.
        ButtonCase{"QuitDuringOkWait",
                   kOk,
                   true,
                   true,
                   true,
                   {"RunWaitingDialog 0", "Post 0 0", "Refresh", kAnswerLimit, "StopWaitLimit",
                    "EndAllDialogs", "EndWindow 0"},
                   1,
                   true},
        ButtonCase{"Profile2", kProfile(2), true, true, false, {"Refresh", "Check 2", "Post 2 2"}, 2, false},
        ButtonCase{"Profile0NoMonitor", kProfile(0), false, true, false, {"Refresh", "Check 0"}, 0, false},
        ButtonCase{"NoProfile4", kProfile(4), true, true, false, {}, 1, false},
        ButtonCase{"NoProfileMinus1", kProfile(-1), true, true, false, {}, 1, false},
        // The profile manager names the current profile of the working record; saving waits for apply.
        ButtonCase{"NewGameProfile", kNewGame, true, true, false, {"ProfileManager 1 new"}, 1, false},
        ButtonCase{"EditGameProfile", kEditGame, false, true, false, {"ProfileManager 1 edit"}, 1, false},
        ButtonCase{"QuitDuringProfileManager",
                   kEditGame,
                   true,
                   true,
                   true,
                   {"ProfileManager 1 edit", "StopWaitLimit", "EndAllDialogs", "EndWindow 0"},
                   1,
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers the buttons that open a modal dialog. After a quit they must leave the log empty, not
// even asking for confirmation, and write no files.
TEST(ConfiguratorAfterQuit, NoButtonStartsADialog) {
    const std::function<void(ConfiguratorCore&)> presses[] = {kApply, kOk, kReset, kNewGame, kEditGame};
    for (const auto& press : presses) {
        CoreFixture f;
        f.core.HandleMessage(kWmQuit, 0, 0);
        f.window.log.clear();
        press(f.core);
        EXPECT_TRUE(f.window.log.empty());
        EXPECT_FALSE(f.FilesSaved());
    }
}

// The monitor closes the window because the keyboard went away: the edits that were not applied
// are kept in profile files of their own (the settings files are the monitor's now), once.
TEST(ConfiguratorQuit, NoKeyboardKeepsTheUnappliedProfilesInFilesOfTheirOwn) {
    // The cases separate two results: whether the core reports closing for the missing keyboard,
    // and which files it kept. With no file to be had it still reports the closing, with an empty
    // list.
    const struct {
        const char* name;
        uint64_t reason;
        bool edited;  // profile 1 differs from the applied record
        bool fileCanBeMade;
        bool told;
        std::vector<std::string> kept;
    } cases[] = {
        {"asked to quit", kQuitRequested, true, true, false, {}},
        {"no keyboard with an edit", kQuitNoKeyboard, true, true, true, {"kept1.gkp"}},
        {"no keyboard, nothing edited", kQuitNoKeyboard, false, true, true, {}},
        {"no keyboard, no file to be had", kQuitNoKeyboard, true, false, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CoreFixture f;
        // A folder apart from the fixture's own, so that counting its entries later counts kept
        // files and nothing else.
        const fs::path folder = fs::temp_directory_path() / ("kestrava-kept-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (c.fileCanBeMade) f.window.keptFolder = folder;
        // The fixture has already made the edit; putting the key back to 0 makes profile 1 equal
        // to the applied record again.
        if (!c.edited) f.settings.Working().Profiles[1].standardkey[0] = 0;
        f.core.HandleMessage(kWmQuit, c.reason, 0);
        f.core.HandleMessage(kWmQuit, c.reason, 0);  // a second detach changes nothing

        EXPECT_EQ(f.core.ClosedForNoKeyboard(), c.told);
        std::vector<std::string> kept;
        // Names without the folder, which contains the process id and differs from run to run.
        for (const fs::path& file : f.core.KeptEdits()) kept.push_back(file.filename().string());
        EXPECT_EQ(kept, c.kept);
        // Compares the files on disk with the reported list, so a file made by the second quit, or
        // one left behind unreported, fails here.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()),
                  static_cast<std::ptrdiff_t>(c.kept.size()));
        for (const fs::path& file : f.core.KeptEdits()) {
            auto read = std::make_unique<SettingsRecord>();
            // Cleared before reading, so the 0x04 expected below can only have come from the file.
            // The file was kept from profile 1 but can be read into any slot; slot 0 is used here.
            ClearRecord(*read);
            ReadProfileFile(read->Profiles[0], file);
            EXPECT_EQ(read->Profiles[0].standardkey[0], 0x04) << "the edit itself is in the file";
        }
        EXPECT_FALSE(f.FilesSaved()) << "the settings files are left to the monitor";
        // Just the last line is compared, because the lines before it depend on whether a path for
        // kept edits was asked for.
        EXPECT_EQ(f.window.log.back(), "EndWindow 0");
        fs::remove_all(folder);
    }
}

// The record can hold a number that addresses no profile; 7 must not be used as an index into the
// four, and the manager opens on profile 0 instead.
TEST(ConfiguratorGameProfile, CurrentProfileOutsideTheFourOpensProfile0) {
    CoreFixture f;
    f.settings.Working().CurrentProfile = 7;
    f.core.OnGameProfileButton(true);
    EXPECT_THAT(f.window.log, ElementsAre("ProfileManager 0 new"));
}

// When the limit runs out the dialog is ended and nothing else happens. There is no StopWaitLimit
// here, unlike when the monitor reports that it has finished.
TEST(ConfiguratorWait, LimitEndsTheWaitingDialogLikeTheNoMonitorPath) {
    CoreFixture f;
    f.core.OnWaitLimit();
    EXPECT_THAT(f.window.log, ElementsAre("EndWaitingDialog"));
}

}  // namespace
}  // namespace kestrava
