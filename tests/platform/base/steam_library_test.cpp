/*
 * Checks how a Steam app id is found for a game, either from its file or from the environment of
 * its process. The first tests read single manifests in one library folder, the next ones split a
 * path into library and game folder. A fixture with two installs then joins both steps: the
 * install roots give the list of libraries, and the list is searched for the folder named in the
 * path. An id of 0 means that no app was found. Files are written below a temporary folder that
 * goes away with its owner.
 */
#include "platform/base/SteamLibrary.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace kestrava {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class TempFolder {
  public:
    TempFolder() {
        char pattern[] = "/tmp/kestrava-steam.XXXXXX";
        // Resolved, so that expected paths built from it equal, as strings, those the library code
        // returns, even where /tmp is a link.
        path_ = fs::canonical(mkdtemp(pattern)).string();
    }
    ~TempFolder() {
        // Takes the overload that reports through an error code, because an exception leaving a
        // destructor would end the program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }
    void Write(const std::string& relative, const std::string& text) const {
        fs::create_directories(fs::path(path_ + "/" + relative).parent_path());
        // Binary mode and a std::string keep CR LF and zero bytes as given. The stream is a
        // temporary, so the file is flushed and closed at the end of this statement, before a test
        // reads it.
        std::ofstream(path_ + "/" + relative, std::ios::binary) << text;
    }

  private:
    std::string path_;
};

// The id inside is always 1 while the file names carry other numbers, so an expected 4242 shows
// that the id is taken from the file name. The folder is inserted without escaping and must not
// contain quotes or backslashes.
std::string Manifest(const std::string& installdir) {
    return "\"AppState\"\n{\n\t\"appid\"\t\t\"1\"\n\t\"name\"\t\t\"A game\"\n\t\"installdir\"\t\t\"" + installdir +
           "\"\n}\n";
}

// One steamapps folder holding the files of a case; which app id names the folder "Race".
struct ManifestCase {
    const char* what;
    std::map<std::string, std::string> files;
    uint32_t appId;
};
class Manifests : public ::testing::TestWithParam<ManifestCase> {};
TEST_P(Manifests, AppIdOfTheFolderRace) {
    TempFolder library;
    for (const auto& [name, text] : GetParam().files) library.Write(name, text);
    EXPECT_EQ(AppIdInLibrary(library.Path(), "Race"), GetParam().appId) << GetParam().what;
}
// The folder name must match as a whole, though in any letter case: "Racer" is not "Race", but
// "RACE" is. Keys and values have to be told apart by position, since one row has "installdir" as
// the value of "name". The binary row needs the s suffix, as its text starts with a zero byte and
// would otherwise be empty. The padded manifest is valid but longer than the read limit, so it
// gives 0. In the last row 0 is no app id and 99999999999 does not fit into 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Table, Manifests,
    ::testing::Values(
        ManifestCase{"as Steam writes it", {{"appmanifest_4242.acf", Manifest("Race")}}, 4242},
        ManifestCase{"among others", {{"appmanifest_10.acf", Manifest("Chess")}, {"appmanifest_4242.acf", Manifest("Race")},
                      {"appmanifest_77.acf", Manifest("Racer")}}, 4242},
        ManifestCase{"odd spacing, CR LF, braces on the key's line",
                     {{"appmanifest_5.acf", "\"AppState\" {\r\n  \"appid\" \"5\"   \"installdir\"\"Race\"}\r\n"}}, 5},
        ManifestCase{"bare keys and values, comments", {{"appmanifest_6.acf", "AppState // the app\n{\ninstalldir Race\n}\n"}}, 6},
        ManifestCase{"key and folder in other letter case", {{"appmanifest_7.acf", "\"AppState\"{\"InstallDir\" \"RACE\"}"}}, 7},
        ManifestCase{"escaped quotes in another value", {{"appmanifest_8.acf",
                      "\"AppState\"{\"name\" \"The \\\"Race\\\"\" \"installdir\" \"Race\"}"}}, 8},
        ManifestCase{"the name only in another key's value", {{"appmanifest_9.acf",
                      "\"AppState\"{\"name\" \"installdir\" \"installdir\" \"Rally\"}"}}, 0},
        ManifestCase{"no manifest names it", {{"appmanifest_10.acf", Manifest("Chess")}}, 0},
        ManifestCase{"no manifest at all", {{"libraryfolders.vdf", "\"libraryfolders\" {}"}}, 0},
        ManifestCase{"cut in the folder's name", {{"appmanifest_11.acf", "\"AppState\"{\"installdir\" \"Race"}}, 0},
        ManifestCase{"cut after the key", {{"appmanifest_12.acf", "\"AppState\"{\"installdir\""}}, 0},
        ManifestCase{"binary bytes", {{"appmanifest_13.acf", "\0\xff\x01\"\"{{}}}\0"s}}, 0},
        ManifestCase{"larger than a manifest can be",
                     {{"appmanifest_14.acf", Manifest("Race") + std::string(kSteamFileReadLimit, ' ')}}, 0},
        ManifestCase{"not an app id in the name", {{"appmanifest_0.acf", Manifest("Race")},
                      {"appmanifest_x1.acf", Manifest("Race")}, {"appmanifest_99999999999.acf", Manifest("Race")},
                      {"appmanifest_15.acf.bak", Manifest("Race")}}, 0}));

TEST(SteamManifests, FolderPipeAndLinkToADeviceAreSkippedWithoutWaiting) {
    TempFolder library;
    fs::create_directory(library.Path() + "/appmanifest_1.acf");
    // Opening a pipe for reading waits until someone opens it for writing, so a reader that tried
    // would hang the test.
    ASSERT_EQ(mkfifo((library.Path() + "/appmanifest_2.acf").c_str(), 0600), 0);
    // Reads from this device never reach an end, and the link makes it look like an ordinary entry
    // in the listing.
    fs::create_symlink("/dev/zero", library.Path() + "/appmanifest_3.acf");
    library.Write("appmanifest_4.acf", Manifest("Race"));
    EXPECT_EQ(AppIdInLibrary(library.Path(), "Race"), 4u);
}

TEST(SteamManifests, MissingLibraryHasNoIds) {
    EXPECT_EQ(AppIdInLibrary("/nonexistent/steamapps", "Race"), 0u);
}

struct PlaceCase {
    const char* path;
    const char* steamapps;  // nullptr: not in a library
    const char* installdir;
};
class GamePlaces : public ::testing::TestWithParam<PlaceCase> {};
TEST_P(GamePlaces, LibraryAndFolderFromThePath) {
    const std::optional<SteamGamePlace> place = SteamGamePlaceOf(GetParam().path);
    if (!GetParam().steamapps) {
        EXPECT_FALSE(place) << GetParam().path;
        // The remaining checks look into the place, which is empty here.
        return;
    }
    ASSERT_TRUE(place) << GetParam().path;
    EXPECT_EQ(place->steamapps, GetParam().steamapps);
    EXPECT_EQ(place->installdir, GetParam().installdir);
}
// The folder right after steamapps/common counts, however deep the program lies: ".../Race
// Deluxe/bin/x64/race.exe" gives "Race Deluxe". Both kinds of slash work, and the two fixed names
// match in any letter case, but the library path is returned as it was written. An empty name
// between two slashes is not a game folder.
INSTANTIATE_TEST_SUITE_P(
    Table, GamePlaces,
    ::testing::Values(
        PlaceCase{"/home/u/.local/share/Steam/steamapps/common/Race/race", "/home/u/.local/share/Steam/steamapps", "Race"},
        PlaceCase{"/g/lib/steamapps/common/Race Deluxe/bin/x64/race.exe", "/g/lib/steamapps", "Race Deluxe"},
        PlaceCase{"C:\\Program Files (x86)\\Steam\\steamapps\\common\\Race\\race.exe",
                  "C:\\Program Files (x86)\\Steam\\steamapps", "Race"},
        PlaceCase{"D:\\SteamLibrary\\SteamApps\\Common\\Race\\race.exe", "D:\\SteamLibrary\\SteamApps", "Race"},
        PlaceCase{"/g/steamapps/common/Race", nullptr, nullptr},  // the folder, not a program in it
        PlaceCase{"/g/steamapps/common//race", nullptr, nullptr},
        PlaceCase{"/usr/games/race", nullptr, nullptr}, PlaceCase{"", nullptr, nullptr}));

// Two installs, one native with a second library on another disk, one Flatpak whose list names its
// library as seen inside its sandbox.
class SteamInstalls : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before the files are written, because the library lists below contain absolute paths
        // built from it.
        home_ = folder_.Path() + "/home";
        folder_.Write("home/.local/share/Steam/steamapps/appmanifest_10.acf", Manifest("Chess"));
        // The list names three libraries: the install itself, one on the other disk and one that
        // does not exist. The first must not appear twice in the result, and the last not at all.
        folder_.Write("home/.local/share/Steam/steamapps/libraryfolders.vdf",
                      "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + home_ +
                          "/.local/share/Steam\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + folder_.Path() +
                          "/disk/SteamLibrary\"\n\t\t\"apps\" { \"4242\" \"1\" }\n\t}\n"
                          "\t\"2\" { \"path\" \"/nowhere/SteamLibrary\" }\n}\n");
        folder_.Write("disk/SteamLibrary/steamapps/appmanifest_4242.acf", Manifest("Race"));
        const std::string flatpak = ".var/app/com.valvesoftware.Steam";
        // The list of this install differs from the native one: it lies in config, its key has a
        // capital L, and the number is followed directly by the path instead of a block.
        folder_.Write("home/" + flatpak + "/.local/share/Steam/steamapps/appmanifest_20.acf", Manifest("Golf"));
        // Inside its sandbox Flatpak Steam's home is the user's home.
        folder_.Write("home/" + flatpak + "/.local/share/Steam/config/libraryfolders.vdf",
                      "\"LibraryFolders\" { \"1\" \"" + home_ + "/Games/Library\" }");
        // The list says home/Games/Library, but the files lie below the Flatpak's own folder. The
        // manifest is found only if the path is translated from the inside view to the outside
        // one.
        folder_.Write("home/" + flatpak + "/Games/Library/steamapps/appmanifest_30.acf", Manifest("Kart"));
    }
    TempFolder folder_;
    std::string home_;
};

TEST_F(SteamInstalls, EveryLibraryOfEveryInstallOnce) {
    fs::create_directories(home_ + "/.steam");
    // A second way to the native install, so that its root can be reached by two paths and still
    // has to be listed once.
    fs::create_directory_symlink(home_ + "/.local/share/Steam", home_ + "/.steam/steam");
    const std::vector<std::string> libraries = SteamLibraries(SteamRootsOf(home_), home_);
    const std::string flatpak = home_ + "/.var/app/com.valvesoftware.Steam";
    // The order is compared too: each install is followed by its further libraries, and the native
    // one comes before the Flatpak.
    EXPECT_EQ(libraries, (std::vector<std::string>{home_ + "/.local/share/Steam/steamapps",
                                                   folder_.Path() + "/disk/SteamLibrary/steamapps",
                                                   flatpak + "/.local/share/Steam/steamapps",
                                                   flatpak + "/Games/Library/steamapps"}));
}

struct GameFileCase {
    std::string gameFile;  // "~" is the home
    uint32_t appId;
};
// The fixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class SteamGameFiles : public SteamInstalls, public ::testing::WithParamInterface<GameFileCase> {};
TEST_P(SteamGameFiles, AppIdFromTheLibraries) {
    std::string gameFile = GetParam().gameFile;
    // The table is built before any temporary folder exists, so its rows can only hold marks for
    // the paths. "~" becomes the home and "@" the temporary folder above it; substr(1) keeps the
    // slash that follows the mark.
    if (gameFile.starts_with("~")) gameFile = home_ + gameFile.substr(1);
    if (gameFile.starts_with("@")) gameFile = folder_.Path() + gameFile.substr(1);
    EXPECT_EQ(SteamAppIdOfGameFile(gameFile, SteamLibraries(SteamRootsOf(home_), home_)), GetParam().appId)
        << gameFile;
}
// A Windows path names a library that is not among those here, so its folder is looked up in all
// of them: Race gives 4242, and "kart" finds Kart, 30, in spite of the letter case. Tetris is in
// none of them. The last path has no steamapps/common in it and gives 0, although a game folder
// called Race is known.
INSTANTIATE_TEST_SUITE_P(
    Table, SteamGameFiles,
    ::testing::Values(GameFileCase{"@/disk/SteamLibrary/steamapps/common/Race/race", 4242},
                      GameFileCase{"~/.local/share/Steam/steamapps/common/Chess/bin/chess", 10},
                      GameFileCase{"~/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common/Golf/golf", 20},
                      GameFileCase{"~/.var/app/com.valvesoftware.Steam/Games/Library/steamapps/common/Kart/kart", 30},
                      // Made on Windows: found in whichever library here has the folder.
                      GameFileCase{"C:\\Program Files (x86)\\Steam\\steamapps\\common\\Race\\Race.exe", 4242},
                      GameFileCase{"E:\\SteamLibrary\\steamapps\\common\\kart\\kart.exe", 30},
                      GameFileCase{"C:\\Program Files (x86)\\Steam\\steamapps\\common\\Tetris\\t.exe", 0},
                      GameFileCase{"~/Games/Race/race", 0}));

struct EnvironmentCase {
    // Entries in the form NAME=value, each ended by a zero byte, one after the other.
    std::string environment;
    uint32_t appId;
};
class SteamEnvironments : public ::testing::TestWithParam<EnvironmentCase> {};
TEST_P(SteamEnvironments, AppIdSteamGaveTheGame) {
    EXPECT_EQ(SteamAppIdOfEnvironment(GetParam().environment), GetParam().appId);
}
// The s suffix keeps the text behind the first zero byte. SteamGameId is used when SteamAppId is
// 0, but only if it fits into 32 bits; 4294967296 is one more than the largest such number. A sign
// or a space before the digits gives 0, and so does a longer name that merely ends in SteamAppId.
// An entry without its final zero byte may have lost digits, so 4242 is not taken from it.
INSTANTIATE_TEST_SUITE_P(
    Table, SteamEnvironments,
    ::testing::Values(EnvironmentCase{"HOME=/home/u\0SteamAppId=4242\0SteamGameId=4242\0"s, 4242},
                      EnvironmentCase{"SteamGameId=730\0"s, 730},
                      EnvironmentCase{"SteamAppId=0\0SteamGameId=730\0"s, 730},
                      // A non-Steam game Steam starts carries a 64-bit id naming no app.
                      EnvironmentCase{"SteamAppId=0\0SteamGameId=12691291428930502656\0"s, 0},
                      EnvironmentCase{"SteamAppId=4242\0SteamAppId=99\0"s, 4242},  // as getenv: the first
                      EnvironmentCase{"SteamAppId=-5\0SteamAppId= 42\0"s, 0},
                      EnvironmentCase{"XSteamAppId=42\0"s, 0}, EnvironmentCase{"SteamAppId=4242"s, 0},  // cut
                      EnvironmentCase{"SteamAppId=4294967296\0"s, 0}, EnvironmentCase{""s, 0}));

}  // namespace
}  // namespace kestrava
