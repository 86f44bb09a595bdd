/*
 * Drives ConfiguratorSettings against fake ports, a temporary settings folder and, in some tests,
 * a real POSIX shared memory block. A test typically prepares files or an offered block, builds
 * the object with Make, calls StartUp to fill the Working and Applied records, edits Working, and
 * then applies, resets, exports or imports. Results are checked where they land: in the records,
 * in the block through a second mapping, in files read back from disk, and in the calls counted by
 * the fake ports. The folder and block names contain the process id, so test processes running
 * side by side do not collide.
 */
#include "configurator/shell/ConfiguratorSettings.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/SharedSettingsBlock.h"
#include "settings/IniFile.h"
#include "settings/SettingsFiles.h"

namespace kestrava {
namespace {

namespace fs = std::filesystem;

// The monitor flag is the one input: a test flips it to decide whether a monitor window seems to
// exist. The rest is a tally of what the settings object asked for. No call has any other effect,
// so RequestClose leaves the object usable for further checks.
struct FakePorts : ConfiguratorPorts {
    bool monitor = true;
    // Kept as a list in call order, so a test can check both how many messages went out and the
    // values of the first.
    std::vector<std::pair<uint64_t, int64_t>> posted;
    int monitorStarts = 0, refreshes = 0, mapFailures = 0, closeRequests = 0;

    bool MonitorWindowExists() override { return monitor; }
    void PostToMonitor(uint64_t w, int64_t l) override { posted.emplace_back(w, l); }
    void StartMonitorProgram() override { ++monitorStarts; }
    void RefreshAllPanels() override { ++refreshes; }
    void ShowMapFailedMessage() override { ++mapFailures; }
    void RequestClose() override { ++closeRequests; }
};

// A shared settings block as the outside program would offer it, under names of our own,
// holding four default profiles.
class OfferedBlock {
  public:
    // Checks use EXPECT because the ASSERT macros return from the function, which a constructor
    // does not allow. The names depend on the process id alone, so one process can have just one
    // OfferedBlock alive at a time: with O_EXCL, creating the same names again fails.
    OfferedBlock() {
        const std::string tag = std::to_string(::getpid());
        blockName_ = "/kestrava-test-block-" + tag;
        lockName_ = "/kestrava-test-lock-" + tag;
        int fd = shm_open(blockName_.c_str(), O_CREAT | O_RDWR | O_EXCL, 0600);
        EXPECT_GE(fd, 0);
        // A new shared memory object has length zero. Without this call the mapping would have no
        // storage behind it, and the first write to the record would raise SIGBUS.
        EXPECT_EQ(ftruncate(fd, sizeof(SettingsRecord)), 0);
        view_ = static_cast<SettingsRecord*>(
            mmap(nullptr, sizeof(SettingsRecord), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        // The mapping stays valid after its descriptor is closed, so view_ is all that has to be
        // kept.
        close(fd);
        // The semaphore starts at 1, so it is free for the first taker. sem_close drops just this
        // handle; the name stays until sem_unlink, which lets OpenIn open it by name.
        sem_t* lock = sem_open(lockName_.c_str(), O_CREAT | O_EXCL, 0600, 1);
        EXPECT_NE(lock, SEM_FAILED);
        sem_close(lock);
        ClearRecord(*view_);
        SetAllProfileDefaults(*view_);
    }
    // Unlinking both names lets the next test in the same process create them again despite
    // O_EXCL.
    ~OfferedBlock() {
        munmap(view_, sizeof(SettingsRecord));
        shm_unlink(blockName_.c_str());
        sem_unlink(lockName_.c_str());
    }
    // Gives the live mapping and takes no lock. What a test writes here is visible to a
    // SharedSettingsBlock opened on the same names, and what the settings object writes to the
    // block can be read back here.
    SettingsRecord& Record() { return *view_; }
    bool OpenIn(SharedSettingsBlock& block) {
        return block.Open(blockName_, lockName_) == SharedSettingsBlock::OpenResult::Opened;
    }

  private:
    std::string blockName_, lockName_;
    SettingsRecord* view_ = nullptr;
};

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, so an
// absent file and an empty one look the same to the caller.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ConfiguratorSettingsTest : public ::testing::Test {
  protected:
    // Clears what an earlier run with the same process id may have left; remove_all accepts a path
    // that does not exist. The config subfolder is made here, but no settings file is, so a test
    // starts with nothing stored.
    void SetUp() override {
        folder_ =
            (fs::temp_directory_path() / ("kestrava-shell-" + std::to_string(::getpid()))).string() + "/";
        fs::remove_all(folder_);
        fs::create_directories(fs::path(folder_) / "config");
    }
    void TearDown() override { fs::remove_all(folder_); }

    // StartUp is left to the test, so that files can be written or removed first. A null block
    // means settings come from files alone. The result goes on using ports_ and the block, so
    // tests declare the block before the settings object: locals are destroyed in reverse order,
    // and the user goes first.
    std::unique_ptr<ConfiguratorSettings> Make(SharedSettingsBlock* block = nullptr) {
        return std::make_unique<ConfiguratorSettings>(ports_, folder_, block);
    }
    // ASSERT_TRUE returns from this helper, not from the test that called it: after a failed save
    // the test is marked as failed but runs on.
    void WriteConfig(int current, int plugged) {
        IniDocument config;
        config.SetInt("Setting", "CurrentProfile", current);
        config.SetInt("Setting", "KeyboardPlugIn", plugged);
        ASSERT_TRUE(config.Save(ConfigFilePath(folder_)));
    }
    // Fills a fresh record from disk, so a value found in it was really saved and does not merely
    // sit in the memory of the object under test.
    std::unique_ptr<SettingsRecord> LoadFiles() {
        auto record = std::make_unique<SettingsRecord>();
        ClearRecord(*record);
        LoadAllSettings(*record, folder_);
        return record;
    }

    FakePorts ports_;
    std::string folder_;
};

TEST_F(ConfiguratorSettingsTest, StartsWithDefaultsWhenNothingIsStored) {
    auto settings = Make();
    settings->StartUp();
    EXPECT_EQ(settings->Working().CurrentProfile, 0);
    EXPECT_EQ(std::u16string(settings->Working().Profiles[3].ProFileName), u"#4");
    EXPECT_EQ(ports_.closeRequests, 0) << "an unknown keyboard state keeps the window";
    EXPECT_FALSE(settings->KeyboardAbsentAtStart());
    // Compares raw bytes, padding included, which is stricter than comparing member by member.
    EXPECT_EQ(std::memcmp(&settings->Working(), &settings->Applied(), sizeof(SettingsRecord)), 0);
    EXPECT_TRUE(settings->UnappliedProfiles().empty());
    // Flipping the lowest bit makes the value differ from the applied one whatever the default is.
    // A fixed number might happen to equal the default and leave nothing to detect.
    settings->Working().Profiles[2].iRGBRed ^= 1;
    EXPECT_EQ(settings->UnappliedProfiles(), std::vector<int>{2});
}

TEST_F(ConfiguratorSettingsTest, ClosesWhenMonitorRecordedNoKeyboard) {
    // Plugged is 0 here, an explicit record that no keyboard was found. That differs from the test
    // above, where no value is stored and the window stays. The stored profile, 2, is still loaded
    // although closing is requested.
    WriteConfig(2, 0);
    auto settings = Make();
    settings->StartUp();
    EXPECT_EQ(ports_.closeRequests, 1);
    EXPECT_TRUE(settings->KeyboardAbsentAtStart()) << "the user is told why the window closes";
    EXPECT_EQ(settings->Working().CurrentProfile, 2);
}

// The monitor we have just started writes 0 at its first save, before it has looked for the
// keyboard; it closes the window itself when the keyboard is really absent.
TEST_F(ConfiguratorSettingsTest, StaysWhenTheMonitorIsOnlyStarting) {
    WriteConfig(2, 0);
    auto settings = Make();
    // The stored files match those of the previous test, so the argument alone turns one close
    // request into none.
    settings->StartUp(true);
    EXPECT_EQ(ports_.closeRequests, 0);
    EXPECT_EQ(settings->Working().CurrentProfile, 2);
}

TEST_F(ConfiguratorSettingsTest, ProfileNumberOutsideRangeNeverAddressesAProfile) {
    OfferedBlock offered;
    // The record holds four profiles, so valid numbers are 0 to 3. Used as an index, 9 would reach
    // past the array; the expected result is a fall back to 0.
    offered.Record().CurrentProfile = 9;
    SharedSettingsBlock block(sizeof(SettingsRecord));
    ASSERT_TRUE(offered.OpenIn(block));
    auto settings = Make(&block);
    settings->StartUp();
    EXPECT_EQ(settings->Working().CurrentProfile, 0);
}

TEST_F(ConfiguratorSettingsTest, SharedBlockReplacesFilesAndLosesItsFlags) {
    WriteConfig(1, 0);  // would close the window if the files were read
    OfferedBlock offered;
    offered.Record().CurrentProfile = 3;
    offered.Record().KeyboardPlugIn = 1;
    offered.Record().Profiles[3].iRGBGreen = 77;
    // Raised in the block on purpose: the zero flags expected in Working below then show that
    // StartUp cleared them, not that they were never set.
    SetAllChangeFlags(offered.Record());
    SharedSettingsBlock block(sizeof(SettingsRecord));
    ASSERT_TRUE(offered.OpenIn(block));

    auto settings = Make(&block);
    settings->StartUp();
    EXPECT_EQ(ports_.closeRequests, 0);
    EXPECT_EQ(settings->Working().CurrentProfile, 3);
    EXPECT_EQ(settings->Working().Profiles[3].iRGBGreen, 77);
    EXPECT_EQ(settings->Working().KeyMatrixChanged[2], 0);
    EXPECT_EQ(settings->Working().ProfileReset[0], 0);
}

TEST_F(ConfiguratorSettingsTest, ApplyWithMonitorWritesBlockAndFilesThenPosts) {
    OfferedBlock offered;
    offered.Record().CurrentProfile = 0;
    SharedSettingsBlock block(sizeof(SettingsRecord));
    ASSERT_TRUE(offered.OpenIn(block));
    auto settings = Make(&block);
    settings->StartUp();

    // Two edits in different profiles tell the flags apart. LtTimeout in profile 2 must raise
    // LightingChanged[2], while iRGBRed in profile 1 must reach the block with LightingChanged[1]
    // still 0.
    settings->Working().Profiles[1].iRGBRed = 3;
    settings->Working().Profiles[2].LtTimeout = 7;
    EXPECT_TRUE(settings->ApplySettings(kApplyNormal)) << "the monitor was asked";

    EXPECT_EQ(offered.Record().Profiles[1].iRGBRed, 3);
    EXPECT_EQ(offered.Record().LightingChanged[2], 1) << "the block receives the computed flags";
    EXPECT_EQ(offered.Record().LightingChanged[1], 0);
    // Read back from disk, because an apply has to save the files even when a shared block carries
    // the same values to the monitor.
    EXPECT_EQ(LoadFiles()->Profiles[2].LtTimeout, 7);
    EXPECT_EQ(settings->Working().LightingChanged[2], 0) << "flags are cleared after the apply";
    EXPECT_EQ(settings->Applied().Profiles[2].LtTimeout, 7);
    ASSERT_EQ(ports_.posted.size(), 1u);
    // A normal apply posts 0 as its first value; the reset test expects 1 in the same place.
    EXPECT_EQ(ports_.posted[0], (std::pair<uint64_t, int64_t>{0, 0}));
    EXPECT_EQ(ports_.refreshes, 1);
}

// Started before the monitor on a first start: no settings folder yet. What the user saves must
// not depend on which program came first.
TEST_F(ConfiguratorSettingsTest, FirstStartBeforeTheMonitorMakesTheSettingsFolder) {
    // Undoes the folder made by SetUp. StartUp has to create it again, with a macro library file
    // in it, before the two saves below can succeed.
    fs::remove_all(folder_);
    auto settings = Make();
    settings->StartUp(true);
    EXPECT_TRUE(fs::is_regular_file(MacroLibraryPath(folder_)));
    AddNamedMacro(settings->Library(), u"Jump");
    ASSERT_TRUE(SaveMacroLibrary(settings->Library(), folder_));
    ports_.monitor = false;
    settings->Working().Profiles[1].PollingRate = 2;
    settings->ApplySettings(kApplyNormal);
    EXPECT_EQ(LoadFiles()->Profiles[1].PollingRate, 2);
}

TEST_F(ConfiguratorSettingsTest, ApplyWithoutMonitorSavesAndLetsTheTimerEndTheWait) {
    auto settings = Make();
    settings->StartUp();
    // Switched off after StartUp, so just the apply sees no monitor. It must still save the files,
    // yet post nothing, refresh nothing and return false.
    ports_.monitor = false;
    settings->Working().Profiles[0].PollingRate = 2;
    EXPECT_FALSE(settings->ApplySettings(kApplyNormal)) << "no monitor was asked";
    EXPECT_TRUE(ports_.posted.empty());
    EXPECT_EQ(ports_.refreshes, 0);
    EXPECT_EQ(LoadFiles()->Profiles[0].PollingRate, 2);
}

TEST_F(ConfiguratorSettingsTest, ResetGivesDefaultsKeepsProfileAndSendsEveryFlag) {
    OfferedBlock offered;
    SharedSettingsBlock block(sizeof(SettingsRecord));
    ASSERT_TRUE(offered.OpenIn(block));
    auto settings = Make(&block);
    settings->StartUp();
    settings->Working().CurrentProfile = 2;
    // Gives the current profile a key value of its own, so the reset has something to put back to
    // kDefaultKeyMatrix[0].
    settings->Working().Profiles[2].standardkey[0] = 0x04;

    settings->ResetAllProfiles();

    EXPECT_EQ(settings->Working().CurrentProfile, 2);
    EXPECT_EQ(settings->Working().Profiles[2].standardkey[0], kDefaultKeyMatrix[0]);
    // The flags are looked up in the block, where the outside program would find them. They are
    // sampled in profiles 3 and 0, neither of which is the current one, because a reset concerns
    // more than the selected profile.
    EXPECT_EQ(offered.Record().ProfileReset[3], 1);
    EXPECT_EQ(offered.Record().MacroKeyChanged[0][31], 1);
    EXPECT_EQ(offered.Record().ProfileSwitched, 1);
    ASSERT_EQ(ports_.posted.size(), 1u);
    EXPECT_EQ(ports_.posted[0], (std::pair<uint64_t, int64_t>{1, 0}));
}

TEST_F(ConfiguratorSettingsTest, ExportWritesFileRecordsNameAndCopiesIntoConfigFolder) {
    auto settings = Make();
    settings->StartUp();
    settings->Working().CurrentProfile = 2;
    settings->Working().Profiles[2].iCrlSliderPos = 99;
    const fs::path chosen = fs::path(folder_) / "out" / "Game.gkp";
    fs::create_directories(chosen.parent_path());
    {
        // Puts a key into the target file that an export does not write. If the export merged into
        // the existing file, Stale would survive.
        IniDocument stale;
        stale.SetInt("Setting", "Stale", 1);
        ASSERT_TRUE(stale.Save(chosen));
    }

    ASSERT_TRUE(settings->ExportProfile(chosen));

    const IniDocument exported = IniDocument::Load(chosen);
    EXPECT_EQ(exported.GetInt("Setting", "iCrlSliderPos", -1), 99);
    EXPECT_FALSE(exported.HasKey("Setting", "Stale")) << "an existing file is replaced, not merged";
    // Profile numbers count from 0 but the config.ini keys count from 1, so profile 2 is recorded
    // as Profile3. The recorded name is the file name without folder or extension.
    EXPECT_EQ(IniDocument::Load(ConfigFilePath(folder_)).GetText("FileName", "Profile3"), u"Game");
    EXPECT_TRUE(fs::exists(fs::path(folder_) / "config" / "Game.gkp"));
}

// The live files survive every way of naming them; an export elsewhere still works but is not
// copied over a live profile of the same name.
TEST_F(ConfiguratorSettingsTest, ExportNeverReplacesTheProgramsOwnFiles) {
    const struct {
        const char* name;
        fs::path chosen;  // below the settings folder
        // The result expected from ExportProfile. It also decides whether config.ini must stay
        // unchanged, since a successful export writes a name there.
        bool exported;
    } cases[] = {
        {"live profile", "config/Default0.gkp", false},
        {"through dot-dot", "config/../config/Default3.gkp", false},
        {"configuration", "config.ini", false},
        {"macro library", "sequence.dat", false},
        {"link to a live profile", "out/link.gkp", false},
        {"same name elsewhere", "out/Default2.gkp", true},
        {"new name in the config folder", "config/Game.gkp", true},
        {"new name elsewhere", "out/Game.gkp", true},
    };
    for (const auto& c : cases) {
        auto settings = Make();
        settings->StartUp();
        // Writes the live files first, so there is real content to protect and compare. The folder
        // is shared by all cases of the loop, so files exported by earlier cases are still
        // present.
        ASSERT_TRUE(SaveAllSettings(settings->Working(), folder_));
        fs::create_directories(fs::path(folder_) / "out");
        // create_symlink fails when the name exists, so the link of the previous case has to go
        // first. fs::remove deletes the link itself and leaves the live profile it points to.
        fs::remove(fs::path(folder_) / "out" / "link.gkp");
        fs::create_symlink(ProfileFilePath(folder_, 1), fs::path(folder_) / "out" / "link.gkp");
        // An export records its name in config.ini; a refused one changes nothing at all.
        std::vector<fs::path> own = {MacroLibraryPath(folder_), ProfileFilePath(folder_, 0),
                                     ProfileFilePath(folder_, 1), ProfileFilePath(folder_, 2),
                                     ProfileFilePath(folder_, 3)};
        if (!c.exported) own.push_back(ConfigFilePath(folder_));
        std::vector<std::string> before;
        for (const fs::path& file : own) before.push_back(ReadAll(file));

        // Changed in memory after the save, so the exported content differs from the live files
        // and an overwrite would show in their bytes. It also shows that a successful export does
        // not save the edit into the live file of profile 0.
        settings->Working().Profiles[0].iRGBBlue = 201;
        EXPECT_EQ(settings->ExportProfile(fs::path(folder_) / c.chosen), c.exported) << c.name;

        // Compares inside EXPECT_TRUE, so a failure prints the case and the path instead of two
        // whole files.
        for (std::size_t i = 0; i < own.size(); ++i)
            EXPECT_TRUE(ReadAll(own[i]) == before[i]) << c.name << " " << own[i];
        if (c.exported) {
            EXPECT_EQ(IniDocument::Load(fs::path(folder_) / c.chosen).GetInt("Setting", "iRGBBlue", -1), 201)
                << c.name;
        }
    }
}

TEST_F(ConfiguratorSettingsTest, ImportSetsFlagsOnlyWhenAdvancedKeysArePresent) {
    auto settings = Make();
    settings->StartUp();
    settings->Working().CurrentProfile = 1;

    const fs::path bare = fs::path(folder_) / "bare.gkp";
    IniDocument file;
    file.SetInt("Setting", "LtColor", 6);
    ASSERT_TRUE(file.Save(bare));
    ASSERT_TRUE(settings->ImportProfile(bare));
    EXPECT_EQ(settings->Working().Profiles[1].LtColor, 6);
    // A number absent from the imported file becomes -1; it does not keep the value the profile
    // had before.
    EXPECT_EQ(settings->Working().Profiles[1].PollingRate, -1);
    EXPECT_EQ(settings->Working().ProfileImported[1], 0);
    EXPECT_EQ(ports_.refreshes, 0);

    const fs::path full = fs::path(folder_) / "full.gkp";
    // The same document is extended, so full.gkp holds LtColor 6 as well as PollingRate 2. The
    // added key alone makes the second import raise the flags of profile 1 and refresh the panels.
    file.SetInt("Setting", "PollingRate", 2);
    ASSERT_TRUE(file.Save(full));
    ASSERT_TRUE(settings->ImportProfile(full));
    EXPECT_EQ(settings->Working().ProfileImported[1], 1);
    EXPECT_EQ(settings->Working().MacroKeyChanged[1][31], 1);
    EXPECT_EQ(settings->Working().ProfileImported[0], 0);
    EXPECT_EQ(ports_.refreshes, 1);
    // The import stores its copy in the settings folder under the same file name, which here is
    // the source itself. The file must survive being its own target.
    EXPECT_TRUE(fs::exists(fs::path(folder_) / "full.gkp"));
}

TEST_F(ConfiguratorSettingsTest, ImportOfMissingOrUncopyableFileKeepsProfile) {
    auto settings = Make();
    settings->StartUp();
    EXPECT_FALSE(settings->ImportProfile(fs::path(folder_) / "absent.gkp"));
    EXPECT_EQ(settings->Working().Profiles[0].PollingRate, 1);

    // The copy into the settings folder cannot be made: a folder stands in its way.
    const fs::path chosen = fs::path(folder_) / "out" / "Blocked.gkp";
    fs::create_directories(chosen.parent_path());
    // A directory of the same name makes the copy impossible. The import still succeeds, because
    // the profile is taken from the chosen file and does not depend on the copy.
    fs::create_directories(fs::path(folder_) / "Blocked.gkp");
    IniDocument file;
    file.SetInt("Setting", "PollingRate", 2);
    ASSERT_TRUE(file.Save(chosen));
    ASSERT_TRUE(settings->ImportProfile(chosen));
    EXPECT_EQ(settings->Working().Profiles[0].PollingRate, 2);
    EXPECT_EQ(settings->Working().Profiles[0].HDDKeyboard, -1) << "read from the chosen file itself";
}

// The copy in the settings folder holds what was read, not what the path holds later: a file
// in another user's folder may grow or change between the two.
TEST_F(ConfiguratorSettingsTest, ImportStoresTheBytesItRead) {
    auto settings = Make();
    settings->StartUp();
    const fs::path chosen = fs::path(folder_) / "out" / "Shared.gkp";
    fs::create_directories(chosen.parent_path());
    IniDocument file;
    file.SetInt("Setting", "PollingRate", 2);
    ASSERT_TRUE(file.Save(chosen));
    ASSERT_TRUE(settings->ImportProfile(chosen));
    EXPECT_EQ(ReadAll(fs::path(folder_) / "Shared.gkp"), ReadAll(chosen));

    // Another program replaces the file again and again while it is imported: the stored copy
    // always holds the values the profile took.
    std::string versions[2];
    for (int v = 0; v < 2; ++v) {
        IniDocument version;
        // Version 0 holds rate 2 and a name of 2000 characters, version 1 holds rate 3 and 4000
        // characters. The rate tells which version was read, and the lengths differ clearly as
        // well.
        version.SetInt("Setting", "PollingRate", 2 + v);
        version.SetText("Setting", "ProFileName", std::u16string(2000 * (v + 1), u'x'));
        versions[v] = version.Serialize();
    }
    std::atomic<bool> swapping{true};
    std::thread other([&] {
        for (int v = 0; swapping; v ^= 1) {
            const fs::path next = chosen.string() + ".next";
            // The temporary stream is flushed and closed at the end of this statement, before the
            // rename. The rename then swaps the name in one step, so a reader opens one complete
            // version or the other, never a half-written file.
            std::ofstream(next, std::ios::binary) << versions[v];
            fs::rename(next, chosen);
        }
    });
    int mismatches = 0;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(settings->ImportProfile(chosen));
        const int taken = settings->CurrentProfileBlock().PollingRate;
        // The other thread replaces just the chosen file, so the stored copy is stable while it is
        // read here. Had the import opened the source twice, a swap in between could leave, say, 2
        // in the profile and 3 in the copy.
        const int stored =
            IniDocument::Load(fs::path(folder_) / "Shared.gkp").GetInt("Setting", "PollingRate", -1);
        if (taken != stored) ++mismatches;
    }
    // Has to come before join, since the thread loops until it sees this flag. The thread uses
    // local variables by reference, so it must end before they do.
    swapping = false;
    other.join();
    EXPECT_EQ(mismatches, 0) << "the file was read again for the copy";
}

// Another user may have made the fixed temporary name (or a link) in a shared sticky folder first.
TEST_F(ConfiguratorSettingsTest, ExportIntoASharedFolderNeverUsesAFileSomeoneMadeThere) {
    auto settings = Make();
    settings->StartUp();
    settings->Working().Profiles[0].iRGBBlue = 123;
    const fs::path shared = fs::path(folder_) / "shared";
    fs::create_directories(shared);
    // In a sticky folder a user may add files, but an entry can be renamed or removed only by its
    // owner, the folder's owner or a privileged process.
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const fs::path premade = shared / "Game.gkp.tmp";
    std::ofstream(premade) << "theirs";
    fs::permissions(premade, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Changing a file's owner needs privileges, so this step is left out for ordinary users. For
    // root it makes the file really belong to someone else, which gives the owner check below its
    // meaning.
    if (getuid() == 0) {
        ASSERT_EQ(chown(premade.c_str(), 65534, 65534), 0);
    }
    const fs::path victim = fs::path(folder_) / "victim";
    std::ofstream(victim) << "precious";
    // Writing through this link would change victim, which lies outside the shared folder; its
    // content is checked after the export.
    fs::create_symlink(victim, shared / ".Game.gkp.link.tmp");

    ASSERT_TRUE(settings->ExportProfile(shared / "Game.gkp"));
    EXPECT_EQ(IniDocument::Load(shared / "Game.gkp").GetInt("Setting", "iRGBBlue", -1), 123);
    struct stat written {};
    // lstat looks at the entry itself and does not follow a link, so the owner checked is that of
    // Game.gkp and not of some target.
    ASSERT_EQ(lstat((shared / "Game.gkp").c_str(), &written), 0);
    EXPECT_EQ(written.st_uid, getuid()) << "the exported file is another user's";
    EXPECT_EQ(ReadAll(premade), "theirs");
    EXPECT_EQ(ReadAll(victim), "precious");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(shared)) ++files;
    // The three are Game.gkp, the file made beforehand and the link.
    EXPECT_EQ(files, 3) << "no temporary file is left";
}

TEST_F(ConfiguratorSettingsTest, ExportThatCannotBeWrittenSaysSo) {
    auto settings = Make();
    settings->StartUp();
    // The export does not create the folder it is pointed at; it reports the failure and leaves
    // config.ini without a name.
    EXPECT_FALSE(settings->ExportProfile(fs::path(folder_) / "no-such-folder" / "Game.gkp"));
    EXPECT_EQ(IniDocument::Load(ConfigFilePath(folder_)).GetText("FileName", "Profile1"), u"")
        << "a failed export records no name";
}

TEST_F(ConfiguratorSettingsTest, SyncTakesMacrosByNameIgnoringCaseElseTheFirstUnlessBoundToAMacro) {
    auto settings = Make();
    settings->StartUp();
    MacroLibrary library;
    AddNamedMacro(library, u"A");
    AddNamedMacro(library, u"C");
    AddNamedMacro(library, u"été");
    library.At(0).ItemEventCount = 1;
    // As the checks below show, the first value is Code and the last is Delay.
    library.At(0).ItemEvents[0] = {0x04, 1, 10};
    library.At(1).ItemEventCount = 2;
    library.At(1).ItemEvents[1] = {0x06, 2, 0};
    library.At(1).ItemRepeatCount = 3;
    ASSERT_TRUE(SaveMacroLibrary(library, folder_));
    // The library now exists on disk but not in memory, so the sync can find the macros only by
    // loading the file again.
    ClearMacroLibrary(settings->Library());

    MacroKeyInfo& c = settings->Working().Profiles[0].MacroKeyInfo[1];
    MacroKeyInfo& b = settings->Working().Profiles[2].MacroKeyInfo[4];
    MacroKeyInfo& summer = settings->Working().Profiles[3].MacroKeyInfo[0];
    MacroKeyInfo& gone = settings->Working().Profiles[1].MacroKeyInfo[5];
    std::u16string_view nameC = u"c", nameB = u"B", nameSummer = u"ÉTÉ", nameGone = u"A name cut to field";
    // std::copy adds no terminator, so the match relies on the rest of the Name field being zero.
    std::copy(nameC.begin(), nameC.end(), c.Name);
    std::copy(nameB.begin(), nameB.end(), b.Name);
    std::copy(nameSummer.begin(), nameSummer.end(), summer.Name);
    std::copy(nameGone.begin(), nameGone.end(), gone.Name);
    // This separates gone from b. Neither name is in the library, but b is not set to a macro and
    // takes entry 0, while gone is, and keeps its index 4 and its two events.
    gone.Kind = kKindMacro;
    gone.EventCount = 2;
    gone.Events[1] = {0x07, 2, 0};
    gone.MacroIndex = 4;

    settings->SyncMacroKeysFromLibrary();

    // The name c finds C at index 1 and takes its two events and repeat count of 3.
    EXPECT_EQ(c.MacroIndex, 1);
    EXPECT_EQ(c.EventCount, 2);
    EXPECT_EQ(c.Events[1].Code, 0x06);
    EXPECT_EQ(c.RepeatCount, 3);
    EXPECT_EQ(b.MacroIndex, 0);
    EXPECT_EQ(b.EventCount, 1);
    EXPECT_EQ(b.Events[0].Delay, 10);
    // ÉTÉ matches été at index 2, so ignoring case has to work beyond ASCII. That macro has no
    // events, and the key takes over the count of 0.
    EXPECT_EQ(summer.MacroIndex, 2);
    EXPECT_EQ(summer.EventCount, 0);
    // A bound macro that is not in the library keeps its own copy instead of playing the first.
    EXPECT_EQ(gone.MacroIndex, 4);
    EXPECT_EQ(gone.EventCount, 2);
    EXPECT_EQ(gone.Events[1].Code, 0x07);
}

TEST_F(ConfiguratorSettingsTest, StartsMonitorOnlyWhenAbsent) {
    auto settings = Make();
    // Works without StartUp: the decision rests on whether the monitor window exists at the moment
    // of the call.
    settings->StartMonitorIfNeeded();
    EXPECT_EQ(ports_.monitorStarts, 0);
    ports_.monitor = false;
    settings->StartMonitorIfNeeded();
    EXPECT_EQ(ports_.monitorStarts, 1);
}

}  // namespace
}  // namespace kestrava
