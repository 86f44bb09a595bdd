#pragma once
// Replacing a file so that a crash or power cut leaves either the old or the new bytes: the new
// bytes go to the target's one temporary name and reach the disk before the rename, and the
// folder reaches the disk after it.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

namespace kestrava {

// All of bytes to fd, through interrupted and partial writes; false on an error.
bool WriteAll(int fd, std::string_view bytes);

// The one temporary name of a target: a later save reuses what a crashed one left.
std::filesystem::path TemporaryPathFor(const std::filesystem::path& target);

// The new bytes of one target, complete and synced under its temporary name. Other writers of
// the same target wait until this one has replaced it or been dropped.
class StagedFile {
  public:
    // Nothing (with a debug line) when the temporary file cannot be written.
    static std::unique_ptr<StagedFile> Stage(const std::filesystem::path& target, std::string_view bytes);
    ~StagedFile();  // removes the temporary file unless it replaced the target
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    bool ReplaceTarget();
    const std::filesystem::path& Target() const { return target_; }

  private:
    StagedFile(std::filesystem::path target, int descriptor);
    std::filesystem::path target_;
    int descriptor_;
    bool replaced_ = false;
};

// Makes the folder's entries (a rename into it) reach the disk.
bool SyncFolder(const std::filesystem::path& folder);

// Removes a temporary file a crashed writer left; one a live writer holds stays.
void RemoveUnusedTemporaryFile(const std::filesystem::path& temporary);
// Renames a temporary file a crashed writer left over its target when it holds exactly the bytes
// that writer meant (size bytes that isExpected accepts): a later writer killed while reusing the
// name leaves other bytes there. False when there is none, a live writer holds it, or its bytes
// are not the expected ones.
bool FinishUnusedTemporaryFile(const std::filesystem::path& target, std::size_t size,
                               const std::function<bool(std::string_view bytes)>& isExpected);

}  // namespace kestrava
