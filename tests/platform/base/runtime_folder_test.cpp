#include "platform/base/RuntimeFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace kestrava {
namespace {

namespace fs = std::filesystem;

class RuntimeFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        saved_ = old ? old : "";
        root_ = fs::temp_directory_path() / ("kestrava-rf-" + std::to_string(::getpid()));
        fs::create_directories(root_);
        setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    }
    void TearDown() override {
        if (saved_.empty()) unsetenv("XDG_RUNTIME_DIR");
        else setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
        fs::remove_all(root_);
    }
    std::string saved_;
    fs::path root_;
};

TEST_F(RuntimeFolderTest, CreatesPrivateFolder) {
    const std::string folder = RuntimeFolder();
    ASSERT_EQ(folder, (root_ / "kestrava").string());
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(RuntimeFolder(), folder) << "an existing private folder is reused";
}

TEST_F(RuntimeFolderTest, RefusesFolderOthersCanWrite) {
    fs::create_directory(root_ / "kestrava");
    chmod((root_ / "kestrava").c_str(), 0777);
    EXPECT_EQ(RuntimeFolder(), "");
}

TEST_F(RuntimeFolderTest, RefusesLinkInPlaceOfFolder) {
    fs::create_directory(root_ / "elsewhere");
    chmod((root_ / "elsewhere").c_str(), 0700);
    fs::create_directory_symlink(root_ / "elsewhere", root_ / "kestrava");
    EXPECT_EQ(RuntimeFolder(), "");
}

}  // namespace
}  // namespace kestrava
