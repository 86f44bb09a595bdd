/*
 * Real pauses block the calling thread; fake ones just add to a recorded time under a mutex.
 */
#include "monitor/link/Clock.h"

#include <numeric>
#include <thread>

namespace kestrava {

void RealClock::SleepMs(int milliseconds) {
    // Whole-millisecond division: 25 ms with divisor 10 sleeps 2 ms, and 5 ms becomes 0.
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds) / pauseDivisor_);
}

int64_t RealClock::NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void FakeClock::SleepMs(int milliseconds) {
    std::lock_guard lock(mutex_);
    // Zero and negative pauses are recorded too, but do not advance the time.
    sleeps_.push_back(milliseconds);
    if (milliseconds > 0) now_ += milliseconds;
}

int64_t FakeClock::NowMs() {
    std::lock_guard lock(mutex_);
    return now_;
}

std::vector<int> FakeClock::Sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
}

int64_t FakeClock::TotalSleptMs() const {
    std::lock_guard lock(mutex_);
    return std::accumulate(sleeps_.begin(), sleeps_.end(), int64_t{0});
}

}  // namespace kestrava
