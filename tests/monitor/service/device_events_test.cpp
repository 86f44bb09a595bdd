/*
 * Checks how the monitor core reacts when devices come and go, the machine resumes, the console
 * session changes or the keyboard switches its profile. The core runs on fake ports that log their
 * calls as lines of one shared log, so a test sets the fake link's state, raises an event and
 * compares the log, often with its order. The link's fields decide whether a keyboard is found,
 * what it answers to the profile question and how many steps of an apply are lost. An apply that
 * did not arrive leaves a note, which later events on the same fixture pick up.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "FakePorts.h"
#include "monitor/service/MonitorMessages.h"
#include "platform/base/DebugOut.h"

namespace kestrava::ostrum::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Captures the debug channel for the life of a test.
struct DebugLines {
    Log lines;
    DebugLines() {
        // The sink keeps a pointer to this object, so the object must stay where it was built, and
        // the destructor takes the sink out before lines is gone.
        SetDebugSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~DebugLines() { SetDebugSink({}); }
};

TEST(DeviceEvents, ArrivalWithKeyboardAttachesAndResumesTheReader) {
    CoreFixture f;
    f.link.keyboardProfile = 3;
    DebugLines debug;
    f.core.OnDeviceArrival("/dev/hidraw3");
    // The keyboard is found and opened before the reader resumes, and its answer 3 to the profile
    // question is what gets saved. LinkStart comes last, after the files are up to date.
    EXPECT_THAT(f.log, ElementsAre("EnumHidVender", "EnumHidHandle", "ResumeReader", "TrayShow",
                                   "ReadCurProfile", "Save profile=3 plugin=1", "LinkStart"));
    EXPECT_THAT(debug.lines, ElementsAre("DBT_DEVICEARRIVAL/dev/hidraw3\n",
                                         "DBT_DEVICEARRIVAL-1 != strDevPathName.Find(strDevPidVid,0)\n",
                                         "DBT_DEVICEARRIVAL EnumHidMouse()\n"));
    EXPECT_TRUE(f.link.present);
}

// Each step: the steps of the apply the keyboard misses in it and how many of those sent again
// fail once more (a gone keyboard fails them all), then whether the core wrote all settings in it
// and what it told the configurator and the user.
struct WriteStep {
    enum Kind { Apply, Arrival, Removal, Resume } kind;
    int failedSteps;
    int failingAgain;
    bool wrote;
    // In the table below an apply is reported as finished even when the keyboard missed part of
    // it; the message to the user sets that case apart. Writes made at an attach or a resume
    // report neither.
    bool toldFinished;
    bool toldNotUpdated;
};

struct PendingWriteCase {
    const char* name;
    // Run in order on one fixture, so an apply left unfinished by one step is still pending in the
    // next.
    std::vector<WriteStep> steps;
};

// Large enough that no round of sending again gets through; the loop also takes it as the mark of
// a keyboard that is gone.
constexpr int kGone = 1000;

// An unfinished apply is written again at each attach until it arrives whole. In "back, but missed
// again" the apply and the first arrival both fail, the second arrival writes everything, and the
// third has nothing left to write.
TEST(UnfinishedApply, IsSentAgainWhileAttachedReportedOnlyWhenItDidNotArriveAndWrittenAtTheNextAttach) {
    using S = WriteStep;
    const std::vector<PendingWriteCase> cases = {
        {"apply that reached the keyboard",
         {{S::Apply, 0, 0, true, true, false}, {S::Arrival, 0, 0, false, false, false}}},
        {"a dropped report, sent again at once",
         {{S::Apply, 1, 0, true, true, false}, {S::Arrival, 0, 0, false, false, false}}},
        {"a stall that outlasts the first round",
         {{S::Apply, 4, 1, true, true, false}, {S::Arrival, 0, 0, false, false, false}}},
        {"unplugged in the middle, back",
         {{S::Apply, 12, kGone, true, true, true},
          {S::Arrival, 0, 0, true, false, false},
          {S::Arrival, 0, 0, false, false, false}}},
        {"back, but missed again",
         {{S::Apply, 3, kGone, true, true, true},
          {S::Arrival, 5, kGone, true, false, false},
          {S::Arrival, 0, 0, true, false, false},
          {S::Arrival, 0, 0, false, false, false}}},
        {"a removal that finds the keyboard again",
         {{S::Apply, 1, kGone, true, true, true}, {S::Removal, 0, 0, true, false, false}}},
        {"resume finds it", {{S::Apply, 1, kGone, true, true, true}, {S::Resume, 0, 0, true, false, false}}},
        {"a later apply that works ends the wait",
         {{S::Apply, 1, kGone, true, true, true},
          {S::Apply, 0, 0, true, true, false},
          {S::Arrival, 0, 0, false, false, false}}},
    };
    const std::string finished = "Post Kestrava 1224 0 1";
    const std::string notUpdated = std::string("TrayMessage ") + kNotUpdatedMessage.english;
    for (const PendingWriteCase& c : cases) {
        CoreFixture f;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const WriteStep& step = c.steps[i];
            SCOPED_TRACE(std::string(c.name) + ", step " + std::to_string(i));
            // Cleared per step, so the counts below belong to this event alone, while the pending
            // apply stays.
            f.log.clear();
            f.sleeps.clear();
            f.link.failedSteps = step.failedSteps;
            f.link.stepsFailingAgain = step.failingAgain;
            switch (step.kind) {
                case S::Apply:
                    f.core.HandleMessage(kWmApplyAllSetting, kApplyNormal, 0);
                    break;
                case S::Arrival:
                    f.core.OnDeviceArrival("/dev/hidraw3");
                    break;
                case S::Removal:
                    // Names another device while the keyboard is still there, so the core finds it
                    // again and writes the pending apply as it would at an arrival.
                    f.core.OnDeviceRemoval("/dev/hidraw9");
                    break;
                case S::Resume:
                    f.core.OnResume();
                    break;
            }
            // Counts the entries instead of only looking for one, so a message sent twice fails as
            // well.
            const auto has = [&](const std::string& entry) {
                return std::count(f.log.begin(), f.log.end(), entry);
            };
            EXPECT_EQ(has("ApplySettingsToKeyboard"), step.wrote ? 1 : 0);
            EXPECT_EQ(has(finished), step.toldFinished ? 1 : 0);
            EXPECT_EQ(has(notUpdated), step.toldNotUpdated ? 1 : 0);
            // After a write the note must remain exactly when sending again failed too.
            const bool stillMissing = step.failedSteps > 0 && step.failingAgain >= kGone;
            EXPECT_EQ(f.settings.applyNote.has_value(),
                      step.wrote ? stillMissing : f.settings.applyNote.has_value());
            if (step.failedSteps > 0) {
                // Only the steps that did not arrive go out again, after a pause per round; a
                // round ends at the first step that fails again.
                const long sentAgain = std::count_if(
                    f.log.begin(), f.log.end(),
                    [](const std::string& entry) { return entry.rfind("SendApplyStep", 0) == 0; });
                // A gone keyboard fails the first step of each round, which makes one send per
                // round. Otherwise each repeated failure costs one extra send: with 4 failed steps
                // and 1 failing again, the first round ends after one send and the next sends all
                // 4, 5 in total.
                const long expectedSent =
                    step.failingAgain >= kGone ? kApplyRetryRounds : step.failedSteps + step.failingAgain;
                EXPECT_EQ(sentAgain, expectedSent);
                EXPECT_EQ(std::count(f.sleeps.begin(), f.sleeps.end(), kApplyRetryPauseMs),
                          step.failingAgain == 0 ? 1 : kApplyRetryRounds);
            }
            if (step.wrote) {
                // The files are read first, so the keyboard ends up in step with them.
                const auto write = std::find(f.log.begin(), f.log.end(), "ApplySettingsToKeyboard");
                // Searches only the part of the log before the write; find returns write itself
                // when no Load is there.
                EXPECT_NE(std::find(f.log.begin(), write, "Load"), write);
            }
        }
    }
}

// The user applied profile 1 while the keyboard was on 2, and the apply did not get to the
// select: the attach that follows must not take the keyboard's 2 for the user's choice.
TEST(UnfinishedApply, AttachKeepsTheProfileOfTheAppliedFilesAndTheWriteSelectsIt) {
    // Both variants must end alike: while an apply is pending, the files decide the profile and
    // the keyboard's answer does not.
    for (bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "the keyboard answers" : "the keyboard does not answer");
        CoreFixture f;
        f.settings.stored.CurrentProfile = 1;
        f.link.keyboardProfile = 2;
        f.link.failedSteps = 1000;
        f.link.stepsFailingAgain = kGone;
        f.core.HandleMessage(kWmApplyAllSetting, kApplyNormal, 0);
        f.link.keyboardThere = false;
        f.core.OnDeviceRemoval("/dev/hidraw3");
        EXPECT_EQ(f.settings.stored.CurrentProfile, 1);

        f.log.clear();
        f.link.keyboardThere = true;
        f.link.answers = answers;
        f.link.failedSteps = 0;
        f.link.stepsFailingAgain = 0;
        f.core.OnDeviceArrival("/dev/hidraw3");
        EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "Save profile=2 plugin=1"), 0);
        EXPECT_EQ(f.settings.stored.CurrentProfile, 1);
        // The first 1 belongs to the apply that was lost, the second to the write at the attach.
        EXPECT_EQ(f.link.appliedProfiles, (std::vector<int>{1, 1}));
        EXPECT_FALSE(f.settings.applyNote.has_value());
    }
}

// A keyboard that leaves "which profile" unanswered tells nothing: the files keep their profile,
// and a keyboard that is there is made to hold it.
struct UnansweredCase {
    const char* name;
    bool present;
    bool answers;
    int keyboardProfile;  // what it answers
    int filesProfile;     // CurrentProfile in the files and the record before
    int stored;           // CurrentProfile saved afterwards
    int selected;         // the profile selected on the keyboard, -1 none
    // A missing answer is asked for once more; an answer that names no profile, such as 9, is not.
    int questions;
};

// Without a usable answer the files' profile is kept and selected on the keyboard; if the files
// name none either (-1), profile 0 takes its place. A usable answer, such as 3 against 2 in the
// files, is stored and nothing is selected.
TEST(ProfileQuestion, AnUnknownAnswerIsNeverStoredAsAProfile) {
    const UnansweredCase cases[] = {
        {"answered", true, true, 3, 2, 3, -1, 1},
        {"unanswered", true, false, 0, 2, 2, 2, 2},
        {"unanswered, the files name no profile", true, false, 0, -1, 0, 0, 2},
        {"answer names no profile", true, true, 9, 2, 2, 2, 1},
    };
    for (const UnansweredCase& c : cases) {
        SCOPED_TRACE(c.name);
        CoreFixture f;
        f.core.Settings().CurrentProfile = c.filesProfile;
        f.link.answers = c.answers;
        f.link.keyboardProfile = c.keyboardProfile;
        f.core.OnDeviceArrival("/dev/hidraw3");
        EXPECT_EQ(f.settings.stored.CurrentProfile, c.stored);
        EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "ReadCurProfile"), c.questions);
        const auto select = std::find_if(f.log.begin(), f.log.end(), [](const std::string& entry) {
            return entry.rfind("SelectProfile", 0) == 0;
        });
        // "SelectProfile " is 14 characters long, so what follows is the number.
        EXPECT_EQ(select == f.log.end() ? -1 : std::stoi(select->substr(14)), c.selected);
        const auto save =
            std::find(f.log.begin(), f.log.end(), "Save profile=" + std::to_string(c.stored) + " plugin=1");
        EXPECT_NE(save, f.log.end());
        if (select != f.log.end()) {
            EXPECT_LT(select, save) << "the keyboard holds the profile before it is written down";
        }
    }
}

TEST(DeviceEvents, ArrivalWithoutKeyboardDetachesAndClosesTheConfigurator) {
    CoreFixture f;
    f.link.present = true;
    f.link.keyboardThere = false;
    DebugLines debug;
    f.core.OnDeviceArrival("x");
    // The first search already fails, so no handle is opened and no profile is asked for; what
    // follows is the detach alone.
    EXPECT_THAT(f.log,
                ElementsAre("EnumHidVender", "TrayHide", "Post Kestrava 18 1 0", "Save profile=0 plugin=0"));
    EXPECT_EQ(debug.lines.at(2), "DBT_DEVICEARRIVAL !EnumHidMouse()\n");
    EXPECT_EQ(debug.lines.at(3), "Hide icon and write device NULL\n");
    EXPECT_FALSE(f.link.present);
}

TEST(DeviceEvents, RemovalOfAnotherDeviceReattachesWithoutResumingTheReader) {
    CoreFixture f;
    f.link.keyboardProfile = 1;
    // The keyboard is still found, so this removal ends in an attach with the steps of an arrival,
    // except ResumeReader.
    f.core.OnDeviceRemoval("/dev/hidraw7");
    EXPECT_THAT(f.log, ElementsAre("EnumHidVender", "EnumHidHandle", "TrayShow", "ReadCurProfile",
                                   "Save profile=1 plugin=1", "LinkStart"));
}

TEST(DeviceEvents, RemovalOfTheKeyboardDetachesOncePerNotification) {
    CoreFixture f;
    f.link.keyboardThere = false;
    f.core.OnDeviceRemoval("/dev/hidraw1");
    // A removal that finds no keyboard runs the whole detach again, even when the core is already
    // detached.
    f.core.OnDeviceRemoval("/dev/hidraw2");
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "Post Kestrava 18 1 0"), 2);
    EXPECT_EQ(f.settings.stored.KeyboardPlugIn, 0);
    EXPECT_FALSE(f.tray.shown);
}

TEST(DeviceEvents, ConsoleConnectAndResumeRunFullDiscovery) {
    CoreFixture f;
    f.core.OnConsoleConnect();
    f.core.OnResume();
    f.core.OnResume();  // both resume codes of one wake-up
    // These events go through DiscoverKeyboard instead of the two Enum calls. Repeated resumes are
    // not merged, so three events give three searches.
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "DiscoverKeyboard"), 3);
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "LinkStart"), 3);
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "EnumHidVender"), 0);
    f.log.clear();
    f.link.keyboardThere = false;
    f.core.OnResume();
    EXPECT_THAT(f.log, ElementsAre("DiscoverKeyboard", "TrayHide", "Post Kestrava 18 1 0",
                                   "Save profile=0 plugin=0"));
}

TEST(DeviceEvents, ConsoleDisconnectOnlyWritesItsLine) {
    CoreFixture f;
    f.link.present = true;
    DebugLines debug;
    // Link and files stay untouched, yet the event has an effect: the next apply sends everything,
    // as apply_changes_test.cpp expects.
    f.core.OnConsoleDisconnect();
    EXPECT_THAT(f.log, IsEmpty());
    EXPECT_THAT(debug.lines, ElementsAre("OnWtsSessionChange WTS_CONSOLE_DISCONNECT\n"));
    EXPECT_TRUE(f.link.present);
}

TEST(KeyboardProfileSwitch, StoresSavesThenTellsTheConfigurator) {
    CoreFixture f;
    f.core.OnKeyboardProfileSwitch(2);
    // Saving comes before posting, so the files already hold the new profile when the configurator
    // hears of it. The finished notice shares the number 1224 but ends in 1, so the 20 tells the
    // two apart.
    EXPECT_THAT(f.log, ElementsAre("Save profile=2 plugin=0", "Post Kestrava 1224 2 20"));
    EXPECT_EQ(f.core.Settings().CurrentProfile, 2);
}

TEST(KeyboardProfileSwitch, WithoutConfiguratorStillFollowsTheKeyboard) {
    CoreFixture f;
    f.peers.configuratorOpen = false;
    f.core.OnKeyboardProfileSwitch(3);
    EXPECT_THAT(f.log, ElementsAre("Save profile=3 plugin=0"));
}

TEST(KeyboardProfileSwitch, ProfileOutsideTheFourIsIgnored) {
    CoreFixture f;
    f.core.Settings().CurrentProfile = 1;
    // Valid profiles are 0 to 3. Any other value must leave no trace: nothing is saved, posted or
    // kept in the settings.
    for (int profile : {4, -1, 255}) f.core.OnKeyboardProfileSwitch(profile);
    EXPECT_THAT(f.log, IsEmpty());
    EXPECT_EQ(f.core.Settings().CurrentProfile, 1);
}

}  // namespace
}  // namespace kestrava::ostrum::testing
