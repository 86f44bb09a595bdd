/*
 * Looks up the program's folder on the first call and keeps it, under a mutex, until
 * SetProgramFolder replaces it. An empty stored value means not known, so a failed lookup is tried
 * again on the next call.
 */
#include "platform/base/ProgramFolder.h"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace kestrava {
namespace {

std::mutex folderMutex;
std::string chosenFolder;

std::string OwnFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty()) return {};
    // parent_path drops the slash: /opt/x/app gives /opt/x, returned as /opt/x/.
    return program.parent_path().string() + '/';
}

}  // namespace

std::string ProgramFolder() {
    std::lock_guard lock(folderMutex);
    if (chosenFolder.empty()) chosenFolder = OwnFolder();
    return chosenFolder;
}

void SetProgramFolder(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::lock_guard lock(folderMutex);
    chosenFolder = std::move(folder);
}

}  // namespace kestrava
