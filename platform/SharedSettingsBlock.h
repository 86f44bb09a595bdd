#pragma once
// The shared settings block: one settings record that an outside program may offer to ours, with
// the lock it is guarded by. We only ever open it, never create it, and use it only when it
// belongs to this user, nobody else may write it and it is large enough for the record. What the
// record holds is the caller's business; here it is a size and bytes.

#include <cstddef>
#include <span>
#include <string>

namespace kestrava {

class SharedSettingsBlock {
  public:
    enum class OpenResult {
        Opened,
        Absent,     // no block offered (or its lock is missing)
        Refused,    // offered, but by another user, writable by others or too small
        MapFailed,  // there, but it could not be mapped
    };

    static constexpr const char* kBlockName = "/Kestrava_Gaming_Keyboard_RGB_Mutex_Data";
    static constexpr const char* kLockName = "/Z17_Gaming_Keyboard_Mutex_Object";

    explicit SharedSettingsBlock(size_t recordSize) : recordSize_(recordSize) {}
    ~SharedSettingsBlock();
    SharedSettingsBlock(const SharedSettingsBlock&) = delete;
    SharedSettingsBlock& operator=(const SharedSettingsBlock&) = delete;

    // Opens the block and keeps it until destroyed; other names are for tests.
    OpenResult Open(const std::string& blockName = kBlockName, const std::string& lockName = kLockName);
    bool IsAvailable() const { return view_ != nullptr; }

    // Whole-record copies under the block's lock, waiting for it without time-out. False when the
    // block is not available, the span is not one record or the lock could not be taken; nothing
    // is copied then.
    bool Read(std::span<std::byte> record);
    bool Write(std::span<const std::byte> record);

  private:
    void Close();
    bool Lock();
    void Unlock();

    const size_t recordSize_;
    void* view_ = nullptr;
    void* lock_ = nullptr;  // sem_t*
};

}  // namespace kestrava
