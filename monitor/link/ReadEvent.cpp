/*
 * Guards one flag with a mutex and a condition variable, so threads can sleep until another thread
 * sets it.
 */
#include "monitor/link/ReadEvent.h"

#include <chrono>

namespace kestrava {

void ReadEvent::Set() {
    {
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    changed_.notify_all();
}

void ReadEvent::Reset() {
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool ReadEvent::IsSet() const {
    std::lock_guard lock(mutex_);
    return set_;
}

void ReadEvent::Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return set_; });
}

bool ReadEvent::WaitFor(int milliseconds) {
    std::unique_lock lock(mutex_);
    // Returns the flag itself, so an event already set gives true even with 0 milliseconds.
    return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return set_; });
}

}  // namespace kestrava
