/*
 * Drives the monitor core through its start against fakes that write each call into one common
 * log, so the order of calls between the ports is checked as well as their effect. Apart from the
 * late-keyboard test, which builds its own core around another link, each test runs the three
 * start steps through one helper and then compares the log, the stored settings or the tray. An
 * apply left over from an earlier run is finished by a separate call after the start, and the last
 * two tests cover a start with and without one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakePorts.h"
#include "platform/base/DebugOut.h"

namespace kestrava::ostrum::testing {
namespace {

using ::testing::ElementsAre;

// The order of the steps matters: a test below expects the settings folder as the very first debug
// line, and the finish depends on whether discovery found a keyboard, for instance when it shows
// or hides the tray.
void Start(CoreFixture& f) {
    f.core.ReportSettingsFolder();
    f.core.DiscoverAtStart();
    f.core.FinishStart();
}

TEST(MonitorStart, KeyboardPresentLoadsSettingsStoresItsProfileAndShowsTheTray) {
    CoreFixture f;
    f.link.keyboardProfile = 2;
    // Differs from the keyboard's 2, so the save of profile=2 below can only come from the
    // keyboard's answer.
    f.settings.stored.CurrentProfile = 1;
    Start(f);
    // The whole log is compared, so an added, missing or moved call fails here. Load has to come
    // before ReadCurProfile: the other way round the 1 from the files would replace the keyboard's
    // 2.
    EXPECT_THAT(f.log, ElementsAre("EnumHidVender", "EnumHidHandle", "GetFwVersion", "ResumeReader", "Load",
                                   "GetFwVersion", "ReadCurProfile", "TrayShow", "Save profile=2 plugin=1",
                                   "LinkStart"));
    EXPECT_TRUE(f.sleeps.empty());
    EXPECT_EQ(f.settings.stored.KeyboardPlugIn, 1);
}

// Without a keyboard nobody answers "which profile": the files keep theirs (no 0 written as a guess).
TEST(MonitorStart, KeyboardAbsentTriesTenTimesClosesTheConfiguratorAndStillSendsLinkStart) {
    CoreFixture f;
    f.link.keyboardThere = false;
    f.settings.stored.CurrentProfile = 3;
    Start(f);
    // A wait follows each failed attempt, the tenth included, so an absent keyboard costs the
    // start 10 x 100 ms, one second.
    EXPECT_EQ(f.sleeps, std::vector<int>(10, 100));
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "EnumHidVender"), 10);
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "EnumHidHandle"), 0);
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "ResumeReader"), 0);
    // Only the last five entries are compared, since the failed attempts fill the front of the
    // log. ReadCurProfile is called here too, but the save still carries the 3 from the files.
    const Log tail(f.log.end() - 5, f.log.end());
    EXPECT_THAT(tail, ElementsAre("ReadCurProfile", "TrayHide", "Post Kestrava 18 1 0",
                                  "Save profile=3 plugin=0", "LinkStart"));
    EXPECT_FALSE(f.tray.shown);
}

TEST(MonitorStart, KeyboardFoundOnThirdAttemptStopsTrying) {
    CoreFixture f;
    int attempts = 0;
    struct LateLink : FakeLink {
        using FakeLink::FakeLink;
        // A pointer set after construction, because the inherited constructors take no counter. It
        // has to be set before the first call, which dereferences it.
        int* attempts = nullptr;
        // The increment stands left of the && so that each attempt counts; the first two then fail
        // without reaching the fake's own method.
        bool EnumHidVender() override { return ++*attempts >= 3 && FakeLink::EnumHidVender(); }
    } late(f.log);
    late.attempts = &attempts;
    // The other ports are borrowed from the fixture, and the wait function only records its
    // argument, so the test itself never sleeps.
    MonitorCore core{MonitorPorts{late, f.peers, f.settings, f.tray, f.foreground, f.shell,
                                  [&](int ms) { f.sleeps.push_back(ms); }}};
    EXPECT_TRUE(core.DiscoverAtStart());
    EXPECT_EQ(attempts, 3);
    // Attempts 1 and 2 fail and are each followed by a wait; attempt 3 succeeds and returns
    // without one.
    EXPECT_EQ(f.sleeps, (std::vector<int>{100, 100}));
    EXPECT_EQ(late.readerResumes, 1);
}

TEST(MonitorStart, FirstStartCreatesFoldersSavesDefaultsThenSavesTheKeyboardProfile) {
    CoreFixture f;
    f.settings.configExists = false;
    f.link.keyboardProfile = 1;
    Log debug;
    SetDebugSink([&](std::string_view line) { debug.emplace_back(line); });
    Start(f);
    // The sink refers to the local list above, so it is emptied before that list goes out of
    // scope; a later debug line would otherwise be written into a dead object.
    SetDebugSink({});
    // Skips the four discovery calls, EnumHidVender to ResumeReader. The defaults are saved with
    // profile=0 before the keyboard is asked; its answer, 1, then causes the second save.
    EXPECT_THAT(Log(f.log.begin() + 4, f.log.end()),
                ElementsAre("CreateFolders", "Save profile=0 plugin=0", "GetFwVersion", "ReadCurProfile",
                            "TrayShow", "Save profile=1 plugin=1", "LinkStart"));
    EXPECT_EQ(f.settings.stored.Profiles[3].iLtPulsation, f.core.Settings().Profiles[3].iLtPulsation);
    EXPECT_NE(std::find(debug.begin(), debug.end(), "InitSetting\n"), debug.end());
    EXPECT_EQ(debug.at(0), "/home/u/.config/Kestrava/");
}

TEST(MonitorStart, UnwritableSettingsFolderLeavesTheMonitorWorking) {
    CoreFixture f;
    f.settings.configExists = false;
    f.settings.writable = false;
    Start(f);
    EXPECT_EQ(f.log.back(), "LinkStart");
    EXPECT_TRUE(f.tray.shown);
    // Drops the log of the start, so that the comparison below covers the answer to this one
    // message and shows that it makes no other logged call.
    f.log.clear();
    f.core.HandleMessage(kWmApplyAllSetting, kSelectProfileRequest, 3);
    EXPECT_THAT(f.log, ElementsAre("SelectProfile 3"));
}

TEST(MonitorStart, KeyboardAnsweringAProfileThatDoesNotExistKeepsTheFilesProfileAndSelectsIt) {
    // Profile numbers run from 0 to 3, so 4 is the first one past the end; 0xFF and -1 lie far
    // outside on either side.
    for (int answer : {4, 0xFF, -1}) {
        CoreFixture f;
        f.settings.stored.CurrentProfile = 2;
        f.link.keyboardProfile = answer;
        Start(f);
        EXPECT_EQ(f.settings.stored.CurrentProfile, 2) << answer;
        // The fake's field began as the bad answer, so finding 2 in it shows that the stored
        // profile was also selected on the keyboard.
        EXPECT_EQ(f.link.keyboardProfile, 2) << answer;
    }
}

// A monitor killed during an apply left its note: the next one keeps the profile of the applied
// files (the keyboard may still hold the one before), writes everything once its window is up,
// and the configurator, still waiting, hears that the apply has finished.
TEST(MonitorStart, AnApplyLeftByAKilledMonitorIsWrittenAndAnnouncedOnce) {
    // Runs once with a device arrival before the finishing call and once without. The counts of
    // one below must hold both ways, so an arrival may not lead to a second write or a second
    // announcement.
    for (bool plugWatcherFirst : {false, true}) {
        SCOPED_TRACE(plugWatcherFirst ? "an arrival comes first" : "no arrival");
        CoreFixture f;
        f.settings.stored.CurrentProfile = 1;
        f.settings.applyNote = 42;
        // Differs from the stored 1. The keyboard must not even be asked, as the zero count of
        // ReadCurProfile shows, or its 3 could replace the profile of the applied files.
        f.link.keyboardProfile = 3;
        Start(f);
        EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "ReadCurProfile"), 0);
        EXPECT_EQ(f.settings.stored.CurrentProfile, 1);
        EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "ApplySettingsToKeyboard"), 0)
            << "not before the loop";
        if (plugWatcherFirst) f.core.OnDeviceArrival("kestrava-sim/1/0");
        f.core.FinishPendingApply();
        EXPECT_EQ(f.link.appliedProfiles, std::vector<int>{1});
        EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "Post Kestrava 1224 0 1"), 1);
        // A note that stayed behind would make the next start carry out the same apply again.
        EXPECT_FALSE(f.settings.applyNote.has_value());
        EXPECT_EQ(f.settings.stored.CurrentProfile, 1);
    }
}

TEST(MonitorStart, WithoutALeftApplyNothingIsWrittenOrAnnounced) {
    CoreFixture f;
    Start(f);
    f.core.FinishPendingApply();
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "ApplySettingsToKeyboard"), 0);
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "Post Kestrava 1224 0 1"), 0);
}

}  // namespace
}  // namespace kestrava::ostrum::testing
