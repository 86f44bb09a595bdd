// The names offered for a profile's file: what the user called the profile, else its button, as a
// plain visible file name.
#include "configurator/shell/ProfileFileName.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <memory>
#include <string>

#include "settings/IniFile.h"
#include "settings/SettingsFiles.h"

namespace kestrava {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<ProfileBlock> Named(const std::u16string& name) {
    auto profile = std::make_unique<ProfileBlock>();
    std::memset(profile.get(), 0, sizeof(ProfileBlock));
    name.copy(profile->ProFileName, std::min(name.size(), std::size(profile->ProFileName) - 1));
    return profile;
}

TEST(ProfileFileStem, IsTheProfilesOwnNameElseItsButtonAndNeverHiddenOrAPath) {
    const struct {
        std::u16string name;
        int index;
        std::string caption;
        std::string stem;
    } cases[] = {
        {u"Racing", 2, "Profile 2", "Racing"},
        {u"", 2, "Profile 2", "Profile 2"},
        {u"#3", 2, "Profile 2", "Profile 2"},  // the name every profile gets by default
        {u"#1", 2, "Profile 2", "#1"},         // another profile's default is a name of its own
        {u"#1", 0, "Default", "Default"},
        {u".gkp", 1, "Profile 1", "gkp"},
        {u"...", 1, "Profile 1", "Profile 1"},
        {u"  Shooter  ", 3, "Profile 3", "Shooter"},
        {u"a/b\\c", 1, "Profile 1", "a_b_c"},
        {u"../../etc/passwd", 1, "Profile 1", "_.._etc_passwd"},
        {u"line\nbreak", 1, "Profile 1", "line_break"},
        {u"Ärger über Öl", 1, "Profile 1", "Ärger über Öl"},
        {u"", 1, "", "Profile 2"},
        {std::u16string(200, u'x'), 1, "Profile 1", std::string(kMaxProfileStemUnits, 'x')},
        {std::u16string(kMaxProfileStemUnits - 1, u'x') + u"\U0001F3AE", 1, "P",
         std::string(kMaxProfileStemUnits - 1, 'x')},  // no half of a surrogate pair
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.name));
        EXPECT_EQ(ProfileFileStem(*Named(c.name), c.index, c.caption), c.stem);
    }
}

TEST(UnusedProfilePath, NeverTakesAnExistingFile) {
    const fs::path folder = fs::temp_directory_path() / ("kestrava-names-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    EXPECT_EQ(UnusedProfilePath(folder, "Racing"), folder / "Racing.gkp");
    std::ofstream(folder / "Racing.gkp") << "x";
    fs::create_symlink(folder / "nowhere", folder / "Racing (2).gkp");  // a dangling link is taken too
    EXPECT_EQ(UnusedProfilePath(folder, "Racing"), folder / "Racing (3).gkp");
    for (int n = 3; n <= 100; ++n) std::ofstream(folder / ("Racing (" + std::to_string(n) + ").gkp")) << "x";
    EXPECT_TRUE(UnusedProfilePath(folder, "Racing").empty());
    fs::remove_all(folder);
}

}  // namespace
}  // namespace kestrava
