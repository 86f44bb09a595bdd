#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "FakePorts.h"

namespace kestrava::ostrum::testing {
namespace {

size_t FullPushSize(const SettingsRecord& record, int keyboardProfile) {
    return PlanFullApply(record, keyboardProfile).size();
}

// Two applies of the same files with an event between them: the second writes nothing when the
// monitor can be sure the keyboard holds what it wrote, and everything when it cannot.
TEST(ApplyChanges, SecondApplyOfTheSameFilesWritesEverythingOnlyWhenTheKeyboardMayHaveChanged) {
    struct Case {
        const char* name;
        std::function<void(CoreFixture&)> between;
        int firstApplyFails;  // steps the first apply misses once (sent again, then arrived)
        int secondMode;
        bool secondIsFull;
    };
    const Case cases[] = {
        {"nothing between", [](CoreFixture&) {}, 0, kApplyNormal, false},
        {"plugged in", [](CoreFixture& f) { f.core.OnDeviceArrival("/dev/hidraw3"); }, 0, kApplyNormal, true},
        {"another device left, the keyboard is still found",
         [](CoreFixture& f) { f.core.OnDeviceRemoval("/dev/hidraw9"); }, 0, kApplyNormal, true},
        {"unplugged and back",
         [](CoreFixture& f) {
             f.link.keyboardThere = false;
             f.core.OnDeviceRemoval("/dev/hidraw3");
             f.link.keyboardThere = true;
             f.core.OnDeviceArrival("/dev/hidraw3");
         },
         0, kApplyNormal, true},
        {"resumed from sleep", [](CoreFixture& f) { f.core.OnResume(); }, 0, kApplyNormal, true},
        {"the session came back to the console", [](CoreFixture& f) { f.core.OnConsoleConnect(); }, 0,
         kApplyNormal, true},
        {"the session left the console", [](CoreFixture& f) { f.core.OnConsoleDisconnect(); }, 0, kApplyNormal,
         true},
        {"a transfer of the first apply failed and was sent again", [](CoreFixture&) {}, 1, kApplyNormal, true},
        {"the keyboard leaves the second apply's profile question unanswered",
         [](CoreFixture& f) { f.link.answers = false; }, 0, kApplyNormal, true},
        {"the second is a reset", [](CoreFixture&) {}, 0, kApplyAfterReset, true},
        {"the keyboard's profile key", [](CoreFixture& f) { f.core.OnKeyboardProfileSwitch(0); }, 0, kApplyNormal,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreFixture f;
        f.core.OnDeviceArrival("/dev/hidraw3");
        f.link.failedSteps = c.firstApplyFails;
        f.core.HandleMessage(kWmApplyAllSetting, kApplyNormal, 0);
        ASSERT_EQ(f.link.plans.size(), 1u);
        EXPECT_EQ(f.link.plans[0].size(), FullPushSize(f.settings.stored, 0)) << "first apply after an attach";
        f.link.failedSteps = 0;
        c.between(f);
        f.core.HandleMessage(kWmApplyAllSetting, c.secondMode, 0);
        ASSERT_EQ(f.link.plans.size(), 2u);
        // A keyboard that did not answer is selected as well.
        const size_t full = FullPushSize(f.settings.stored, f.link.answers ? 0 : -1);
        EXPECT_EQ(f.link.plans[1].size(), c.secondIsFull ? full : 0u);
    }
}

// The configurator hears how far an apply has come, by the protocol's pauses, up to 100 % just
// before "finished"; an apply that has nothing to write only finishes.
TEST(ApplyChanges, ProgressRisesToAHundredBeforeFinished) {
    CoreFixture f;
    f.core.OnDeviceArrival("/dev/hidraw3");
    f.core.HandleMessage(kWmApplyAllSetting, kApplyNormal, 0);
    const std::vector<int64_t> full = f.peers.progress;
    ASSERT_GE(full.size(), 20u);
    EXPECT_TRUE(std::is_sorted(full.begin(), full.end()));
    EXPECT_EQ(std::adjacent_find(full.begin(), full.end()), full.end()) << "each value told once";
    EXPECT_GT(full.front(), 0);
    EXPECT_EQ(full.back(), 100);
    // Four key matrices take 4 s of the 8.2 s: about half of the way is done after them.
    EXPECT_NEAR(double(full[7]), 4400.0 / 8200 * 100, 2.0) << "after the fourth matrix and table";

    f.peers.progress.clear();
    f.log.clear();
    f.settings.stored.Profiles[1].iLtPulsation = 5;
    f.core.HandleMessage(kWmApplyAllSetting, kApplyNormal, 0);
    EXPECT_EQ(f.peers.progress, (std::vector<int64_t>{100}));
    EXPECT_EQ(f.log.back(), "Post Kestrava 1224 0 1");

    f.peers.progress.clear();
    f.core.HandleMessage(kWmApplyAllSetting, kApplyNormal, 0);
    EXPECT_TRUE(f.peers.progress.empty());
    EXPECT_TRUE(f.link.plans.back().empty());
}

}  // namespace
}  // namespace kestrava::ostrum::testing
