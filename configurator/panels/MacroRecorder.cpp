/*
 * Turns captured key events into macro events in the editor. Start opens a recording, OnKey
 * filters and inserts events, and Stop commits them, called from outside or by OnKey once the
 * macro is full. The wait after an event is known only when the next one arrives, so OnKey writes
 * it back into the event standing before the insert position.
 */
#include "configurator/panels/MacroRecorder.h"

#include <algorithm>

#include "configurator/panels/MacroEditorCore.h"
#include "settings/KeyCodes.h"
#include "settings/KeyboardDelay.h"

namespace kestrava {
namespace {

constexpr uint32_t kExtendedFlag = 0x01;
constexpr uint32_t kReleasedFlag = 0x80;
constexpr uint32_t kEnterKey = 0x0D;
constexpr uint32_t kKeypadEnterKey = 0x6C;

}  // namespace

MacroRecorder::MacroRecorder(MacroEditorCore& editor, Clock clock)
    : editor_(editor), clock_(std::move(clock)) {}

MacroRecorder::Key& MacroRecorder::LastCapturedKey() {
    static Key key;
    return key;
}

uint32_t MacroRecorder::Elapsed(uint64_t from, uint64_t to) {
    // Subtracting in 32 bits survives a wrap: from 0xFFFFFFF0 to 0x00000010 gives 32. A time that
    // runs backwards comes out negative and becomes 0.
    const auto difference = static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
    return static_cast<uint32_t>(std::max<int32_t>(difference, 0));
}

void MacroRecorder::Start() {
    recording_ = true;
    // Keeps the pause since an earlier recording out of the first event's delay.
    previousEvent_ = false;
}

void MacroRecorder::Stop() {
    recording_ = false;
    editor_.CommitEvents();
}

MacroRecorder::Outcome MacroRecorder::OnKey(uint32_t vk, uint32_t flags, uint64_t timestamp,
                                            bool recordDelays) {
    if (!recording_) return Outcome::Ignored;
    const Key key{vk, flags};
    // Compares the raw values, before the keypad Enter mapping below.
    if (key == LastCapturedKey()) return Outcome::Ignored;
    LastCapturedKey() = key;
    if (vk == kEnterKey && (flags & kExtendedFlag)) vk = kKeypadEnterKey;
    const auto code = static_cast<uint8_t>(UsageFromVirtualKey(vk).code);

    const uint64_t time = timestamp != 0 ? timestamp : clock_();
    const int count = editor_.EventCount();
    const int insert = editor_.InsertPosition();
    // A negative insert position means the end: with 5 events, -1 gives 4, while 2 gives 1.
    const int before = insert < 0 ? count - 1 : insert - 1;
    if (previousEvent_ && recordDelays && before >= 0 && before < count) {
        // Limited before the narrowing cast, which would turn 70000 into 4464.
        editor_.Event(before).Delay =
            KeyboardDelay(static_cast<uint16_t>(std::min(Elapsed(lastTime_, time), kMaxDelay)));
    }
    const uint8_t action =
        (flags & kReleasedFlag) ? MacroEditorCore::kReleaseAction : MacroEditorCore::kPressAction;
    editor_.InsertEvent({code, action, 0});
    lastTime_ = time;
    previousEvent_ = true;

    const bool full = editor_.EventCount() >= kMaxMacroEvents;
    if (full) Stop();
    editor_.RebuildEventList();
    return full ? Outcome::Stopped : Outcome::Recorded;
}

}  // namespace kestrava
