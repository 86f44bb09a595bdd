#pragma once
// The shared settings block: one SettingsRecord that an outside program may offer to ours, with
// the lock it is guarded by. We only ever open it, never create it, and use it only when it
// belongs to this user, nobody else may write it and it is large enough for the record.

#include "settings/SettingsRecord.h"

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

    SharedSettingsBlock() = default;
    ~SharedSettingsBlock();
    SharedSettingsBlock(const SharedSettingsBlock&) = delete;
    SharedSettingsBlock& operator=(const SharedSettingsBlock&) = delete;

    // Opens the block and keeps it until destroyed; other names are for tests.
    OpenResult Open(const std::string& blockName = kBlockName, const std::string& lockName = kLockName);
    bool IsAvailable() const { return view_ != nullptr; }

    // Whole-record copies under the block's lock, waiting for it without time-out. False when the
    // block is not available or the lock could not be taken; nothing is copied then.
    bool Read(SettingsRecord& record);
    bool Write(const SettingsRecord& record);

private:
    void Close();
    bool Lock();
    void Unlock();

    void* view_ = nullptr;
    void* lock_ = nullptr;  // sem_t*
};

}  // namespace kestrava
