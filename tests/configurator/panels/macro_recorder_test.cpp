// Recording key events into a macro: which events count, where they go, and delays taken from
// the events' own times.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configurator/panels/MacroEditorCore.h"
#include "configurator/panels/MacroRecorder.h"

namespace kestrava {
namespace {

// Each test builds a Recording, starts its recorder, feeds key events through OnKey and compares
// the macro's stored events with a short text. Keys go in as Windows virtual-key codes with the
// low-level hook's flag bits, and come out as USB keyboard usages, so 0x41 becomes 04. The
// recorder writes through the editor, so the place chosen there decides where events land. The
// last captured key is shared by all recorders, and each Recording clears it when built. Delays
// come from the events' times, or from the injected clock when an event has none.
constexpr uint32_t kVkA = 0x41, kVkB = 0x42, kVkEnter = 0x0D, kUp = 0x80, kExt = 0x01;

// One call of OnKey. A time of 0 means that the event brought no time of its own, and the recorder
// then asks its clock.
struct Key {
    uint32_t vk;
    uint32_t flags;
    uint64_t time;  // ms, the window system's time of the event
};

// Events as "code/action/delay", joined by blanks.
std::string Events(const MacroItem& item) {
    std::string out;
    for (int i = 0; i < item.ItemEventCount; ++i) {
        // Only the first ItemEventCount entries belong to the macro, so entries behind them never
        // show in a comparison.
        const MacroEvent& e = item.ItemEvents[i];
        if (!out.empty()) out += ' ';
        char text[32];
        // Action 1 is a press and 2 a release. The longest delay seen here, 65535, gives a text
        // like 04/1/65535, which fits the buffer easily.
        std::snprintf(text, sizeof text, "%02X/%d/%d", e.Code, e.Action, e.Delay);
        out += text;
    }
    return out;
}

struct Recording {
    // Puts a macro with the given events at index 0 and opens the editor on it. The copy has no
    // bounds check, so the caller must not pass more events than ItemEvents holds.
    explicit Recording(std::vector<MacroEvent> events = {}) {
        AddNamedMacro(library, u"Fire");
        library.At(0).ItemEventCount = static_cast<int32_t>(events.size());
        std::copy(events.begin(), events.end(), library.At(0).ItemEvents);
        // Load comes after the events and their count are written, so the editor opens on the
        // finished macro.
        editor.Load(0);
        // The last captured key is static and would carry over from an earlier recording, where it
        // could make the first event of this one look like a repeat.
        MacroRecorder::LastCapturedKey() = {};
    }
    MacroRecorder::Outcome Feed(const std::vector<Key>& keys, bool delays) {
        // An empty key list therefore reports Ignored; otherwise the outcome of the last key is
        // returned and earlier ones are lost.
        MacroRecorder::Outcome last = MacroRecorder::Outcome::Ignored;
        for (const Key& k : keys) last = recorder.OnKey(k.vk, k.flags, k.time, delays);
        return last;
    }
    MacroLibrary library;
    MacroEditorCore editor{library, UsKeyboardLayout()};
    uint64_t clockNow = 0;
    // The clock reads clockNow at the moment it is called, so a test moves time by assigning it.
    // The lambda holds a pointer to this Recording, so a copied Recording would still read the
    // first one's clock.
    MacroRecorder recorder{editor, [this] { return clockNow; }};
};

TEST(MacroRecorder, DelaysComeFromTheEventTimes) {
    // A delay is the next event's time minus this one's, and the expected values fit dropping the
    // units: 306 gives 300, 3 gives 0, while 250 stays. The cap of 65535 is not cut to 65530. A
    // step back in time, 5000 to 4990, gives 0; a plain unsigned subtraction would give a huge
    // number and end at the cap.
    const struct {
        const char* name;
        // Times are 64 bits wide, so the wrap case can go past 32 bits: 0x100000040 - 0xFFFFFF00 =
        // 0x140 = 320.
        std::vector<Key> keys;
        bool delays;
        std::string events;
    } cases[] = {
        {"no delays recorded",
         {{kVkA, 0, 1000}, {kVkA, kUp, 1200}, {kVkB, 0, 1500}, {kVkB, kUp, 1600}},
         false,
         "04/1/0 04/2/0 05/1/0 05/2/0"},
        {"delays: each event carries the time to the next, the last 0",
         {{kVkA, 0, 1000}, {kVkA, kUp, 1200}, {kVkB, 0, 1450}, {kVkB, kUp, 1520}},
         true,
         "04/1/200 04/2/250 05/1/70 05/2/0"},
        {"a key held two seconds: its repeats are dropped",
         {{kVkA, 0, 0x1000}, {kVkA, 0, 0x1000 + 500}, {kVkA, 0, 0x1000 + 1500}, {kVkA, kUp, 0x1000 + 2000}},
         true,
         "04/1/2000 04/2/0"},
        {"a pause over 65.5 s is capped",
         {{kVkA, 0, 1000}, {kVkA, kUp, 1000 + 70000}},
         true,
         "04/1/65535 04/2/0"},
        {"the 32-bit event clock wrapping",
         {{kVkA, 0, 0xFFFFFF00}, {kVkA, kUp, 0x100000040}},
         true,
         "04/1/320 04/2/0"},
        {"an event stamped before the previous one",
         {{kVkA, 0, 5000}, {kVkA, kUp, 4990}},
         true,
         "04/1/0 04/2/0"},
        {"gaps under 10 ms play as none, 306 ms as 300",
         {{kVkA, 0, 1000}, {kVkB, 0, 1003}, {kVkA, kUp, 1009}, {kVkB, kUp, 1315}, {kVkA, 0, 1321}},
         true,
         "04/1/0 05/1/0 04/2/300 05/2/0 04/1/0"},
        {"keypad Enter is its own key",
         {{kVkEnter, kExt, 10}, {kVkEnter, kExt | kUp, 20}, {kVkEnter, 0, 30}},
         true,
         "58/1/10 58/2/10 28/1/0"},
        {"a key without usage is recorded as 0", {{0x07, 0, 10}, {0x07, kUp, 20}}, false, "00/1/0 00/2/0"},
    };
    for (const auto& c : cases) {
        Recording r;
        r.recorder.Start();
        // In the held-key case the two repeats match the last captured key and are dropped without
        // moving the start of the delay, so the press keeps the full 2000 ms up to the release.
        r.Feed(c.keys, c.delays);
        r.recorder.Stop();
        EXPECT_EQ(Events(r.library.At(0)), c.events) << c.name;
    }
}

TEST(MacroRecorder, HandlingTimeDoesNotChangeTheDelays) {
    // The program gets round to both events late and together: the clock reads the same for both.
    Recording r;
    // The clock stands still at a value far from the event times. Delays measured with it would be
    // 0, while the events' own times give 1210 - 1000 = 210.
    r.clockNow = 999999;
    r.recorder.Start();
    r.Feed({{kVkA, 0, 1000}, {kVkA, kUp, 1210}}, true);
    EXPECT_EQ(r.editor.Event(0).Delay, 210);
}

TEST(MacroRecorder, EventsWithoutATimeUseTheClock) {
    Recording r;
    // The clock still reads 0 here, but the time between Start and the first key is stored
    // nowhere; only 180 - 100 = 80 counts.
    r.recorder.Start();
    r.clockNow = 100;
    r.recorder.OnKey(kVkA, 0, 0, true);
    r.clockNow = 180;
    r.recorder.OnKey(kVkA, kUp, 0, true);
    EXPECT_EQ(r.editor.Event(0).Delay, 80);
}

TEST(MacroRecorder, RecordBeforeAndAfterInsertInOrderAndKeepOldDelays) {
    // Every delay is different, so an old event that lost its delay or took a neighbour's would
    // show in the text.
    const std::vector<MacroEvent> five = {
        {0x1E, 1, 110}, {0x1F, 1, 220}, {0x20, 1, 330}, {0x21, 1, 440}, {0x22, 1, 0}};
    const struct {
        const char* name;
        int command;
        int line;  // 0 = first event's line; every event has a delay line after it but the last
        std::string events;
    } cases[] = {
        {"before the third event", kRecordBefore, 4,
         "1E/1/110 1F/1/220 04/1/100 04/2/0 20/1/330 21/1/440 22/1/0"},
        {"after the third event", kRecordAfter, 4, "1E/1/110 1F/1/220 20/1/330 04/1/100 04/2/0 21/1/440 22/1/0"},
        {"before the first event", kRecordBefore, 0,
         "04/1/100 04/2/0 1E/1/110 1F/1/220 20/1/330 21/1/440 22/1/0"},
        {"after the last event", kRecordAfter, 8, "1E/1/110 1F/1/220 20/1/330 21/1/440 22/1/0 04/1/100 04/2/0"},
        {"no line: at the end", kRecordBefore, -1, "1E/1/110 1F/1/220 20/1/330 21/1/440 22/1/0 04/1/100 04/2/0"},
    };
    for (const auto& c : cases) {
        Recording r(five);
        // The menu command fixes the place of insertion, so it has to come before Start. The
        // recorded pair carries 600 - 500 = 100 and then 0, also when old events follow it.
        ASSERT_EQ(r.editor.OnMenuCommand(c.command, c.line), MacroEditorCore::MenuOutcome::StartRecording)
            << c.name;
        r.recorder.Start();
        r.Feed({{kVkA, 0, 500}, {kVkA, kUp, 600}}, true);
        r.recorder.Stop();
        EXPECT_EQ(Events(r.library.At(0)), c.events) << c.name;
    }
}

TEST(MacroRecorder, FiftiethEventStopsTheRecording) {
    Recording r;
    r.recorder.Start();
    std::vector<Key> keys;
    // 26 keys pressed and released make 52 events, two more than the macro takes. The fiftieth is
    // the release of key 24, so the last two find the recorder stopped.
    for (uint32_t i = 0; i < 26; ++i) {
        // The very first press has time 0 and so uses the clock, which also reads 0 here; its
        // delay is 50 like the others.
        keys.push_back({0x41 + i, 0, 100 * i});
        keys.push_back({0x41 + i, kUp, 100 * i + 50});
    }
    MacroRecorder::Outcome outcome = MacroRecorder::Outcome::Ignored;
    int stops = 0;
    for (const Key& k : keys) {
        outcome = r.recorder.OnKey(k.vk, k.flags, k.time, true);
        // The comparison adds 1 for each Stopped, which shows that the stop is reported once and
        // not again for the keys after it.
        stops += outcome == MacroRecorder::Outcome::Stopped;
    }
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(outcome, MacroRecorder::Outcome::Ignored);  // keys after the stop are not taken
    EXPECT_FALSE(r.recorder.Recording());
    EXPECT_EQ(r.library.At(0).ItemEventCount, 50);
    EXPECT_EQ(r.library.At(0).ItemEvents[49].Delay, 0);
    // Event 48 is the press of key 24 at 2400 and event 49 its release at 2450. The stop leaves
    // the last event with 0, as Stop does.
    EXPECT_EQ(r.library.At(0).ItemEvents[48].Delay, 50);
}

TEST(MacroRecorder, LastCapturedKeyOutlivesARecording) {
    Recording first;
    // Both Recordings are built before either records, because the constructor clears the shared
    // last key. Built after the first recording, the second would have forgotten the release of A.
    Recording second;
    first.recorder.Start();
    first.Feed({{kVkA, 0, 10}, {kVkA, kUp, 20}}, false);
    first.recorder.Stop();
    // The same release again (a key held from before) is not taken; a new key is.
    second.recorder.Start();
    second.Feed({{kVkA, kUp, 30}, {kVkB, 0, 40}}, false);
    second.recorder.Stop();
    EXPECT_EQ(Events(second.library.At(0)), "05/1/0");
}

TEST(MacroRecorder, NothingIsRecordedWhenNotRecording) {
    Recording r;
    EXPECT_EQ(r.recorder.OnKey(kVkA, 0, 10, true), MacroRecorder::Outcome::Ignored);
    EXPECT_EQ(r.editor.EventCount(), 0);
    // A key seen while not recording must not become the last captured key either, or the same key
    // would be dropped as a repeat once recording starts.
    EXPECT_EQ(MacroRecorder::LastCapturedKey(), MacroRecorder::Key{});
}

}  // namespace
}  // namespace kestrava
