// The profile manager's decisions from tables: the fields in each mode, programs chosen with the
// picker (taken, bound to another profile, too long), what OK writes, and the game folders the
// picker offers on a made-up home folder.
#include "configurator/panels/ProfileManCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/PrivateFolder.h"
#include "tests/configurator/panels/PanelsTestData.h"

namespace kestrava {
namespace {

namespace fs = std::filesystem;

using testing::Put;
using testing::Read;

// Profile 1 is named RACE and plays /games/Race.exe; profile 2 plays /opt/Fly/fly.
struct Record {
    // The record starts zeroed, so profiles 0 and 3 have neither a name nor a game, and the tests
    // use them as free profiles.
    Record() {
        Put(record.Profiles[1].ProFileName, u"RACE");
        Put(record.Profiles[1].GameFile, u"/games/Race.exe");
        Put(record.Profiles[2].GameFile, u"/opt/Fly/fly");
    }
    alignas(8) SettingsRecord record{};
};

TEST(ProfileManFields, EditModeStartsWithTheProfileAndNewModeEmpty) {
    Record r;
    const ProfileManCore edit(r.record, 1, false);
    EXPECT_EQ(edit.Name(), u"RACE");
    EXPECT_EQ(edit.GameFile(), u"/games/Race.exe");
    // Same profile as above, but with the last argument true its stored name and game are ignored
    // and both fields begin empty.
    const ProfileManCore fresh(r.record, 1, true);
    EXPECT_EQ(fresh.Name(), u"");
    EXPECT_EQ(fresh.GameFile(), u"");
}

TEST(ProfileManFields, FieldWithoutTerminatorIsReadToItsEnd) {
    Record r;
    // No zero is left anywhere in the field, so reading has to stop at its length instead of
    // running on into what follows.
    std::fill(std::begin(r.record.Profiles[3].GameFile), std::end(r.record.Profiles[3].GameFile), u'g');
    EXPECT_EQ(ProfileManCore(r.record, 3, false).GameFile().size(), std::size_t(kGameFileUnits));
}

// One row is one program chosen in the picker: the state before it, the answer expected, and both
// fields afterwards. A refused choice must leave both as they were.
struct ChoiceCase {
    const char* name;
    int profile;
    bool startEmpty;
    std::u16string typedName;  // what the name field holds when the program is chosen
    std::u16string path;
    ProfileManCore::Choice expected;
    std::u16string expectedName;
    std::u16string expectedGame;
};

class ProfileManChoices : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ProfileManChoices, Effects) {
    const ChoiceCase& c = GetParam();
    Record r;
    ProfileManCore core(r.record, c.profile, c.startEmpty);
    // The name goes in before the choice, because ChooseProgram takes the file's title only when
    // the name is empty at that moment. Rows in edit mode pass the stored name again, since this
    // call replaces it.
    core.SetName(c.typedName);
    EXPECT_EQ(core.ChooseProgram(c.path), c.expected);
    EXPECT_EQ(core.Name(), c.expectedName);
    EXPECT_EQ(core.GameFile(), c.expectedGame);
}

using Choice = ProfileManCore::Choice;
// The slash makes this one unit longer than the field takes. Without it, as substr(1), the path
// fills the field exactly and is taken.
const std::u16string kLongPath = u"/" + std::u16string(kMaxGameFileUnits, u'p');
// The title is five units too long for the name and gets cut, but the path fits the game field and
// is kept whole.
const std::u16string kLongTitle = u"/g/" + std::u16string(kMaxProfileNameUnits + 5, u't') + u".exe";

// Paths are compared whole and without regard to case: /OPT/fly/FLY is profile 2's game,
// /opt/Fly/fly2 is not. The profile being edited is left out of the search, so its own game may be
// chosen again and takes the new spelling. The row names become test names, so they must be unique
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileManChoices,
    ::testing::Values(
        ChoiceCase{"EmptyNameTakesTheFileTitle", 0, true, u"", u"/home/u/Games/Race2/Race2.exe",
                   Choice::Taken, u"Race2", u"/home/u/Games/Race2/Race2.exe"},
        ChoiceCase{"TypedNameStays", 0, true, u"MINE", u"/home/u/Games/racer", Choice::Taken, u"MINE",
                   u"/home/u/Games/racer"},
        ChoiceCase{"NativeProgramTitleIsItsName", 3, true, u"", u"/usr/games/Fly.Sim/flight", Choice::Taken,
                   u"flight", u"/usr/games/Fly.Sim/flight"},
        // Profile 2's game while editing profile 1: refused, the fields stay.
        ChoiceCase{"BoundToProfile2", 1, false, u"RACE", u"/opt/Fly/fly", Choice::BoundElsewhere, u"RACE",
                   u"/games/Race.exe"},
        ChoiceCase{"BoundElsewhereIgnoringCase", 0, true, u"", u"/OPT/fly/FLY", Choice::BoundElsewhere, u"",
                   u""},
        ChoiceCase{"OwnGameAgain", 1, false, u"RACE", u"/GAMES/race.EXE", Choice::Taken, u"RACE",
                   u"/GAMES/race.EXE"},
        ChoiceCase{"SameFolderOtherProgram", 0, true, u"", u"/opt/Fly/fly2", Choice::Taken, u"fly2",
                   u"/opt/Fly/fly2"},
        ChoiceCase{"PathLongerThanTheField", 0, true, u"", kLongPath, Choice::TooLong, u"", u""},
        ChoiceCase{"PathFillingTheField", 0, true, u"X", kLongPath.substr(1), Choice::Taken, u"X",
                   kLongPath.substr(1)},
        ChoiceCase{"LongTitleIsCut", 0, true, u"", kLongTitle, Choice::Taken,
                   std::u16string(kMaxProfileNameUnits, u't'), kLongTitle},
        ChoiceCase{"NothingChosen", 1, false, u"RACE", u"", Choice::Nothing, u"RACE", u"/games/Race.exe"}),
    [](const auto& info) { return std::string(info.param.name); });

// One row is one press of OK on profile 1, which is named RACE and has a game before it.
struct CommitCase {
    const char* name;
    bool startEmpty;
    std::u16string typedName;  // empty with startEmpty false: the name as it was
    std::u16string expectedName;
    std::u16string expectedGame;
};

class ProfileManCommit : public ::testing::TestWithParam<CommitCase> {};

TEST_P(ProfileManCommit, WritesBothFieldsOfTheProfileOnly) {
    const CommitCase& c = GetParam();
    Record r;
    // A full copy from before the manager exists, used below to show that no other profile or
    // setting was touched.
    const SettingsRecord before = r.record;
    ProfileManCore core(r.record, 1, c.startEmpty);
    // Rows without a typed name skip SetName, so they show what Commit writes when the user
    // changed nothing: the old fields in edit mode, empty ones in new mode.
    if (!c.typedName.empty()) core.SetName(c.typedName);
    core.Commit();
    EXPECT_EQ(Read(r.record.Profiles[1].ProFileName), c.expectedName);
    EXPECT_EQ(Read(r.record.Profiles[1].GameFile), c.expectedGame);
    // The last unit of each field must be zero after every commit, also when the name was cut to
    // the greatest length.
    EXPECT_EQ(r.record.Profiles[1].ProFileName[kProfileNameUnits - 1], u'\0');
    EXPECT_EQ(r.record.Profiles[1].GameFile[kGameFileUnits - 1], u'\0');
    // Putting the old profile 1 back into a copy leaves only unwanted changes, and the byte
    // comparison then expects none.
    SettingsRecord rest = r.record;
    rest.Profiles[1] = before.Profiles[1];
    EXPECT_EQ(std::memcmp(&rest, &before, sizeof rest), 0);
}

// The character lies above U+FFFF and so takes two UTF-16 units that mean nothing apart.
const std::u16string kSmile = u"\U0001F600";  // two units

// The limit is 249 units. 248 letters and the pair make 250; a plain cut at 249 would keep the
// pair's first half, so the whole pair goes and 248 remain. 247 letters and the pair make exactly
// 249 and stay.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileManCommit,
    ::testing::Values(CommitCase{"NewModeUntouchedWritesEmptyFields", true, u"", u"", u""},
                      CommitCase{"EditModeUntouchedKeepsBoth", false, u"", u"RACE", u"/games/Race.exe"},
                      CommitCase{"RenamedKeepsTheGame", false, u"FAST", u"FAST", u"/games/Race.exe"},
                      CommitCase{"LongNameCutTo249", false, std::u16string(400, u'N'),
                                 std::u16string(kMaxProfileNameUnits, u'N'), u"/games/Race.exe"},
                      // The cut never leaves half of a character behind.
                      CommitCase{"CutBeforeASplitPair", false, std::u16string(248, u'N') + kSmile,
                                 std::u16string(248, u'N'), u"/games/Race.exe"},
                      CommitCase{"PairThatFitsStays", false, std::u16string(247, u'N') + kSmile,
                                 std::u16string(247, u'N') + kSmile, u"/games/Race.exe"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileManText, CapitalLettersKeepTheLength) {
    // Only letters with a single capital change. The full capital form of ß is SS, which would
    // lengthen the text, so it stays as it is, and the surrogate pair passes through untouched.
    const struct {
        std::u16string typed, shown;
    } cases[] = {{u"race 2", u"RACE 2"},
                 {u"été", u"ÉTÉ"},
                 {u"straße", u"STRAßE"},
                 {u"ALREADY", u"ALREADY"},
                 {kSmile + u"a", kSmile + u"A"}};
    for (const auto& c : cases) EXPECT_EQ(CapitalLetters(c.typed), c.shown);
}

TEST(ProfileManText, FileTitle) {
    // The title is what follows the last slash or backslash, less its last extension. Dots in
    // folder names do not count, only .gz goes from archive.tar.gz, and a dot at the very start
    // does not begin an extension.
    const struct {
        std::u16string path, title;
    } cases[] = {{u"/g/Race.exe", u"Race"},         {u"C:\\Games\\Fly.EXE", u"Fly"},
                 {u"/usr/games/x.y/game", u"game"}, {u"/g/archive.tar.gz", u"archive.tar"},
                 {u"/g/.hidden", u".hidden"},       {u"plain", u"plain"}};
    for (const auto& c : cases) EXPECT_EQ(FileTitle(c.path), c.title);
}

// A home folder made up for each case: which game folders exist decides what the picker offers.
class GameFolderHome : public ::testing::Test {
  protected:
    // Makes the whole chain of folders and accepts one that is already there, so paths may overlap
    // within a test.
    fs::path Make(const fs::path& relative) {
        fs::create_directories(home_.Path() / relative);
        return home_.Path() / relative;
    }
    void Link(const fs::path& relative, const fs::path& target) {
        // Creating a link does not create the folders above it. The target is not checked, which
        // lets a test make a link that leads nowhere.
        fs::create_directories((home_.Path() / relative).parent_path());
        fs::create_directory_symlink(target, home_.Path() / relative);
    }
    std::vector<fs::path> Offered() { return GameFolders(home_.Path()); }
    fs::path At(const fs::path& relative) { return home_.Path() / relative; }
    // The stream is a temporary, so the file is written and closed when the statement ends. The
    // folder above it must exist.
    static void WriteFile(const fs::path& path) { std::ofstream(path) << "x"; }

    // The test framework makes a new fixture object for each test, so each one starts with its own
    // home folder.
    test::PrivateFolder home_{"kestrava-home"};
};

TEST_F(GameFolderHome, NothingInstalledOffersNothing) {
    Make("Desktop");
    Make(".steam");  // Steam started once, nothing installed
    EXPECT_TRUE(Offered().empty());
}

// The folders are made in another order than they are expected, so the order has to come from
// GameFolders.
TEST_F(GameFolderHome, EveryKindOfGameFolderInOrder) {
    Make("Games");
    Make(".local/share/Steam/steamapps/common");
    Make(".wine/drive_c");
    Make(".local/share/Steam/steamapps/compatdata/1245620/pfx/drive_c");
    Make(".local/share/Steam/steamapps/compatdata/730/pfx/drive_c");
    Make(".local/share/Steam/steamapps/compatdata/228980");  // no prefix made yet
    // Games comes first, then Steam's library, Wine and Steam's prefixes. The prefixes are sorted
    // by number: 730 stands before 1245620, while sorted as text it would come after it.
    EXPECT_EQ(Offered(), (std::vector<fs::path>{
                             At("Games"),
                             At(".local/share/Steam/steamapps/common"),
                             At(".wine/drive_c"),
                             At(".local/share/Steam/steamapps/compatdata/730/pfx/drive_c"),
                             At(".local/share/Steam/steamapps/compatdata/1245620/pfx/drive_c"),
                         }));
}

TEST_F(GameFolderHome, FlatpakSteamsLibraryAndPrefixesBesideTheNativeOnes) {
    const std::string flatpak = ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/";
    Make(".local/share/Steam/steamapps/common");
    Make(flatpak + "common");
    Make(flatpak + "compatdata/1245620/pfx/drive_c");
    Make(flatpak + "compatdata/228980");  // no prefix made yet
    // Both libraries come before any prefix, so the list is grouped by kind of folder and not by
    // Steam installation.
    EXPECT_EQ(Offered(), (std::vector<fs::path>{At(".local/share/Steam/steamapps/common"), At(flatpak + "common"),
                                                At(flatpak + "compatdata/1245620/pfx/drive_c")}));
}

TEST_F(GameFolderHome, SteamReachedThroughItsLinkIsOfferedOnce) {
    const fs::path real = Make(".local/share/Steam");
    Make(".local/share/Steam/steamapps/common");
    Make(".local/share/Steam/steamapps/compatdata/440/pfx/drive_c");
    // Now the same folders can be reached by two paths. They are offered once, under the path
    // through the link, so duplicates have to be found by the real folder and not by the spelling.
    Link(".steam/steam", real);
    EXPECT_EQ(Offered(), (std::vector<fs::path>{At(".steam/steam/steamapps/common"),
                                                At(".steam/steam/steamapps/compatdata/440/pfx/drive_c")}));
}

TEST_F(GameFolderHome, DebianSteamUnderSteamLinkAndFilesInPlaceOfFolders) {
    // Debian's installer keeps Steam in ~/.steam/debian-installation behind ~/.steam/steam.
    const fs::path real = Make(".steam/debian-installation/steamapps/common").parent_path().parent_path();
    Link(".steam/steam", real);
    Make(".wine");
    WriteFile(At(".wine/drive_c"));  // a file is no folder
    // Something exists under each of these names, so a mere test for existence would offer it;
    // only folders count.
    WriteFile(At("Games"));
    EXPECT_EQ(Offered(), std::vector<fs::path>{At(".steam/steam/steamapps/common")});
}

TEST_F(GameFolderHome, BrokenLinkIsNotOffered) {
    // The target is never made. The link itself exists, but following it finds no folder.
    Link("Games", At("gone"));
    EXPECT_TRUE(Offered().empty());
}

TEST_F(GameFolderHome, PickerStartsOnTheDesktopWhenThereIsOne) {
    // The desktop folder is named but not there yet, so the picker falls back to the home folder;
    // an empty desktop path does the same below.
    EXPECT_EQ(GamePickerStartFolder(At("Desktop"), home_.Path()), home_.Path());
    Make("Desktop");
    EXPECT_EQ(GamePickerStartFolder(At("Desktop"), home_.Path()), At("Desktop"));
    EXPECT_EQ(GamePickerStartFolder({}, home_.Path()), home_.Path());
}

}  // namespace
}  // namespace kestrava
