#pragma once
// Folders of the tests' own, so tests never touch the user's settings, sockets or locks, nor
// meet the programs running on this machine.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrava::test {

// A fresh folder only this user may enter (as a runtime folder must be), removed with everything
// in it at the end.
class PrivateFolder {
  public:
    explicit PrivateFolder(std::string_view prefix = "kestrava-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + ".XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        path_ = pattern;
    }
    ~PrivateFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The form the settings functions take: ends with '/'.
    std::string Folder() const { return path_.string() + "/"; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// This process's runtime folder (XDG_RUNTIME_DIR), private to the test binary.
inline const std::string& PrivateRuntime() {
    static const PrivateFolder folder("kestrava-runtime");
    static const std::string path = [] {
        setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
        return folder.Path().string();
    }();
    return path;
}

}  // namespace kestrava::test
