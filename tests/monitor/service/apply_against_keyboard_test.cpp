// Applies through the monitor's real link into the virtual keyboard's firmware, after edits,
// unplugs, resumes and failed transfers: after each one the keyboard must hold exactly what a
// full push of the same files would leave on the same keyboard.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "FakePorts.h"
#include "SimBackend.h"
#include "monitor/link/Discovery.h"
#include "monitor/link/Protocol.h"
#include "monitor/service/HidKeyboardLink.h"
#include "sim/Firmware.h"

namespace kestrava::ostrum::testing {
namespace {

// What differs between two keyboards' memories, as readable text; empty when they agree.
std::string Differences(const sim::KeyboardState& got, const sim::KeyboardState& want) {
    std::string differs;
    const auto check = [&](bool same, const std::string& what) {
        if (!same) differs += " " + what + ";";
    };
    check(got.activeProfile == want.activeProfile, "active profile " + std::to_string(got.activeProfile) +
                                                       ", full push " + std::to_string(want.activeProfile));
    check(got.reportRate == want.reportRate && got.responseTime == want.responseTime, "report rate");
    for (int p = 0; p < kProfileCount; ++p) {
        const sim::ProfileState& a = got.profiles[p];
        const sim::ProfileState& b = want.profiles[p];
        const std::string of = " of profile " + std::to_string(p);
        check(a.keyMatrix == b.keyMatrix, "key matrix" + of);
        check(a.definedKeys == b.definedKeys, "defined keys" + of);
        check(a.macroStreams == b.macroStreams, "macro streams" + of);
        check(a.lighting.level == b.lighting.level && a.lighting.effect == b.lighting.effect, "lighting" + of);
    }
    return differs;
}

// Adds up the data transfers the firmware has counted so far; a command it has not seen has no
// entry and counts as zero. The counts are running totals, so Apply takes the difference of two
// calls. Lighting, rate and profile selection are not among the three names, which is why cases
// that change only these expect 0.
int Transfers(const sim::KeyboardState& state) {
    int count = 0;
    for (const char* name : {"SetKeyMatrix data", "SetDefineKeymatrix data", "SetTKeyMacro2KB data"}) {
        const auto it = state.commandCounts.find(name);
        if (it != state.commandCounts.end()) count += it->second;
    }
    return count;
}

constexpr int kFull = 4 + 4 + 24;  // the transfers of a full push

// A monitor over the virtual keyboard, the files kept by FakeSettings.
struct MonitorAndKeyboard {
    // Members are built in this order and destroyed in reverse: link needs the keyboard, the fakes
    // need log, and core needs link and the fakes. Moving core or link up would hand them objects
    // that do not exist yet.
    sim::SimKeyboard keyboard{[] { return 0.0; }};
    Log log;
    FakePeers peers{log};
    FakeSettings settings{log};
    FakeTray tray{log};
    FakeForeground foreground;
    FakeShell shell{log};
    HidKeyboardLink link{std::make_unique<SimBackend>(keyboard), [](int) {}};
    MonitorCore core{MonitorPorts{link, peers, settings, tray, foreground, shell, [](int) {}}};

    // Starting up does not tell the monitor what the keyboard holds: the first apply of each case
    // is still expected to send everything.
    MonitorAndKeyboard() {
        SetAllProfileDefaults(settings.stored);
        settings.stored.KeyboardPlugIn = 1;
        core.DiscoverAtStart();
        core.FinishStart();
    }
    SettingsRecord& Files() { return settings.stored; }

    // What a full push of the files leaves on a keyboard that holds what this one holds now.
    sim::KeyboardState FullPushFromHere() {
        // Works on a copy, so neither the push nor the profile question reaches the real keyboard,
        // where the question would use up the report that dropSkip lets through. Starting from the
        // same memory also keeps whatever a push does not write equal on both sides.
        sim::SimKeyboard reference = keyboard;
        // The copy carries the faults planned for the real apply; without clearing them the
        // reference push could be cut short too.
        reference.GetFirmware().SetFaults({});
        SimBackend backend(reference);
        FakeClock clock;
        HidLink referenceLink(backend, clock);
        EXPECT_EQ(EnumHidVender(referenceLink), 1);
        EXPECT_EQ(EnumHidHandle(referenceLink), 1);
        SendApplyPlan(referenceLink, Files(), PlanFullApply(Files(), AskCurProfile(referenceLink)));
        return reference.GetFirmware().State();
    }

    // An apply as the configurator asks for it; the transfers it made, or -1 when it failed to
    // leave the keyboard as the full push would.
    int Apply(int mode = kApplyNormal) {
        // Taken before the apply, because the reference has to start from the memory the apply
        // starts from.
        const sim::KeyboardState expected = FullPushFromHere();
        const int before = Transfers(keyboard.GetFirmware().State());
        core.HandleMessage(kWmApplyAllSetting, mode, 0);
        keyboard.GetFirmware().SetFaults({});
        const std::string differs = Differences(keyboard.GetFirmware().State(), expected);
        EXPECT_EQ(differs, "");
        return differs.empty() ? Transfers(keyboard.GetFirmware().State()) - before : -1;
    }
    void Unplug() {
        // The keyboard goes first and the notification second, so that the core no longer finds it
        // when it looks. Plug keeps the same order, as the keyboard must be there when the core
        // hears of it.
        keyboard.Unplug();
        core.OnDeviceRemoval("sim");
    }
    void Plug() {
        keyboard.Plug();
        core.OnDeviceArrival("sim");
    }
    // Another program or machine wrote the keyboard, or it lost its memory while away.
    void KeyboardChangedElsewhere() {
        // The core is not told of this; the arrival or resume that follows must be reason enough
        // to send everything.
        keyboard.GetFirmware().Reset();
    }
};

// Fills a macro of two events for one code: the first carries 1 and the delay, the second 2 and no
// delay. Later events keep their old content.
void SetMacro(MacroKeyInfo& entry, uint8_t code, uint16_t delay) {
    entry.Kind = kKindMacro;
    entry.EventCount = 2;
    entry.RepeatCount = 1;
    entry.Events[0] = {code, 1, delay};
    entry.Events[1] = {code, 2, 0};
}

// Touches a key and each macro slot in every profile, so that all 32 transfers of a full push have
// something new to carry. With a slot left out, the apply would stay below kFull.
void ChangeEverything(SettingsRecord& r) {
    for (int p = 0; p < kProfileCount; ++p) {
        r.Profiles[p].standardkey[31] = 0x1D;
        for (int k = 0; k < kMacroKeyCount; ++k) SetMacro(r.Profiles[p].MacroKeyInfo[k], uint8_t(0x04 + k), 40);
        r.Profiles[p].iLtPulsation = 2;
        r.Profiles[p].PollingRate = 2;
    }
}

struct Step {
    std::function<void(MonitorAndKeyboard&)> before;  // then an apply
    // A negative count marks an apply during which the keyboard leaves: the loop then sends the
    // message itself, without Apply, and compares nothing.
    int transfers;                                    // the apply's transfers; kFull for everything
    int mode = kApplyNormal;
};

// Each case gets its own monitor and keyboard, and its steps run on them in order, so what the
// monitor knows after one apply carries over to the next.
TEST(ApplyAgainstKeyboard, EachApplyLeavesWhatAFullPushWould) {
    using M = MonitorAndKeyboard;
    const auto none = [](M&) {};
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"one key", {{none, kFull}, {[](M& m) { m.Files().Profiles[2].standardkey[31] = 0x1D; }, 2}}},
        {"one macro", {{none, kFull}, {[](M& m) { SetMacro(m.Files().Profiles[1].MacroKeyInfo[3], 5, 30); }, 1}}},
        {"lighting only",
         {{none, kFull},
          {[](M& m) { m.Files().Profiles[0].iLtPulsation = 5; }, 0},
          {[](M& m) { m.Files().Profiles[3].LtEffectType = 3; }, 0},
          {[](M& m) { m.Files().Profiles[0].iLtPulsation = 0; }, 0},
          {[](M& m) { m.Files().Profiles[0].iLtPulsation = 5; }, 0}}},
        {"rate only",
         {{none, kFull},
          {[](M& m) { m.Files().Profiles[0].PollingRate = 2; }, 0},
          {[](M& m) { m.Files().Profiles[0].iResponTime = 8; }, 0}}},
        {"profile switch",
         {{none, kFull},
          {[](M& m) {
               m.Files().Profiles[2].PollingRate = 2;
               m.Files().CurrentProfile = 2;
           },
           0},
          {[](M& m) {
               // The switch stores 3 in the files, so the 1 has to be set after it. The apply must
               // then move the keyboard from 3 to 1.
               m.keyboard.GetFirmware().PressProfileKey(3);
               m.core.OnKeyboardProfileSwitch(3);
               m.Files().CurrentProfile = 1;
           },
           0}}},
        {"nothing", {{none, kFull}, {none, 0}, {none, 0}}},
        {"everything", {{none, kFull}, {[](M& m) { ChangeEverything(m.Files()); }, kFull}}},
        {"unplug between two applies",
         {{none, kFull},
          {[](M& m) {
               m.Unplug();
               m.KeyboardChangedElsewhere();
               m.Plug();
               m.Files().Profiles[0].standardkey[40] = 0x05;
           },
           kFull},
          {[](M& m) {
               // Nothing changed while the keyboard was away, but the monitor cannot know that and
               // sends everything.
               m.Unplug();
               m.Plug();
           },
           kFull}}},
        {"failed transfer",
         {{none, kFull},
          // The question passes, the matrix header is lost: its data is refused and sent again.
          {[](M& m) {
               // The key costs 2 transfers and the macro 1, as in the first two cases, so 3 in
               // all. The next apply has nothing new and still sends everything, because after a
               // failed transfer the monitor no longer relies on what it wrote.
               m.Files().Profiles[0].standardkey[31] = 0x1D;
               SetMacro(m.Files().Profiles[1].MacroKeyInfo[0], 7, 20);
               sim::Faults faults;
               faults.dropSkip = 1;
               faults.dropCount = 1;
               m.keyboard.GetFirmware().SetFaults(faults);
           },
           3},
          {none, kFull}}},
        {"unplugged in the middle of an apply",
         {{none, kFull},
          {[](M& m) {
               ChangeEverything(m.Files());
               sim::Faults faults;
               faults.unplugAfter = 40;
               m.keyboard.GetFirmware().SetFaults(faults);
           },
           -1},
          {[](M& m) {
               // The fault already took the keyboard away; this lets the core hear of it. As the
               // arrival then finishes the lost apply, the apply after it has nothing left to
               // send.
               m.Unplug();
               m.Plug();  // writes the apply that was cut short
           },
           0}}},
        {"resume", {{none, kFull}, {[](M& m) {
                                         m.KeyboardChangedElsewhere();
                                         m.core.OnResume();
                                     },
                                     kFull}}},
        {"reset", {{none, kFull}, {[](M& m) { SetAllProfileDefaults(m.Files()); }, kFull, kApplyAfterReset}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MonitorAndKeyboard m;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("apply " + std::to_string(i));
            const Step& step = c.steps[i];
            step.before(m);
            if (step.transfers < 0) {
                // The keyboard left during it: nothing to compare until it is back.
                m.core.HandleMessage(kWmApplyAllSetting, step.mode, 0);
                // This path skips Apply, which clears the faults otherwise; left in place, they
                // could also strike the write made when the keyboard returns.
                m.keyboard.GetFirmware().SetFaults({});
                continue;
            }
            EXPECT_EQ(m.Apply(step.mode), step.transfers);
        }
    }
}

// A few hundred random edits, plugs, resumes and cut-short applies, with a fixed seed: after
// each apply the keyboard holds what a full push of the files would leave.
TEST(ApplyAgainstKeyboard, RandomEditSequenceAlwaysMatchesAFullPush) {
    std::mt19937 random(20261216);
    // Both bounds can be picked, hence the - 1 after a count. The standard leaves the algorithm of
    // this distribution to the library, so the same seed may give another sequence elsewhere.
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    MonitorAndKeyboard m;
    int fullPushes = 0;
    int applies = 0;
    for (int edit = 0; edit < 300; ++edit) {
        SCOPED_TRACE("edit " + std::to_string(edit));
        SettingsRecord& files = m.Files();
        ProfileBlock& profile = files.Profiles[pick(0, kProfileCount - 1)];
        bool cutShort = false;
        // Twelve equally likely picks: plain key edits take two of them, and 11 changes nothing,
        // so an apply without an edit is tried as well.
        switch (pick(0, 11)) {
            case 0:
            case 1:
                profile.standardkey[pick(0, kKeyMatrixSize - 1)] = static_cast<uint8_t>(pick(0x04, 0x65));
                break;
            case 2:
                profile.standardkey[pick(0, kKeyMatrixSize - 1)] = kDefaultKeyMatrix[pick(0, kKeyMatrixSize - 1)];
                break;
            case 3: {
                MacroKeyInfo& entry = profile.MacroKeyInfo[pick(0, kMacroKeyCount - 1)];
                const uint8_t kinds[] = {1, 2, 3, 6, 9, 10};
                entry.Kind = kinds[pick(0, 5)];
                entry.Modifiers = static_cast<uint8_t>(pick(0, 15));
                entry.KeyCode = static_cast<uint16_t>(pick(0xB0, 0xC7));
                if (entry.Kind == kKindMacro) SetMacro(entry, uint8_t(pick(4, 40)), uint16_t(pick(0, 3000)));
                break;
            }
            case 4:
                profile.iLtPulsation = pick(0, 6);
                profile.LtEffectType = pick(0, 5);
                break;
            case 5:
                profile.PollingRate = pick(1, 2);
                profile.iResponTime = pick(1, 8);
                break;
            case 6:
                files.CurrentProfile = pick(0, kProfileCount - 1);
                break;
            case 7: {
                const int onKeyboard = pick(0, kProfileCount - 1);
                m.keyboard.GetFirmware().PressProfileKey(uint8_t(onKeyboard));
                m.core.OnKeyboardProfileSwitch(onKeyboard);
                break;
            }
            case 8:
                m.Unplug();
                if (pick(0, 1) == 1) m.KeyboardChangedElsewhere();
                m.Plug();
                break;
            case 9:
                if (pick(0, 1) == 1) m.KeyboardChangedElsewhere();
                m.core.OnResume();
                break;
            case 10: {
                sim::Faults faults;
                // This may be more than the apply needs; it then runs to its end and the keyboard
                // stays plugged, which is why Plugged() is asked below.
                faults.unplugAfter = pick(1, 80);
                m.keyboard.GetFirmware().SetFaults(faults);
                cutShort = true;
                break;
            }
            default:
                break;  // nothing changed
        }
        if (cutShort) {
            m.core.HandleMessage(kWmApplyAllSetting, kApplyNormal, 0);
            m.keyboard.GetFirmware().SetFaults({});
            // The core gets an arrival without a removal before it. The faults are cleared first,
            // since the arrival writes what was cut short, and the Apply below checks the result.
            if (!m.keyboard.Plugged()) m.Plug();
        }
        const int transfers = m.Apply();
        // Stops at the first difference, as later edits would start from a keyboard that is
        // already wrong.
        ASSERT_GE(transfers, 0) << "the keyboard differs from a full push";
        fullPushes += transfers == kFull ? 1 : 0;
        ++applies;
    }
    // The sequence is long and varied enough to take both ways many times.
    EXPECT_GT(fullPushes, 20);
    // Picks 8 and 9 force a full push, about 50 times in 300 edits, while plain edits send only a
    // part, so both limits leave room for another sequence.
    EXPECT_GT(applies - fullPushes, 150);
}

}  // namespace
}  // namespace kestrava::ostrum::testing
