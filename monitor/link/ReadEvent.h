#pragma once
// A manual-reset event: once set it stays set until reset, waking every waiter.

#include <condition_variable>
#include <mutex>

namespace kestrava {

class ReadEvent {
  public:
    void Set();
    void Reset();
    bool IsSet() const;
    void Wait();
    // False when the time ran out before the event was set.
    bool WaitFor(int milliseconds);

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool set_ = false;
};

}  // namespace kestrava
