/*
 * Sends messages to the monitor's core and checks what it does with them. The fakes behind the
 * core write their calls to one shared log, so comparing the log checks which calls were made and
 * in which order. A table covers numbered messages with good and bad parameters, and single tests
 * cover an apply with and without an open configurator and the two ways of shutting down.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakePorts.h"

namespace kestrava::ostrum::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct MessageCase {
    uint32_t message;
    int64_t wParam;
    int64_t lParam;
    Log expected;
    int expectedProfile;  // CurrentProfile afterwards; it starts at 1
};

class MonitorMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MonitorMessages, HandlesOnlyWhatItKnowsAndSavesNothing) {
    const MessageCase& c = GetParam();
    CoreFixture f;
    // The core's settings and the stored ones must both start at 1, since an apply loads the
    // stored ones and would otherwise change the profile by itself.
    f.core.Settings().CurrentProfile = 1;
    f.settings.stored.CurrentProfile = 1;  // what an apply reloads
    f.core.HandleMessage(c.message, c.wParam, c.lParam);
    EXPECT_EQ(f.log, c.expected);
    EXPECT_EQ(f.core.Settings().CurrentProfile, c.expectedProfile);
    EXPECT_EQ(f.settings.saves, 0);
}

// The apply is noted (no configurator noted it here) before anything else happens.
const Log kApplied{"MarkApplyPending", "Load", "ReadCurProfile", "ApplySettingsToKeyboard", "Post Kestrava 1224 0 1"};

// The numbers are written out so that a changed constant fails here. With 1224, wParam 0 or 1
// applies and 2 selects the profile in lParam, of which only 0 to 3 count. The row with 1 << 32
// would select profile 0 if lParam were cut to 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Table, MonitorMessages,
    ::testing::Values(MessageCase{1224, 0, 0, kApplied, 1}, MessageCase{1224, 1, 0, kApplied, 1},
                      MessageCase{1224, 0, 77, kApplied, 1},  // lParam of an apply is not looked at
                      MessageCase{1224, 2, 0, {"SelectProfile 0"}, 0},
                      MessageCase{1224, 2, 2, {"SelectProfile 2"}, 2},
                      MessageCase{1224, 2, 3, {"SelectProfile 3"}, 3}, MessageCase{1224, 2, 4, {}, 1},
                      MessageCase{1224, 2, -1, {}, 1},
                      MessageCase{1224, 2, int64_t{1} << 32, {}, 1},  // low byte 0, still no profile
                      MessageCase{1224, 3, 0, {}, 1}, MessageCase{1224, -1, 0, {}, 1},
                      MessageCase{1224, 20, 2, {}, 1}, MessageCase{1225, 0, 0, {}, 1},
                      MessageCase{10023, 0, 0, {"RemovePin Kestrava.lnk"}, 1},
                      MessageCase{10023, 5, -5, {"RemovePin Kestrava.lnk"}, 1}));

TEST(MonitorApply, WithoutConfiguratorStillAppliesAndPostsNothing) {
    CoreFixture f;
    f.peers.configuratorOpen = false;
    f.core.HandleMessage(kWmApplyAllSetting, kApplyNormal, 0);
    EXPECT_THAT(f.log, ElementsAre("MarkApplyPending", "Load", "ReadCurProfile", "ApplySettingsToKeyboard"));
}

TEST(MonitorApply, ARequestTheConfiguratorNotedIsEndedOnceItReachedTheKeyboard) {
    CoreFixture f;
    // With a note already present the log has no MarkApplyPending, and the same note must be gone
    // at the end.
    f.settings.applyNote = 7;  // noted by the configurator before it asked
    f.core.HandleMessage(kWmApplyAllSetting, kApplyNormal, 0);
    EXPECT_THAT(f.log, ElementsAre("Load", "ReadCurProfile", "ApplySettingsToKeyboard", "Post Kestrava 1224 0 1"));
    EXPECT_FALSE(f.settings.applyNote.has_value());
}

TEST(MonitorExit, TrayExitAndDestroyHideTheIconAndCloseTheConfigurator) {
    CoreFixture f;
    f.core.ExitFromTray();
    EXPECT_THAT(f.log, ElementsAre("TrayHide", "Post Kestrava 18 0 0"));
    f.log.clear();
    // With the configurator closed, the same shutdown has nobody to post to, so hiding the icon is
    // all that remains.
    f.peers.configuratorOpen = false;
    f.core.OnDestroy();
    EXPECT_THAT(f.log, ElementsAre("TrayHide"));
}

}  // namespace
}  // namespace kestrava::ostrum::testing
