/*
 * Checks that the program folder is that of the running binary until another is set, that an empty
 * setting brings the default back, and that the result ends in exactly one slash.
 */
#include "platform/base/ProgramFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kestrava {
namespace {

// Test binaries are written to the build's tests/ folder, beside bin/.
std::string TestsFolder() {
    // Links are resolved, and canonical throws if the folder does not exist.
    return std::filesystem::canonical(std::filesystem::path(KESTRAVA_BIN_DIR).parent_path() / "tests")
               .string() +
           '/';
}

TEST(ProgramFolderTest, IsTheFolderOfTheRunningProgram) {
    EXPECT_EQ(ProgramFolder(), TestsFolder());
}

// The setting outlives a row, so the empty one has to come last: it shows the way back from
// "relative/" and leaves the default in place for later tests.
TEST(ProgramFolderTest, CanBePointedElsewhereAndBack) {
    const struct {
        std::string set;
        std::string expected;
    } cases[] = {
        {"/opt/kestrava/bin", "/opt/kestrava/bin/"},
        {"/opt/kestrava/bin/", "/opt/kestrava/bin/"},
        {"relative", "relative/"},
        {"", TestsFolder()},
    };
    for (const auto& c : cases) {
        SetProgramFolder(c.set);
        EXPECT_EQ(ProgramFolder(), c.expected) << c.set;
    }
}

}  // namespace
}  // namespace kestrava
