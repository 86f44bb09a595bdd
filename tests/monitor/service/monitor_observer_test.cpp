// What the bus interface hears from the monitor: each way a profile changes with its reason,
// apply runs with their outcome, the keyboard coming and going, new profile names.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "FakePorts.h"

namespace kestrava::ostrum::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Turns each callback into one line of text, so a single comparison checks what was told, how
// often and in which order.
struct FakeObserver : MonitorObserver {
    Log heard;
    void ProfileChanged(int profile, ProfileChangeReason reason) override {
        heard.push_back("ProfileChanged " + std::to_string(profile) + " " + ReasonName(reason));
    }
    void KeyboardConnectionChanged(bool connected) override {
        heard.push_back(connected ? "Connected" : "Disconnected");
    }
    void ProfileNamesChanged(const ProfileNames& names) override {
        heard.push_back("Names " + names[0] + "," + names[1] + "," + names[2] + "," + names[3]);
    }
    void ApplyStarted() override { heard.push_back("ApplyStarted"); }
    void ApplyFinished(bool success) override {
        heard.push_back(success ? "ApplyFinished ok" : "ApplyFinished failed");
    }
};

// A monitor running with the keyboard on profile 1, a bound game on profile 3 and a listener.
struct ObservedCore : CoreFixture {
    FakeObserver observer;
    // Order matters: the keyboard and the stored settings agree on profile 1 before InitSetting,
    // so the core starts there, and the observer is set last so that nothing from starting up
    // lands in heard.
    ObservedCore() {
        link.present = true;
        link.keyboardProfile = 1;
        SetGameFile(settings.stored.Profiles[3], u"/games/doom");
        settings.stored.CurrentProfile = 1;
        core.InitSetting();
        core.SetObserver(&observer);
    }
};

// act is run on a freshly started core, and heard is the full list expected from it. An empty list
// means that the observer must hear nothing.
struct ReasonCase {
    const char* what;
    std::function<void(ObservedCore&)> act;
    Log heard;
};

class ProfileChangeReasons : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(ProfileChangeReasons, EachWayOfChangingTellsItsReasonOnce) {
    ObservedCore f;
    GetParam().act(f);
    // The whole list is compared, so a reason told twice fails as surely as a wrong one.
    EXPECT_EQ(f.observer.heard, GetParam().heard) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProfileChangeReasons,
    ::testing::Values(
        ReasonCase{"keyboard's profile key",
                   [](ObservedCore& f) { f.core.OnKeyboardProfileSwitch(2); },
                   {"ProfileChanged 2 keyboard"}},
        ReasonCase{"keyboard reports the profile it has",
                   [](ObservedCore& f) { f.core.OnKeyboardProfileSwitch(1); },
                   {}},
        ReasonCase{"bound game in front",
                   [](ObservedCore& f) {
                       // The same path that profile 3 is bound to, so one pass of the watcher
                       // moves from profile 1 to 3.
                       f.foreground.path = "/games/doom";
                       f.core.ForegroundWatcher();
                   },
                   {"ProfileChanged 3 game"}},
        ReasonCase{
            "configurator's profile button",
            [](ObservedCore& f) { f.core.HandleMessage(kWmApplyAllSetting, kSelectProfileRequest, 0); },
            {"ProfileChanged 0 user"}},
        ReasonCase{
            "script", [](ObservedCore& f) { f.core.SelectProfileFromApi(2); }, {"ProfileChanged 2 api"}},
        ReasonCase{
            "script picks the profile in use", [](ObservedCore& f) { f.core.SelectProfileFromApi(1); }, {}},
        ReasonCase{"keyboard plugged in on another profile",
                   [](ObservedCore& f) {
                       f.core.DetachKeyboard();
                       // Changed while detached: the core still has 1, the keyboard comes back
                       // with 3, and the keyboard's profile wins. The connection is told before
                       // the profile.
                       f.link.keyboardProfile = 3;
                       f.core.AttachKeyboard(true);
                   },
                   {"Disconnected", "Connected", "ProfileChanged 3 keyboard"}},
        ReasonCase{"configurator saved another profile, then applied",
                   [](ObservedCore& f) {
                       // Only the stored settings change here. The core still has 1 until the
                       // apply loads them, and it tells the change to 2 before the apply starts.
                       f.settings.stored.CurrentProfile = 2;
                       f.core.HandleMessage(kWmApplyAllSetting, kApplyNormal, 0);
                   },
                   {"ProfileChanged 2 user", "ApplyStarted", "ApplyFinished ok"}}));

TEST(MonitorObserver, ScriptSelectDoesWhatTheProfileButtonsDo) {
    ObservedCore f;
    // Drops the calls made while starting up, so that the log holds only what the selection
    // causes.
    f.log.clear();
    f.core.SelectProfileFromApi(2);
    // keyboard, config.ini, and an open configurator follows
    EXPECT_THAT(f.log, ElementsAre("SelectProfile 2", "Save profile=2 plugin=0", "Post Kestrava 1224 2 20"));
}

// failedSteps and failingAgain together choose the outcome: 1 and 0 means one step is lost but
// arrives when sent again, so the apply succeeds; 1 and 1000 means that sending again fails too,
// so it does not.
struct ApplyCase {
    const char* what;
    bool keyboardThere;
    int failedSteps;   // of the first round
    int failingAgain;  // single steps that fail again when sent once more
    bool success;
};

class ScriptApply : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(ScriptApply, SucceedsOnlyWhenEverythingReachedTheKeyboard) {
    const ApplyCase& c = GetParam();
    ObservedCore f;
    // Set after the core has started with a keyboard. In the row without one the link is gone but
    // DetachKeyboard was never called, so the observer hears a failed apply and no "Disconnected".
    f.link.present = c.keyboardThere;
    f.link.failedSteps = c.failedSteps;
    f.link.stepsFailingAgain = c.failingAgain;
    f.log.clear();
    EXPECT_EQ(f.core.ApplyFromApi(), c.success) << c.what;
    EXPECT_THAT(f.observer.heard,
                ElementsAre("ApplyStarted", c.success ? "ApplyFinished ok" : "ApplyFinished failed"));
    // A script's apply is noted and reloads the files as the configurator's does, but no waiting
    // dialog waits.
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "Load"), 1);
    // This is the message that an apply asked for by the configurator ends with. It must be
    // missing after a failure as well as after a success.
    for (const std::string& line : f.log) EXPECT_NE(line, "Post Kestrava 1224 0 1");
}

INSTANTIATE_TEST_SUITE_P(Table, ScriptApply,
                         ::testing::Values(ApplyCase{"all reached it", true, 0, 0, true},
                                           ApplyCase{"one step lost, then sent again", true, 1, 0, true},
                                           ApplyCase{"one step lost for good", true, 1, 1000, false},
                                           ApplyCase{"no keyboard", false, 0, 0, false}));

TEST(MonitorObserver, KeyboardLeavingAndComingIsToldOncePerChange) {
    ObservedCore f;
    f.core.DetachKeyboard();
    // The repeated calls find the state already reached and must stay silent. The keyboard comes
    // back on profile 1, which is in use, so no profile change is told either.
    f.core.DetachKeyboard();
    f.core.AttachKeyboard(false);
    f.core.AttachKeyboard(false);
    EXPECT_THAT(f.observer.heard, ElementsAre("Disconnected", "Connected"));
}

TEST(MonitorObserver, NewProfileNamesFromTheFilesAreTold) {
    ObservedCore f;
    f.core.HandleMessage(kWmApplyAllSetting, kApplyNormal, 0);
    EXPECT_THAT(f.observer.heard, ElementsAre("ApplyStarted", "ApplyFinished ok"));  // names unchanged
    f.observer.heard.clear();
    const std::u16string name = u"Raid \u00e9";
    // Copies six UTF-16 units and no terminator, so the name ends where the rest of the field is
    // zero. The observer gets UTF-8, in which the last letter takes the two bytes C3 A9. The names
    // are told before the apply starts.
    std::copy(name.begin(), name.end(), f.settings.stored.Profiles[1].ProFileName);
    f.core.HandleMessage(kWmApplyAllSetting, kApplyNormal, 0);
    EXPECT_THAT(f.observer.heard,
                ElementsAre("Names #1,Raid \xC3\xA9,#3,#4", "ApplyStarted", "ApplyFinished ok"));
}

// CoreFixture sets no observer, so both calls run through the places that would tell one. The
// apply loads the stored settings again, so ending on 2 also shows that the selection was saved.
TEST(MonitorObserver, WithoutObserverNothingIsTold) {
    CoreFixture f;
    f.core.SelectProfileFromApi(2);
    f.core.HandleMessage(kWmApplyAllSetting, kApplyNormal, 0);
    EXPECT_EQ(f.core.Settings().CurrentProfile, 2);
}

}  // namespace
}  // namespace kestrava::ostrum::testing
