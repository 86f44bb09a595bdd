// The keyboard's control commands and the state it prints.

#include "sim/SimKeyboard.h"
#include "platform/hid/VirtualHidWire.h"
#include "sim/CommandLine.h"
#include "sim/Firmware.h"
#include "tests/sim/CommandReport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kestrava::sim {
namespace {

class SimKeyboardTest : public ::testing::Test {
  protected:
    // Runs a control command as the socket would pass it on, checks whether it was accepted, and
    // returns the reply for further checks.
    std::string Run(const std::string& command, bool expectAccepted = true) {
        // Starts as the opposite of what is expected, so a Control that forgot to set it would
        // fail the check below.
        bool accepted = !expectAccepted;
        std::string reply = keyboard_.Control(command, &accepted);
        EXPECT_EQ(accepted, expectAccepted) << command << ": " << reply;
        return reply;
    }
    SimKeyboard keyboard_;
};

// The wire constants serve as indexes into the list, so the order of the collections is part of
// what is tested here.
TEST_F(SimKeyboardTest, OffersTheTwoVendorCollections) {
    auto c = keyboard_.Collections();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[wire::kInputCollection].usagePage, 0xFF00);
    EXPECT_NE(c[wire::kInputCollection].inputReportLength, 0);
    EXPECT_EQ(c[wire::kFeatureCollection].usagePage, 0xFF01);
    EXPECT_EQ(c[wire::kFeatureCollection].featureReportLength, 9);
    EXPECT_EQ(c[wire::kFeatureCollection].outputReportLength, 65);
}

// Both reports are well formed for the feature collection, so the collection is the only reason to
// refuse them. They still count as protocol errors, and LinkStart has no effect.
TEST_F(SimKeyboardTest, ReportsOnTheWrongCollectionAreRefused) {
    EXPECT_FALSE(keyboard_.SetFeature(wire::kInputCollection, Command({0x02, 0xFF, 0x10, 0x01})));
    std::vector<uint8_t> data(65, 0);
    EXPECT_FALSE(keyboard_.Write(wire::kInputCollection, data));
    EXPECT_EQ(keyboard_.GetFirmware().State().protocolErrors, 2);
    EXPECT_EQ(keyboard_.GetFirmware().State().linkStarts, 0);
}

TEST_F(SimKeyboardTest, ProfileKeyAndInputReportsBecomeEvents) {
    Run("press-profile 1");
    Run("send-input 0405");
    // No bytes at all is a valid input report here and becomes an event with an empty report.
    Run("send-input");
    auto events = keyboard_.TakeEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].report, (std::vector<uint8_t>{4, 5, 3, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(events[1].report, (std::vector<uint8_t>{4, 5}));
    EXPECT_TRUE(events[2].report.empty());
    // Taking the events empties the queue, so a second call finds nothing.
    EXPECT_TRUE(keyboard_.TakeEvents().empty());
    // The number only has to fit into a byte: 7 is accepted although the profiles end at 3, while
    // 256 below is refused.
    Run("press-profile 7");  // a wrong report on purpose: the keyboard's own profile stays
    EXPECT_EQ(keyboard_.GetFirmware().State().activeProfile, 1);
    // Covers a missing number, one below 0, one above a byte, text, an odd count of hex digits,
    // digits that are not hex, an unknown command and an empty one.
    for (const char* bad : {"press-profile", "press-profile -1", "press-profile 256", "press-profile x",
                            "send-input 0", "send-input zz", "bogus", ""})
        Run(bad, false);
}

// While unplugged the keyboard refuses reports and key presses, but it still takes control
// commands, or it could not be plugged in again.
TEST_F(SimKeyboardTest, UnplugAndPlugChangeTheAttachment) {
    Run("unplug");
    EXPECT_FALSE(keyboard_.Plugged());
    EXPECT_FALSE(keyboard_.SetFeature(wire::kFeatureCollection, Command({0x01, 1})));
    Run("press-profile 1", false);
    Run("plug");
    EXPECT_TRUE(keyboard_.Plugged());
    EXPECT_EQ(keyboard_.Generation(), 2u);
    // One event for the unplug and one for the plug; the refused key press in between added none.
    EXPECT_EQ(keyboard_.TakeEvents().size(), 2u);
    EXPECT_TRUE(keyboard_.SetFeature(wire::kFeatureCollection, Command({0x01, 1})));
}

// The report that reaches the count still succeeds, and the unplug follows right after it. The
// host therefore sees the failure only on its next call.
TEST_F(SimKeyboardTest, UnplugFaultUnplugsAfterTheCountedReport) {
    Run("fault --unplug-after 2");
    EXPECT_TRUE(keyboard_.SetFeature(wire::kFeatureCollection, Command({0x02, 0xFF, 0x10, 0x01})));
    EXPECT_TRUE(keyboard_.Plugged());
    EXPECT_TRUE(keyboard_.SetFeature(wire::kFeatureCollection, Command({0x01, 1})));
    EXPECT_FALSE(keyboard_.Plugged());
    // The option needs a count after it; without one the whole command is refused.
    Run("fault --drop", false);
    Run("fault --sideways", false);
}

// The time comes first on each line and is not predictable, so the checks look for the text after
// it, starting with the blank.
TEST_F(SimKeyboardTest, ReportLogHasOneLinePerReport) {
    std::ostringstream log;
    keyboard_.SetReportLog(&log);
    keyboard_.SetFeature(wire::kFeatureCollection, Command({0x01, 1}));
    std::vector<uint8_t> data(65, 0);
    keyboard_.Write(wire::kFeatureCollection, data);
    Run("press-profile 2");
    std::string text = log.str();
    EXPECT_NE(text.find(" feature " + HexBytes(Command({0x01, 1})) + " ok\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" output 00"), std::string::npos) << text;
    EXPECT_NE(text.find("refused: data report without a header\n"), std::string::npos) << text;
    // The nine bytes of the switch report print as 18 hex digits: 04 05 03, profile 02, then five
    // zero bytes.
    EXPECT_NE(text.find(" input 040503020000000000 ok\n"), std::string::npos) << text;
}

// Faults belong to the test setup and not to the keyboard's state, so a script can set them first
// and then reset without losing them.
TEST_F(SimKeyboardTest, ResetForgetsStateButKeepsFaults) {
    Run("fault --no-answer");
    keyboard_.SetFeature(wire::kFeatureCollection, Command({0x02, 0xFF, 0x10, 0x01}));
    Run("reset");
    EXPECT_EQ(keyboard_.GetFirmware().State().linkStarts, 0);
    EXPECT_TRUE(keyboard_.GetFirmware().Reports().empty());
    EXPECT_TRUE(keyboard_.GetFirmware().GetFaults().noAnswer);
}

TEST_F(SimKeyboardTest, StateJsonCarriesWhatScriptsReadAndTheBytesReceived) {
    keyboard_.SetFeature(wire::kFeatureCollection, Command({0x02, 0xFF, 0x10, 0x01}));
    keyboard_.SetFeature(wire::kFeatureCollection, Command({0x11, 0, 2, 1}));
    keyboard_.SetFeature(wire::kFeatureCollection, Command({0x07, 3, 0, 2, 0, 1}));
    // Slot 8 is profile 1, macro key 2, since 8 / 6 is 1 with remainder 2. The header announces
    // two data reports, both written below.
    keyboard_.SetFeature(wire::kFeatureCollection, Command({0x10, 0, 8, 0x02}));
    std::vector<uint8_t> data(65, 0);
    // Byte 0 is the report ID, so the stream itself starts at data[1] with 00 02 01 04. It prints
    // as repeat 2 with one press of code 4, which is the A key; the zeros after it add no further
    // event.
    data[1] = 0x00;
    data[2] = 0x02;
    data[3] = 0x01;
    data[4] = 0x04;
    keyboard_.Write(wire::kFeatureCollection, data);
    // The second report is all zeros; without it the transfer would stay open and the stream would
    // not be stored.
    data.assign(65, 0);
    keyboard_.Write(wire::kFeatureCollection, data);
    std::string json = Run("state --json");
    // The fragments are compared as plain text, so a blank after a colon or a changed order inside
    // an object would fail here, just as it could break a script that searches the text.
    for (const char* key : {"\"active_profile\":0", "\"firmware_version\":\"1.07\"", "\"link_starts\":1",
                            "\"protocol_errors\":0", "\"report_rate\":2", "\"response_time\":1",
                            "\"lighting\":{\"level\":2,\"effect\":1}", "\"macro_streams\":[", "\"remaps\":[",
                            "\"key_matrix\":\"", "\"defined_keys\":\"", "\"reports\":[{\"t_ms\":",
                            "\"events\":[{\"action\":\"press\",\"code\":4,\"key\":\"A\",\"delay_ms\":0}]"})
        EXPECT_NE(json.find(key), std::string::npos) << key;
    // A stream is two reports of 64 bytes, 128 bytes or 256 hex digits: the 12 digits written out
    // and 244 zeros.
    EXPECT_NE(json.find("\"" + std::string("000201040000") + std::string(244, '0') + "\""), std::string::npos)
        << "profile 1's macro stream 2 as hex";
    // No key matrix was sent, so its 640 bytes print as 1280 zero digits instead of being left
    // out.
    EXPECT_NE(json.find("\"key_matrix\":\"" + std::string(1280, '0') + "\""), std::string::npos);
    EXPECT_EQ(Run("state --json --no-reports").find("\"reports\""), std::string::npos);

    std::string text = Run("state");
    EXPECT_NE(text.find("LinkStart received 1 times"), std::string::npos);
    // The text form names the stream by its slot number, 8, and not by profile and key.
    EXPECT_NE(text.find("macro stream 8: repeat 2: press A"), std::string::npos) << text;
}

// The exit codes tell scripts what went wrong: 0 for success, 2 for a command line that makes no
// sense, 3 when no keyboard answers on the socket.
TEST(SimCommandLine, RejectsBadCommandLinesAndExplainsItself) {
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine({"--help"}, out, err), 0);
    EXPECT_NE(out.str().find("press-profile N"), std::string::npos);
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {}, {"bogus"}, {"state", "--yaml"}, {"press-profile"}, {"plug", "now"}, {"state", "--socket"}}) {
        std::ostringstream o, e;
        EXPECT_EQ(RunCommandLine(args, o, e), 2) << (args.empty() ? "" : args[0]);
    }
    std::ostringstream o, e;
    EXPECT_EQ(RunCommandLine({"state", "--socket", "/nonexistent/sim.socket"}, o, e), 3);
    // The same socket path gives 2 here and not 3, because the bad count is found before the
    // socket is touched.
    EXPECT_EQ(RunCommandLine({"serve", "--drop", "x", "--socket", "/nonexistent/sim.socket"}, o, e), 2);
}

}  // namespace
}  // namespace kestrava::sim
