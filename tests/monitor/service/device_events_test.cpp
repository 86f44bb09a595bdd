#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakePorts.h"
#include "platform/base/DebugOut.h"

namespace kestrava::ostrum::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Captures the debug channel for the life of a test.
struct DebugLines {
    Log lines;
    DebugLines() { SetDebugSink([this](std::string_view line) { lines.emplace_back(line); }); }
    ~DebugLines() { SetDebugSink({}); }
};

TEST(DeviceEvents, ArrivalWithKeyboardAttachesAndResumesTheReader) {
    CoreFixture f;
    f.link.keyboardProfile = 3;
    DebugLines debug;
    f.core.OnDeviceArrival("/dev/hidraw3");
    EXPECT_THAT(f.log, ElementsAre("EnumHidVender", "EnumHidHandle", "ResumeReader", "TrayShow", "ReadCurProfile",
                                   "Save profile=3 plugin=1", "LinkStart"));
    EXPECT_THAT(debug.lines, ElementsAre("DBT_DEVICEARRIVAL/dev/hidraw3\n",
                                         "DBT_DEVICEARRIVAL-1 != strDevPathName.Find(strDevPidVid,0)\n",
                                         "DBT_DEVICEARRIVAL EnumHidMouse()\n"));
    EXPECT_TRUE(f.link.present);
}

TEST(DeviceEvents, ArrivalWithoutKeyboardDetachesAndClosesTheConfigurator) {
    CoreFixture f;
    f.link.present = true;
    f.link.keyboardThere = false;
    DebugLines debug;
    f.core.OnDeviceArrival("x");
    EXPECT_THAT(f.log, ElementsAre("EnumHidVender", "TrayHide", "Post Kestrava 18 0 0", "Save profile=0 plugin=0"));
    EXPECT_EQ(debug.lines.at(2), "DBT_DEVICEARRIVAL !EnumHidMouse()\n");
    EXPECT_EQ(debug.lines.at(3), "Hide icon and write device NULL\n");
    EXPECT_FALSE(f.link.present);
}

TEST(DeviceEvents, RemovalOfAnotherDeviceReattachesWithoutResumingTheReader) {
    CoreFixture f;
    f.link.keyboardProfile = 1;
    f.core.OnDeviceRemoval("/dev/hidraw7");
    EXPECT_THAT(f.log, ElementsAre("EnumHidVender", "EnumHidHandle", "TrayShow", "ReadCurProfile",
                                   "Save profile=1 plugin=1", "LinkStart"));
}

TEST(DeviceEvents, RemovalOfTheKeyboardDetachesOncePerNotification) {
    CoreFixture f;
    f.link.keyboardThere = false;
    f.core.OnDeviceRemoval("/dev/hidraw1");
    f.core.OnDeviceRemoval("/dev/hidraw2");
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "Post Kestrava 18 0 0"), 2);
    EXPECT_EQ(f.settings.stored.KeyboardPlugIn, 0);
    EXPECT_FALSE(f.tray.shown);
}

TEST(DeviceEvents, ConsoleConnectAndResumeRunFullDiscovery) {
    CoreFixture f;
    f.core.OnConsoleConnect();
    f.core.OnResume();
    f.core.OnResume();  // both resume codes of one wake-up
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "DiscoverKeyboard"), 3);
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "LinkStart"), 3);
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "EnumHidVender"), 0);
    f.log.clear();
    f.link.keyboardThere = false;
    f.core.OnResume();
    EXPECT_THAT(f.log, ElementsAre("DiscoverKeyboard", "TrayHide", "Post Kestrava 18 0 0", "Save profile=0 plugin=0"));
}

TEST(DeviceEvents, ConsoleDisconnectOnlyWritesItsLine) {
    CoreFixture f;
    f.link.present = true;
    DebugLines debug;
    f.core.OnConsoleDisconnect();
    EXPECT_THAT(f.log, IsEmpty());
    EXPECT_THAT(debug.lines, ElementsAre("OnWtsSessionChange WTS_CONSOLE_DISCONNECT\n"));
    EXPECT_TRUE(f.link.present);
}

TEST(KeyboardProfileSwitch, StoresSavesThenTellsTheConfigurator) {
    CoreFixture f;
    f.core.OnKeyboardProfileSwitch(2);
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
    for (int profile : {4, -1, 255}) f.core.OnKeyboardProfileSwitch(profile);
    EXPECT_THAT(f.log, IsEmpty());
    EXPECT_EQ(f.core.Settings().CurrentProfile, 1);
}

}  // namespace
}  // namespace kestrava::ostrum::testing
