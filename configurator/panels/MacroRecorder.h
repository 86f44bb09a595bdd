#pragma once
// Records captured key events into the macro manager's editor. A delay is the time between two
// recorded events as the window system stamped them, so it does not depend on how long the
// program took to get round to each event, stored as the keyboard will play it (in 10 ms steps
// below 1270 ms). A held key gives one press and one release.

#include <cstdint>
#include <functional>

namespace kestrava {

class MacroEditorCore;

class MacroRecorder {
  public:
    static constexpr uint32_t kMaxDelay = 65535;

    // Milliseconds, for events that carry no time of their own.
    using Clock = std::function<uint64_t()>;

    MacroRecorder(MacroEditorCore& editor, Clock clock);

    // The caller has set the editor's insert position and, for a fresh recording, cleared it.
    void Start();
    // Writes the events into the current macro.
    void Stop();
    bool Recording() const { return recording_; }

    enum class Outcome { Ignored, Recorded, Stopped };
    // A captured key (flags bit 0 extended, bit 7 released) with the window system's time of
    // the event in ms (0: none). Stopped when it made the macro full.
    Outcome OnKey(uint32_t vk, uint32_t flags, uint64_t timestamp, bool recordDelays);

    // The last key event that was not ignored, for the whole program: a key held since an
    // earlier recording, or auto-repeating, is not taken again.
    struct Key {
        uint32_t vk = 0;
        uint32_t flags = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    static Key& LastCapturedKey();

    // Milliseconds from one event time to a later one; window system times are 32-bit and wrap.
    static uint32_t Elapsed(uint64_t from, uint64_t to);

  private:
    MacroEditorCore& editor_;
    Clock clock_;
    bool recording_ = false;
    bool previousEvent_ = false;
    uint64_t lastTime_ = 0;
};

}  // namespace kestrava
