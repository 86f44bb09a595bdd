/*
 * Checks that the keyboard follows the game in the foreground: a profile can name a game file, and
 * a tick that finds this game in front selects the profile, saves it and tells the configurator.
 * The tests bind files to profiles, set what the fake foreground reports, call Tick and look at
 * the log or the current profile. A match can come from the image, from the Windows or host path
 * of a Wine program, from the path below a Steam library or from the Steam app id. Links and
 * manifests are looked up once and then kept until the settings are read again.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakePorts.h"

namespace kestrava::ostrum::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr char kGame[] = "/opt/games/Nebula/bin/nebula";

// Keyboard attached, profile 0 active; each Tick() is one period of timer 2.
struct Watcher : CoreFixture {
    Watcher() {
        // Marks the keyboard as attached without running an attach, so the log starts empty and
        // the saves in these tests say plugin=0.
        link.present = true;
        core.Settings().CurrentProfile = 0;
    }
    void Bind(int profile, const std::u16string& path) {
        // Changes the settings the core has loaded, not the files. An apply reads the files again
        // and drops such a binding, so tests that apply write to settings.stored instead.
        SetGameFile(core.Settings().Profiles[profile], path);
    }
    void Tick() { core.ForegroundWatcher(); }
};

TEST(ForegroundWatcher, GameInFrontSwitchesOnceAndStaysWhenItLeaves) {
    Watcher w;
    w.Bind(1, u"/opt/games/Nebula/bin/nebula");
    w.foreground.path = kGame;
    w.Tick();
    EXPECT_THAT(w.log, ElementsAre("SelectProfile 1", "Save profile=1 plugin=0", "Post Kestrava 1224 1 20"));
    w.log.clear();
    // Profile 1 is already current, so the game in front needs no further switch. The switching
    // tick, these three and the one with xterm in front make the 5 look-ups below.
    for (int i = 0; i < 3; ++i) w.Tick();
    w.foreground.path = "/usr/bin/xterm";
    w.Tick();
    EXPECT_THAT(w.log, IsEmpty());
    EXPECT_EQ(w.core.Settings().CurrentProfile, 1);
    EXPECT_EQ(w.foreground.lookups, 5);  // one look-up per tick, however many profiles name a game
}

TEST(ForegroundWatcher, KeyboardDetachedOrNoGameBoundLooksNothingUp) {
    // Each watcher has just one reason not to look: this one has a binding but no keyboard, the
    // other a keyboard but no binding.
    Watcher detached;
    detached.Bind(2, u"/opt/games/Nebula/bin/nebula");
    detached.link.present = false;
    detached.foreground.path = kGame;
    detached.Tick();
    Watcher unbound;
    unbound.foreground.path = kGame;
    unbound.Tick();
    EXPECT_EQ(detached.foreground.lookups + unbound.foreground.lookups, 0);
    EXPECT_THAT(detached.log, IsEmpty());
    EXPECT_THAT(unbound.log, IsEmpty());
}

struct MatchCase {
    std::u16string gameFile;
    ForegroundPaths front;
    bool switches;
};

ForegroundPaths Native(const std::string& image) {
    // The app id is left out, so only the image can match.
    return {image, "", ""};
}

class GameFileMatching : public ::testing::TestWithParam<MatchCase> {};

// What the Steam libraries' manifests say of the GameFiles below.
const std::map<std::string, uint32_t> kSteamManifests{
    {"/home/u/.local/share/Steam/steamapps/common/Race/bin/race", 4242},
    {"C:\\Program Files (x86)\\Steam\\steamapps\\common\\Race\\Race.exe", 4242},
    {"/home/u/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common/Kart/kart", 30}};

// Profile 3 is bound and profile 0 is current at the start, so ending on 3 means a match and
// staying on 0 means none.
TEST_P(GameFileMatching, WholePathIgnoringLetterCase) {
    Watcher w;
    w.Bind(3, GetParam().gameFile);
    w.foreground.steamAppIds = kSteamManifests;
    w.foreground.path = GetParam().front.image;
    w.foreground.windowsPath = GetParam().front.windowsPath;
    w.foreground.hostPath = GetParam().front.hostPath;
    w.foreground.steamAppId = GetParam().front.steamAppId;
    w.Tick();
    EXPECT_EQ(w.core.Settings().CurrentProfile, GetParam().switches ? 3 : 0);
}

// Letter case is ignored beyond ASCII too, as É and é show. One character more or less at the end
// makes a different file, so a common beginning is not enough.
INSTANTIATE_TEST_SUITE_P(
    Native, GameFileMatching,
    ::testing::Values(MatchCase{u"/opt/games/Nebula/bin/nebula", Native(kGame), true},
                      MatchCase{u"/OPT/Games/NEBULA/bin/Nebula", Native(kGame), true},
                      MatchCase{u"/opt/jeux/Élan/élan", Native("/opt/jeux/élan/ÉLAN"), true},
                      MatchCase{u"nebula", Native(kGame), false},  // a name without folder never matches
                      MatchCase{u"/opt/games/Nebula/bin/nebula2", Native(kGame), false},
                      MatchCase{u"/opt/games/Nebula/bin/nebul", Native(kGame), false},
                      MatchCase{u"/opt/games/Nebula/bin/nebula", Native(""), false}));  // foreground unknown

// A Windows program run by Wine: the image is Wine's loader, and the program is known by its
// Windows path and by the file it names in the prefix.
const ForegroundPaths kRace{"/usr/lib/wine/wine64-preloader", "C:\\Games\\Race\\race.exe",
                            "/home/u/.wine/drive_c/Games/Race/race.exe"};
// Without a host path the Windows path still matches, while a binding by the file in the prefix
// has nothing to be compared with.
const ForegroundPaths kRaceInUnknownPrefix{kRace.image, kRace.windowsPath, ""};

// A binding may use the Windows path, with either kind of slash, or the host path, both in any
// letter case. The drive letter counts, so D: does not match C:, and neither a bare file name nor
// the folder alone is enough.
INSTANTIATE_TEST_SUITE_P(
    Wine, GameFileMatching,
    ::testing::Values(MatchCase{u"C:\\Games\\Race\\race.exe", kRace, true},  // a profile made on Windows
                      MatchCase{u"c:\\GAMES\\race\\RACE.exe", kRace, true},
                      MatchCase{u"C:/Games/Race/race.exe", kRace, true},
                      MatchCase{u"/home/u/.wine/drive_c/Games/Race/race.exe", kRace, true},
                      MatchCase{u"/home/u/.wine/drive_c/games/race/RACE.EXE", kRace, true},
                      MatchCase{u"C:\\Games\\Race\\race.exe", kRaceInUnknownPrefix, true},
                      MatchCase{u"/home/u/.wine/drive_c/Games/Race/race.exe", kRaceInUnknownPrefix, false},
                      MatchCase{u"C:\\Games\\Race\\other.exe", kRace, false},
                      MatchCase{u"D:\\Games\\Race\\race.exe", kRace, false},
                      MatchCase{u"race.exe", kRace, false},
                      MatchCase{u"/home/u/.wine/drive_c/Games/Race", kRace, false},
                      // Wine itself bound: every Windows program in front is that program.
                      MatchCase{u"/usr/lib/wine/wine64-preloader", kRace, true}));

// A Steam game run by Proton: from the Linux library, through drive Z:.
const ForegroundPaths kProtonRace{
    "/home/u/.steam/steam/steamapps/common/Proton 8.0/dist/bin/wine64-preloader",
    "Z:\\home\\u\\.local\\share\\Steam\\steamapps\\common\\Race\\race.exe",
    "/home/u/.local/share/Steam/steamapps/common/Race/race.exe"};

// The library's own location does not count: D:\SteamLibrary\SteamApps\common\race\RACE.EXE and
// /home/u/.local/share/Steam/steamapps/common/Race/race.exe agree in what follows
// steamapps/common. Both sides need that folder, with a file below it; commonplace is not common,
// and a Race folder outside Steam matches only by its whole path.
INSTANTIATE_TEST_SUITE_P(
    Steam, GameFileMatching,
    ::testing::Values(
        // Bound on Windows, in whichever library the game was installed there.
        MatchCase{u"C:\\Program Files (x86)\\Steam\\steamapps\\common\\Race\\race.exe", kProtonRace, true},
        MatchCase{u"D:\\SteamLibrary\\SteamApps\\common\\race\\RACE.EXE", kProtonRace, true},
        MatchCase{u"/home/u/.local/share/Steam/steamapps/common/Race/race.exe", kProtonRace, true},
        MatchCase{u"C:\\Program Files (x86)\\Steam\\steamapps\\common\\Race\\launcher.exe", kProtonRace,
                  false},
        MatchCase{u"C:\\Program Files (x86)\\Steam\\steamapps\\common\\Race2\\race.exe", kProtonRace, false},
        MatchCase{u"C:\\Program Files (x86)\\Steam\\steamapps\\common\\", kProtonRace, false},
        MatchCase{u"C:\\Games\\Race\\race.exe", kProtonRace, false},
        MatchCase{u"C:\\Program Files (x86)\\Steam\\steamapps\\common\\Race\\race.exe", kRace, false},
        // A native game installed to another library than the one it was bound in.
        MatchCase{u"/home/u/.local/share/Steam/steamapps/common/Nebula/nebula",
                  Native("/mnt/games/SteamLibrary/steamapps/common/Nebula/nebula"), true},
        MatchCase{u"/home/u/.local/share/Steam/steamapps/common/Nebula/nebula",
                  Native("/mnt/games/steamapps/commonplace/Nebula/nebula"), false}));

// A game Steam started carries its app id, whatever program shows the window.
ForegroundPaths SteamGame(const std::string& image, uint32_t appId) {
    return {image, "", "", appId};
}
// Lies in the same game folder as the bound file but is another file, so the path cannot match and
// the app id alone decides.
const char kLauncher[] = "/home/u/.local/share/Steam/steamapps/common/Race/launcher";

// The manifest gives the bound file's id, which is compared with the id in front: 4242 matches
// although the launcher is another file, 4243 does not. An empty image does not matter then. A
// file outside Steam has no id, so 4242 in front does not match /usr/games/race.
INSTANTIATE_TEST_SUITE_P(
    SteamAppId, GameFileMatching,
    ::testing::Values(
        MatchCase{u"/home/u/.local/share/Steam/steamapps/common/Race/bin/race", SteamGame(kLauncher, 4242), true},
        MatchCase{u"/home/u/.local/share/Steam/steamapps/common/Race/bin/race", SteamGame(kLauncher, 4243), false},
        // gamescope names only the app.
        MatchCase{u"/home/u/.local/share/Steam/steamapps/common/Race/bin/race", SteamGame("", 4242), true},
        MatchCase{u"C:\\Program Files (x86)\\Steam\\steamapps\\common\\Race\\Race.exe",
                  ForegroundPaths{"/opt/proton/bin/wine64-preloader", "Z:\\opt\\Race\\RaceGame.exe", "", 4242}, true},
        MatchCase{u"/home/u/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common/Kart/kart",
                  SteamGame("/home/u/.local/share/Steam/steamapps/common/Kart/kart-launcher", 30), true},
        // Without a manifest a folder has no id, and no id is never a match.
        MatchCase{u"/home/u/.local/share/Steam/steamapps/common/Golf/golf", SteamGame(kLauncher, 0), false},
        MatchCase{u"/home/u/.local/share/Steam/steamapps/common/Golf/golf", SteamGame("", 0), false},
        MatchCase{u"/usr/games/race", SteamGame("/usr/bin/steam-runtime-launcher", 4242), false}));

TEST(ForegroundWatcher, SteamManifestsAreReadWhenTheSettingsAreNotOnEveryTick) {
    Watcher w;
    w.foreground.steamAppIds = kSteamManifests;
    w.foreground.steamAppId = 4242;
    SetGameFile(w.settings.stored.Profiles[1], u"/home/u/.local/share/Steam/steamapps/common/Race/bin/race");
    SetGameFile(w.settings.stored.Profiles[2], u"/usr/games/chess");  // outside Steam: nothing to read
    w.core.HandleMessage(kWmApplyAllSetting, kApplyNormal, 0);
    for (int i = 0; i < 5; ++i) {
        // Set back so that each tick has to find the game anew; otherwise profile 1 would simply
        // still be current from the tick before.
        w.core.Settings().CurrentProfile = 0;
        w.Tick();
        EXPECT_EQ(w.core.Settings().CurrentProfile, 1);
    }
    EXPECT_EQ(w.foreground.steamLookedUp.size(), 1u);
    w.core.HandleMessage(kWmApplyAllSetting, kApplyNormal, 0);  // a game may have been installed since
    w.Tick();
    EXPECT_EQ(w.foreground.steamLookedUp.size(), 2u);
}

TEST(ForegroundWatcher, GameBoundThroughALinkMatchesAndTheLinkIsResolvedOnlyWhenItMayHaveChanged) {
    Watcher w;
    w.foreground.links["/usr/games/nebula"] = "/usr/lib/nebula/nebula";
    // The foreground reports the real file, so the binding can match only once its link has been
    // followed.
    w.foreground.path = "/usr/lib/nebula/nebula";
    SetGameFile(w.settings.stored.Profiles[1], u"/usr/games/nebula");
    SetGameFile(w.settings.stored.Profiles[2], u"C:\\Games\\Race\\race.exe");  // nothing to resolve
    w.core.HandleMessage(kWmApplyAllSetting, kApplyNormal, 0);
    w.core.Settings().CurrentProfile = 0;
    w.Tick();
    EXPECT_EQ(w.core.Settings().CurrentProfile, 1);
    // The first of the five ticks below has to switch again. Over six ticks the link is still
    // resolved once, and the Windows path is not resolved at all.
    w.core.Settings().CurrentProfile = 0;
    for (int i = 0; i < 5; ++i) w.Tick();
    EXPECT_THAT(w.foreground.resolved, ElementsAre("/usr/games/nebula"));

    // Bound anew, and the settings read again after an apply: each resolves once more.
    w.Bind(1, u"/usr/games/nebula-beta");
    w.Tick();
    // Bind changed only the loaded settings, so this apply brings /usr/games/nebula back from the
    // files and the link is resolved a second time. The second tick after it adds nothing.
    w.core.HandleMessage(kWmApplyAllSetting, kApplyNormal, 0);
    w.Tick();
    w.Tick();
    EXPECT_THAT(w.foreground.resolved,
                ElementsAre("/usr/games/nebula", "/usr/games/nebula-beta", "/usr/games/nebula"));
}

TEST(ForegroundWatcher, GameBoundToTwoProfilesEndsOnTheLaterOneWithoutHopping) {
    Watcher w;
    w.Bind(1, u"/opt/games/Nebula/bin/nebula");
    w.Bind(2, u"/opt/games/Nebula/bin/nebula");
    w.foreground.path = kGame;
    w.Tick();
    // Both profiles match while neither is current: the later one wins, with a single switch and
    // no stop at 1.
    EXPECT_THAT(w.log, ElementsAre("SelectProfile 2", "Save profile=2 plugin=0", "Post Kestrava 1224 2 20"));
    w.log.clear();
    w.Tick();
    w.Tick();
    EXPECT_THAT(w.log, IsEmpty());

    // The user picks the other profile of the same game on the keyboard: the watcher keeps it.
    w.core.OnKeyboardProfileSwitch(1);
    w.log.clear();
    // Profile 1 names the game as well, so it may stay. A tick that went for the last match
    // regardless would undo the user's choice.
    w.Tick();
    EXPECT_THAT(w.log, IsEmpty());
    EXPECT_EQ(w.core.Settings().CurrentProfile, 1);
}

TEST(ForegroundWatcher, ProfileLeftOnTheKeyboardWhileTheGameRunsIsSwitchedBack) {
    Watcher w;
    w.Bind(1, u"/opt/games/Nebula/bin/nebula");
    w.foreground.path = kGame;
    w.Tick();
    // Profile 0 does not name the game, unlike the profile picked in the test above, so the next
    // tick selects 1 again.
    w.core.OnKeyboardProfileSwitch(0);
    w.log.clear();
    w.Tick();
    EXPECT_THAT(w.log, ElementsAre("SelectProfile 1", "Save profile=1 plugin=0", "Post Kestrava 1224 1 20"));
}

TEST(ForegroundWatcher, WithoutConfiguratorSwitchesAndSavesButPostsNothing) {
    Watcher w;
    w.peers.configuratorOpen = false;
    w.Bind(2, u"/opt/games/Nebula/bin/nebula");
    w.foreground.path = kGame;
    w.Tick();
    EXPECT_THAT(w.log, ElementsAre("SelectProfile 2", "Save profile=2 plugin=0"));
}

TEST(ForegroundWatcher, GameFileFillingItsWholeFieldIsReadWithinIt) {
    Watcher w;
    // Fills the field to its last unit, with no room for a terminator. Reading on past it would
    // give a longer path than the one in front, and the match would fail.
    std::u16string full(kGameFileUnits, u'a');
    full[0] = u'/';
    w.Bind(1, full);
    w.foreground.path = "/" + std::string(kGameFileUnits - 1, 'A');
    w.Tick();
    EXPECT_EQ(w.core.Settings().CurrentProfile, 1);
}

TEST(ForegroundWatcher, StoredProfileOutsideTheFourStillSwitchesToTheGame) {
    Watcher w;
    w.core.Settings().CurrentProfile = -1;  // what an unreadable config.ini gives
    w.Bind(0, u"/opt/games/Nebula/bin/nebula");
    w.foreground.path = kGame;
    // The -1 must not serve as an index into Profiles; it counts as a profile that does not name
    // the game, so 0 is selected.
    w.Tick();
    EXPECT_EQ(w.core.Settings().CurrentProfile, 0);
}

}  // namespace
}  // namespace kestrava::ostrum::testing
