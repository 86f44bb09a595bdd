/*
 * Supplies the pieces of a test run: files go in and out as raw bytes, and RunTool returns the
 * exit status with both output streams as text. Everything put into a ScratchFolder lives exactly
 * as long as that object.
 */
#pragma once
// Shared by the settings tool tests: a scratch folder and a way to run the tool in process.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "settings/SettingsTool.h"

namespace kestrava::testing {

class ScratchFolder {
  public:
    ScratchFolder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("kestrava-tool-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        // Passing an error code keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would share the path, and the first of the two to end would delete the other's
    // folder.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string Folder() const { return path_.string() + "/"; }

  private:
    std::filesystem::path path_;
};

// A file that cannot be opened reads as an empty string, just like an empty file.
inline std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void PutFile(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

inline ToolRun RunTool(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = RunSettingsTool(args, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace kestrava::testing
