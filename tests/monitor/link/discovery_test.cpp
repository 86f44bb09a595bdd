/*
 * Runs the discovery walks against a fake HID backend that lists made-up collections.
 * EnumHidVender looks for the keyboard's input collection and opens it for reading. EnumHidHandle
 * then looks for the feature collection and opens it for reading and writing, and this step raises
 * devicePresent. DiscoverKeyboard does both jobs in a single walk, so for it the order of the
 * collections matters. The walks leave their results in the shared HidLink, and the tests check
 * them there, in the backend's record of opens and in the captured debug lines.
 */
#include <gtest/gtest.h>

#include "monitor/link/Discovery.h"
#include "tests/monitor/link/FakeHid.h"

namespace kestrava {
namespace {

using test::DebugCapture;
using test::FakeHidBackend;
using test::KestravaFeature;
using test::KestravaInput;

// A keyboard with foreign ids (046D/C31C), which the walks must query and then pass over. The path
// is a parameter because some tests attach a probe error to it.
HidCollectionInfo SystemKeyboard(std::string path = "/dev/hidraw0") {
    return {std::move(path), 0x046D, 0xC31C, 0x6400, 0x0001, 0x0006, 0, 9, 2};
}

class DiscoveryTest : public ::testing::Test {
  protected:
    // Declaration order matters: the backend takes the clock's address and the link refers to
    // both, so the clock is built first and destroyed last.
    FakeClock clock;
    FakeHidBackend backend{&clock};
    HidLink link{backend, clock};
};

TEST_F(DiscoveryTest, NoInterfaceAtAll) {
    DebugCapture debug;
    EXPECT_EQ(EnumHidVender(link), 0);
    EXPECT_EQ(EnumHidHandle(link), 0);
    EXPECT_EQ(DiscoverKeyboard(link), 0);
    // Three calls, three lines: an empty list makes each walk log its end exactly once.
    EXPECT_EQ(debug.Lines(), std::vector<std::string>(3, "SetupDiEnumDeviceInterfaces failed.\n"));
    EXPECT_EQ(link.devicePresent, 0);
}

TEST_F(DiscoveryTest, EnumerationFailureGivesZero) {
    backend.enumerateFails = true;
    // Both collections are usable, so a result of 0 can only come from the failed enumeration.
    backend.collections = {KestravaInput(), KestravaFeature()};
    EXPECT_EQ(EnumHidVender(link), 0);
    EXPECT_EQ(DiscoverKeyboard(link), 0);
}

TEST_F(DiscoveryTest, VenderThenHandleAttachTheKeyboard) {
    // The feature collection is listed before the input one. The two separate walks still find
    // both, because each starts again from the beginning of the list.
    backend.collections = {SystemKeyboard(), KestravaFeature(), KestravaInput()};
    EXPECT_EQ(EnumHidVender(link), 1);
    EXPECT_TRUE(link.readEvent.IsSet());
    EXPECT_EQ(link.inputReportLength, 9);
    EXPECT_NE(link.InputDevice(), nullptr);
    EXPECT_EQ(link.featureDevice, nullptr);
    // An open input handle alone does not count as a keyboard; only the feature handle raises the
    // flag.
    EXPECT_EQ(link.devicePresent, 0);

    // Cleared so that the next check proves EnumHidHandle sets the event itself and does not just
    // inherit it from EnumHidVender.
    link.readEvent.Reset();
    EXPECT_EQ(EnumHidHandle(link), 1);
    EXPECT_TRUE(link.readEvent.IsSet()) << "a reader that woke before the flag was set looks again";
    EXPECT_NE(link.featureDevice, nullptr);
    EXPECT_EQ(link.featureReportLength, 9);
    EXPECT_EQ(link.devicePresent, 1);
    EXPECT_EQ(link.devicePath, "/dev/hidraw2");
    using Open = std::pair<std::string, HidAccess>;
    // Compares the whole list, order included, so it also shows that the foreign keyboard was
    // never opened.
    EXPECT_EQ(backend.opens,
              (std::vector<Open>{{"/dev/hidraw1", HidAccess::Read}, {"/dev/hidraw2", HidAccess::ReadWrite}}));
}

TEST_F(DiscoveryTest, AccessDeniedInterfacesAreSkipped) {
    backend.collections = {SystemKeyboard("/dev/hidraw0"), KestravaInput(), KestravaFeature()};
    // The error hits the query, before any open. Denied access is skipped over, so the two
    // collections behind it are still found.
    backend.probeErrors["/dev/hidraw0"] = HidError::AccessDenied;
    EXPECT_EQ(EnumHidVender(link), 1);
    EXPECT_EQ(EnumHidHandle(link), 1);
    EXPECT_EQ(DiscoverKeyboard(link), 1);
}

TEST_F(DiscoveryTest, OtherQueryErrorsEndTheWalk) {
    backend.collections = {SystemKeyboard("/dev/hidraw0"), KestravaInput(), KestravaFeature()};
    // Same layout as the access-denied case, but this error stops each walk at the first entry.
    // The empty list of opens shows that the later collections were never reached.
    backend.probeErrors["/dev/hidraw0"] = HidError::Failed;
    EXPECT_EQ(EnumHidVender(link), 0);
    EXPECT_EQ(EnumHidHandle(link), 0);
    EXPECT_EQ(DiscoverKeyboard(link), 0);
    EXPECT_TRUE(backend.opens.empty());
}

TEST_F(DiscoveryTest, FeatureCollectionMissingOrWrongLength) {
    HidCollectionInfo wrongLength = KestravaFeature();
    // One byte short of the 9 that a matching feature collection reports.
    wrongLength.featureReportLength = 8;
    for (const auto& collections :
         {std::vector{KestravaInput()}, std::vector{KestravaInput(), wrongLength}}) {
        backend.collections = collections;
        EXPECT_EQ(EnumHidVender(link), 1);
        EXPECT_EQ(EnumHidHandle(link), 0);
        EXPECT_EQ(link.devicePresent, 0);
    }
}

// Each decoy differs from a good input collection in a single field (usage page, product id or
// input length), so each check is proved on its own.
TEST_F(DiscoveryTest, WrongUsagePageOrIdsAreSkipped) {
    HidCollectionInfo otherPage = KestravaInput("/dev/hidraw5");
    otherPage.usagePage = 0x000C;
    HidCollectionInfo otherProduct = KestravaInput("/dev/hidraw6");
    otherProduct.productId = 0x5E14;
    HidCollectionInfo noInput = KestravaInput("/dev/hidraw7");
    noInput.inputReportLength = 0;
    backend.collections = {otherPage, otherProduct, noInput, KestravaInput()};
    EXPECT_EQ(EnumHidVender(link), 1);
    // An assertion rather than an expectation, because the next line indexes the list.
    ASSERT_EQ(backend.opens.size(), 1u);
    EXPECT_EQ(backend.opens[0].first, "/dev/hidraw1");
}

// With the feature collection first, the walk ends before it sees the input one. A result of 1
// therefore means the keyboard is present, not that an input handle exists.
TEST_F(DiscoveryTest, DiscoverStopsAtFeatureBeforeInput) {
    backend.collections = {KestravaFeature(), KestravaInput()};
    DebugCapture debug;
    EXPECT_EQ(DiscoverKeyboard(link), 1);
    EXPECT_EQ(link.InputDevice(), nullptr);
    EXPECT_EQ(link.devicePresent, 1);
    EXPECT_EQ(debug.Lines().back(), "CreateFile hHidHandle successful\n");
}

TEST_F(DiscoveryTest, DiscoverOpensBothWithItsDebugLines) {
    backend.collections = {KestravaInput(), KestravaFeature()};
    DebugCapture debug;
    EXPECT_EQ(DiscoverKeyboard(link), 1);
    EXPECT_NE(link.InputDevice(), nullptr);
    EXPECT_EQ(link.devicePresent, 1);
    // Exact text in exact order, eight entries. Feature lengths are padded to four hex digits
    // (0x0009), while input and output lengths are not (0x9, 0x41).
    EXPECT_EQ(debug.Lines(),
              (std::vector<std::string>{
                  "PID:5e13\n,VID:1d57\n,VersionNumber:0102\n",
                  "Find our hid device.Success\n",
                  "DevicePath:/dev/hidraw1,nUsage:0x0001, UsagePage:0xff00,FeatureReportByteLength:0x0000,"
                  "InputReportByteLength:0x9,OutputReportByteLength:0x0\n",
                  "CreateFile hHidHandleRead successful\n",
                  "PID:5e13\n,VID:1d57\n,VersionNumber:0102\n",
                  "Find our hid device.Success\n",
                  "DevicePath:/dev/hidraw2,nUsage:0x0001, UsagePage:0xff01,FeatureReportByteLength:0x0009,"
                  "InputReportByteLength:0x0,OutputReportByteLength:0x41\n",
                  "CreateFile hHidHandle successful\n",
              }));
}

TEST_F(DiscoveryTest, VenderAndHandleDebugLines) {
    backend.collections = {SystemKeyboard(), KestravaInput(), KestravaFeature()};
    DebugCapture debug;
    EnumHidVender(link);
    EnumHidHandle(link);
    // EnumHidVender stops once it has opened hidraw1, so hidraw2 is missing from its four lines.
    // EnumHidHandle starts over, describes hidraw1 too, and goes on to hidraw2.
    EXPECT_EQ(debug.Lines(),
              (std::vector<std::string>{
                  "EnumHidVender PID:c31c,VID:046d,VersionNumber:6400\n",
                  "EnumHidVender PID:5e13,VID:1d57,VersionNumber:0102\n",
                  "Find our hid device.Success\n",
                  "DevicePath:/dev/hidraw1,Usage:0x0001,UsagePage:0xff00,FeatureReportByteLength:0x0000,"
                  "InputReportByteLength:0x9,OutputReportByteLength:0x0\n",
                  "EnumHidHandle PID:c31c,VID:046d,VersionNumber:6400\n",
                  "EnumHidHandle PID:5e13,VID:1d57,VersionNumber:0102\n",
                  "Find our hid device.Success\n",
                  "EnumHidHandle DevicePath:/dev/hidraw1,Usage:0x0001,UsagePage:0xff00,"
                  "FeatureReportByteLength:0x0000,InputReportByteLength:0x9,OutputReportByteLength:0x0\n",
                  "EnumHidHandle PID:5e13,VID:1d57,VersionNumber:0102\n",
                  "Find our hid device.Success\n",
                  "EnumHidHandle DevicePath:/dev/hidraw2,Usage:0x0001,UsagePage:0xff01,"
                  "FeatureReportByteLength:0x0009,InputReportByteLength:0x0,OutputReportByteLength:0x41\n",
              }));
}

TEST_F(DiscoveryTest, InputOpenDenied) {
    // Vender moves on to another input collection; Discover gives up.
    backend.collections = {KestravaInput("/dev/hidraw1"), KestravaInput("/dev/hidraw3"), KestravaFeature()};
    // Errors are keyed by path and access mode, so only a read-only open of this path is refused.
    backend.openErrors[{"/dev/hidraw1", HidAccess::Read}] = HidError::AccessDenied;
    EXPECT_EQ(EnumHidVender(link), 1);
    EXPECT_EQ(backend.opens.back().first, "/dev/hidraw3");
    EXPECT_EQ(DiscoverKeyboard(link), 0);
}

// Unlike a denied open, NotFound stops the walk: hidraw3 would have matched but is not tried, and
// no reader is signalled.
TEST_F(DiscoveryTest, InputOpenFailureEndsEveryWalk) {
    backend.collections = {KestravaInput("/dev/hidraw1"), KestravaInput("/dev/hidraw3")};
    backend.openErrors[{"/dev/hidraw1", HidAccess::Read}] = HidError::NotFound;
    EXPECT_EQ(EnumHidVender(link), 0);
    EXPECT_FALSE(link.readEvent.IsSet());
}

TEST_F(DiscoveryTest, FeatureOpenFailureLeavesKeyboardAbsent) {
    backend.collections = {KestravaInput(), KestravaFeature()};
    backend.openErrors[{"/dev/hidraw2", HidAccess::ReadWrite}] = HidError::AccessDenied;
    // The input side succeeds first, which shows that a refused feature open alone is enough to
    // keep devicePresent at 0.
    EXPECT_EQ(EnumHidVender(link), 1);
    EXPECT_EQ(EnumHidHandle(link), 0);
    EXPECT_EQ(link.devicePresent, 0);
    EXPECT_EQ(link.featureDevice, nullptr);
}

TEST_F(DiscoveryTest, NewInputHandleCancelsReadOnTheOldOne) {
    backend.collections = {KestravaInput(), KestravaFeature()};
    ASSERT_EQ(EnumHidVender(link), 1);
    // This extra reference keeps the first device alive after the link replaces it, so it can
    // still be read at the end of the test.
    std::shared_ptr<HidDevice> old = link.InputDevice();
    link.readEvent.Reset();
    ASSERT_EQ(EnumHidVender(link), 1);
    EXPECT_NE(link.InputDevice(), old);
    EXPECT_TRUE(link.readEvent.IsSet());
    std::vector<uint8_t> buffer(9);
    EXPECT_EQ(old->Read(buffer, -1), 0) << "a reader on the old handle is woken";
}

}  // namespace
}  // namespace kestrava
