/*
 * Checks which private folder is chosen for runtime files and how the candidate places are read
 * from the environment. Each row of the first table gets a fresh file tree below a temporary root,
 * may alter it through a function of its own, and then states either the folder expected or a part
 * of the refusal. Rows name their paths relative to that root, with an empty string for a place
 * that is not set. The second test changes variables of the whole process and therefore saves them
 * first and puts them back at the end.
 */
#include "platform/base/RuntimeFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace kestrava {
namespace {

namespace fs = std::filesystem;

class RuntimeFolderTest : public ::testing::Test {
  public:
    void SetUp() override {
        // A writable array and not a pointer to a literal, because mkdtemp puts the final name in
        // place of the X characters.
        char pattern[] = "/tmp/kestrava-rf.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    // An empty name stays empty. Joined to the root it would name the root itself, and a place
    // meant as "not set" would become a real folder.
    std::string At(const std::string& name) const { return name.empty() ? "" : (root_ / name).string(); }
    fs::path root_;
};

// Uses lstat, so a link fails even if it leads to a private folder. The permission bits must be
// exactly 0700: 0755 is too open, and 0600 would not let the owner enter.
bool IsPrivate(const std::string& folder) {
    struct stat st {};
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0777) == 0700;
}

struct Case {
    const char* name;
    std::string runtimeDir, tempDir, cacheDir;  // below the test's root; "" means not set
    // Runs after the run and temporary folders have been made and before the choice, so it can
    // replace or open up what is there.
    std::function<void(RuntimeFolderTest&)> prepare;
    // In each row either this or the refusal text is filled, never both: a choice yields a folder
    // or a reason.
    std::string chosen;           // below the test's root; "" means none
    std::string refusalMentions;  // "" means no refusal
};

// One place per environment: what another user makes or removes changes whether it can be had,
// never which one it is, so no two programs of one user can end up in different folders.
TEST_F(RuntimeFolderTest, ChoosesOnePrivatePlaceThatNoOtherUserCanMoveOrPreEmpt) {
    const std::string uid = std::to_string(getuid());
    // The user id in the name gives each user a folder of their own below the common temporary
    // folder.
    const std::string tmpFolder = "tmp/kestrava-" + uid;
    auto makeShared = [tmpFolder](RuntimeFolderTest& t) {
        fs::create_directories(t.At(tmpFolder));
        // Set with chmod because the umask would take bits away from the mode at creation. The
        // folder still belongs to the user running the test, so the open mode alone has to bring
        // about the refusal.
        chmod(t.At(tmpFolder).c_str(), 01777);  // made first by someone else, for everyone
    };
    // Returns a function for the prepare field, so that two rows can differ in the sticky bit
    // alone. Without that bit, others who may write to the parent can rename or remove the folder
    // inside it, and the choice is refused.
    auto sharedFolder = [](const std::string& name, fs::perms mode) {
        return [name, mode](RuntimeFolderTest& t) {
            fs::create_directories(t.At(name));
            fs::permissions(t.At(name), mode);
        };
    };
    // With the root (23 characters), "/cache/" (7), this part (80) and "/kestrava-runtime" (17)
    // the path has 127 characters, more than the 108 bytes a Linux socket address has for it.
    const std::string longCache = "cache/" + std::string(80, 'x');
    // The session folder comes first, then the cache folder, and the temporary folder only if the
    // cache folder is unset or its path too long. A place that is set but cannot be had ends in a
    // refusal: the row with the 0777 session folder names a usable cache folder and still expects
    // none.
    const std::vector<Case> cases = {
        {"runtime folder of the session", "run", "tmp", "cache", {}, "run/kestrava", ""},
        {"existing private folder reused", "run", "tmp", "cache",
         [](RuntimeFolderTest& t) {
             fs::create_directories(t.At("run/kestrava"));
             chmod(t.At("run/kestrava").c_str(), 0700);
         },
         "run/kestrava", ""},
        {"no session: cache folder", "", "tmp", "cache", {}, "cache/kestrava-runtime", ""},
        {"no session, temporary folder taken: still the cache folder", "", "tmp", "cache", makeShared,
         "cache/kestrava-runtime", ""},
        {"missing cache folder is made", "", "tmp", "new-cache", {}, "new-cache/kestrava-runtime", ""},
        {"no cache folder: temporary folder", "", "tmp", "", {}, tmpFolder, ""},
        {"cache folder too long for a socket address: temporary folder",
         "",
         "tmp",
         longCache,
         {},
         tmpFolder,
         ""},
        {"no cache folder, temporary folder taken: none", "", "tmp", "", makeShared, "",
         "may be used by other users"},
        {"no cache folder, temporary folder is a link: none", "", "tmp", "",
         [tmpFolder](RuntimeFolderTest& t) {
             fs::create_directories(t.At("elsewhere"));
             // The target itself is private, so only the link can be the reason for the refusal.
             chmod(t.At("elsewhere").c_str(), 0700);
             fs::create_directory_symlink(t.At("elsewhere"), t.At(tmpFolder));
         },
         "", "is not a folder"},
        {"session folder others may write: none, not another place", "run", "tmp", "cache",
         [](RuntimeFolderTest& t) {
             fs::create_directories(t.At("run/kestrava"));
             chmod(t.At("run/kestrava").c_str(), 0777);
         },
         "", "may be used by other users"},
        {"session folder where others may move it: none", "shared", "tmp", "cache",
         sharedFolder("shared", fs::perms::all), "", "lets other users move"},
        {"session folder in a sticky shared folder", "sticky", "tmp", "cache",
         sharedFolder("sticky", fs::perms::all | fs::perms::sticky_bit), "sticky/kestrava", ""},
        {"cache folder is a file: none", "", "tmp", "cache-file",
         [](RuntimeFolderTest& t) { std::ofstream(t.At("cache-file")) << "x"; }, "",
         "cache-file/kestrava-runtime cannot be made"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the root as well, so that nothing of the previous row is left; the next line
        // makes it again together with "run". The cache folder is not created here, so choosing it
        // includes making it.
        fs::remove_all(root_);
        fs::create_directories(At("run"));
        fs::create_directories(At(c.tempDir));
        if (c.prepare) c.prepare(*this);
        const RuntimeFolderChoice choice =
            ChooseRuntimeFolder({At(c.runtimeDir), At(c.tempDir), At(c.cacheDir)});
        EXPECT_EQ(choice.folder, At(c.chosen));
        if (!c.chosen.empty()) {
            EXPECT_TRUE(IsPrivate(choice.folder));
        }
        if (c.refusalMentions.empty()) {
            EXPECT_EQ(choice.refusal, "");
        } else {
            EXPECT_NE(choice.refusal.find(c.refusalMentions), std::string::npos) << choice.refusal;
        }
    }
}

TEST_F(RuntimeFolderTest, EnvironmentNamesThePlaces) {
    struct EnvCase {
        const char *runtime, *tmpdir, *cache, *home;
        RuntimePlaces expected;
    };
    // The second row takes the cache place from HOME, "/h" giving "/h/.cache". In the third an
    // empty variable counts as unset: TMPDIR falls back to "/tmp", and without HOME there is no
    // cache place.
    const std::vector<EnvCase> cases = {
        {"/r", "/t", "/c", "/h", {"/r", "/t", "/c"}},
        {nullptr, nullptr, nullptr, "/h", {"", "/tmp", "/h/.cache"}},
        {nullptr, "", "", nullptr, {"", "/tmp", ""}},
    };
    // The same order as the values array in the loop below; both are walked with one index.
    const char* names[] = {"XDG_RUNTIME_DIR", "TMPDIR", "XDG_CACHE_HOME", "HOME"};
    std::string saved[4];
    // Kept apart from the text, because a variable that was unset must be unset again and not come
    // back as an empty one.
    bool had[4];
    for (int i = 0; i < 4; ++i) {
        const char* value = std::getenv(names[i]);
        had[i] = value != nullptr;
        saved[i] = value ? value : "";
    }
    for (const EnvCase& c : cases) {
        const char* values[] = {c.runtime, c.tmpdir, c.cache, c.home};
        for (int i = 0; i < 4; ++i) values[i] ? setenv(names[i], values[i], 1) : unsetenv(names[i]);
        const RuntimePlaces places = RuntimePlacesFromEnvironment();
        EXPECT_EQ(places.runtimeDir, c.expected.runtimeDir);
        EXPECT_EQ(places.tempDir, c.expected.tempDir);
        EXPECT_EQ(places.cacheDir, c.expected.cacheDir);
    }
    // Reached even after a failed check, since the loop uses EXPECT and never leaves the test
    // early.
    for (int i = 0; i < 4; ++i) had[i] ? setenv(names[i], saved[i].c_str(), 1) : unsetenv(names[i]);
}

}  // namespace
}  // namespace kestrava
