#pragma once
// Serialises what the two programs read and write in one folder: a load never reads a set that a
// save of the other program is replacing, and never writes back what it read before that save.
// The lock is taken on the folder itself, so no lock file is left beside the settings, and a
// holder that is killed lets go at once.

#include <filesystem>

namespace kestrava {

class FolderLock {
  public:
    // Waits at most waitLimitMs for the other holder; a folder that is missing or cannot be
    // locked (some network file systems) is used without the lock, with a debug line.
    explicit FolderLock(const std::filesystem::path& folder, int waitLimitMs = kWaitLimitMs);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool Held() const { return held_; }

    // A save or load takes milliseconds; only a stopped or hung holder makes us wait this long.
    static constexpr int kWaitLimitMs = 10000;

  private:
    int fd_ = -1;
    bool held_ = false;
};

}  // namespace kestrava
