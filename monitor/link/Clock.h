#pragma once
// Time source of the link. The protocol's pauses go through it, so tests can run them instantly
// and still check every pause.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kestrava {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual void SleepMs(int milliseconds) = 0;
    // Milliseconds since an arbitrary start; only differences are meaningful.
    virtual int64_t NowMs() = 0;
};

class RealClock final : public Clock {
  public:
    // Each pause lasts milliseconds / pauseDivisor: above 1 only for a virtual keyboard that
    // takes shortened pauses (HidBackend::PauseDivisor).
    explicit RealClock(int pauseDivisor = 1) : pauseDivisor_(pauseDivisor > 1 ? pauseDivisor : 1) {}
    void SleepMs(int milliseconds) override;
    int64_t NowMs() override;

  private:
    int pauseDivisor_;
};

// Sleeping only advances the clock's own time and records the pause.
class FakeClock final : public Clock {
  public:
    void SleepMs(int milliseconds) override;
    int64_t NowMs() override;
    std::vector<int> Sleeps() const;
    int64_t TotalSleptMs() const;

  private:
    mutable std::mutex mutex_;
    int64_t now_ = 0;
    std::vector<int> sleeps_;
};

}  // namespace kestrava
