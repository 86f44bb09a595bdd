// The emulated firmware, called directly: report checks, commands, answers, transfers, faults.

#include "sim/Firmware.h"
#include "tests/support/ChecksumExamples.h"
#include "tests/sim/CommandReport.h"

#include <gtest/gtest.h>

namespace kestrava::sim {
namespace {

// Byte 0 is the report ID and stays 0; the other 64 bytes carry the fill, so a stored byte shows
// which data report it came from.
std::vector<uint8_t> Data(uint8_t fill) {
    std::vector<uint8_t> report(65, fill);
    report[0] = 0;
    return report;
}

// The mask is an argument of its own, so the examples cover masks besides the one the firmware
// uses for its reports. The name in the failure message tells which example broke.
TEST(FirmwareChecksum, ChecksumOfTheExamplesUnderEachMask) {
    for (const auto& example : test::kChecksumExamples)
        EXPECT_EQ(Checksum(example.record, example.mask), example.checksum) << example.name;
}

// The firmware takes its time from a callback that returns now_, so a test moves time by assigning
// to now_ and nothing here depends on the real clock.
class FirmwareTest : public ::testing::Test {
  protected:
    // Declared before firmware_ because members are initialised in this order: the callback reads
    // now_, which must have a value before the firmware can ask for the time.
    double now_ = 0;
    Firmware firmware_{[this] { return now_; }};
    const KeyboardState& State() { return firmware_.State(); }

    // Sends a header and then data reports whose fills count up from firstFill: three reports from
    // 0x20 carry 0x20, 0x21 and 0x22. The count is independent of what the header announces, so a
    // smaller one leaves the transfer open on purpose. A failed ASSERT here leaves only this
    // helper; the calling test goes on.
    void SendTransfer(std::vector<uint8_t> header, int dataReports, uint8_t firstFill = 1) {
        ASSERT_TRUE(firmware_.SetFeature(Command(std::move(header))));
        for (int i = 0; i < dataReports; ++i)
            ASSERT_TRUE(firmware_.WriteOutput(Data(uint8_t(firstFill + i))));
    }
};

// The example reports of the protocol description are accepted as they stand.
TEST_F(FirmwareTest, ExampleReportsAreAccepted) {
    // The two questions, 0x80 and 0x81, are sent without fetching their answers. The command after
    // them drops the pending answer, and that alone is no protocol error, so the count below stays
    // 0.
    const std::vector<uint8_t> records[] = {
        {0x01, 0x02}, {0x02, 0xFF, 0x10, 0x01}, {0x80}, {0x81}, {0x11, 0x00, 0x02, 0x01},
    };
    for (const auto& record : records) {
        const auto report = Command(record);
        EXPECT_TRUE(firmware_.SetFeature(report)) << HexBytes(report);
    }
    EXPECT_EQ(State().protocolErrors, 0);
    EXPECT_EQ(State().activeProfile, 2);
    EXPECT_EQ(State().linkStarts, 1);
    EXPECT_EQ(State().reportRate, 2);
    EXPECT_EQ(State().responseTime, 1);
}

// Repeats LinkStart to show that it is counted and not just noted, and checks that a lighting
// command touches only the profile it names.
TEST_F(FirmwareTest, CommandsBuildTheState) {
    EXPECT_TRUE(firmware_.SetFeature(Command({0x02, 0xFF, 0x10, 0x01})));
    EXPECT_TRUE(firmware_.SetFeature(Command({0x02, 0xFF, 0x10, 0x01})));
    EXPECT_TRUE(firmware_.SetFeature(Command({0x01, 3})));
    // Byte 1 is the profile, byte 3 the level and byte 5 the effect: profile 2 gets level 4 and
    // effect 2.
    EXPECT_TRUE(firmware_.SetFeature(Command({0x07, 2, 0, 4, 0, 2})));
    EXPECT_TRUE(firmware_.SetFeature(Command({0x11, 0, 1, 2})));
    EXPECT_EQ(State().linkStarts, 2);
    EXPECT_EQ(State().activeProfile, 3);
    EXPECT_EQ(State().profiles[2].lighting.level, 4);
    EXPECT_EQ(State().profiles[2].lighting.effect, 2);
    // A level of -1 marks a profile that has received no lighting command, which keeps it apart
    // from a real level 0.
    EXPECT_EQ(State().profiles[0].lighting.level, -1);
    EXPECT_EQ(State().reportRate, 1);
    EXPECT_EQ(State().responseTime, 2);
    EXPECT_EQ(State().commandCounts.at("LinkStart"), 2);
    EXPECT_EQ(State().protocolErrors, 0);
}

// An answer can be fetched once, and only directly after its question. Both failed fetches here
// count as protocol errors, which gives the 2 at the end.
TEST_F(FirmwareTest, QuestionsAreAnsweredOnce) {
    std::vector<uint8_t> answer(9, 0);
    ASSERT_TRUE(firmware_.SetFeature(Command({0x80})));
    ASSERT_TRUE(firmware_.GetFeature(answer));
    // The answer is framed like a command: the question's code comes first, then the data, here 1
    // and 7 for version 1.07, and the checksum last.
    EXPECT_EQ(answer, Command({0x80, 1, 7}));

    ASSERT_TRUE(firmware_.SetFeature(Command({0x01, 1})));
    ASSERT_TRUE(firmware_.SetFeature(Command({0x81})));
    ASSERT_TRUE(firmware_.GetFeature(answer));
    EXPECT_EQ(answer, Command({0x81, 1}));

    EXPECT_FALSE(firmware_.GetFeature(answer)) << "the answer was taken";
    ASSERT_TRUE(firmware_.SetFeature(Command({0x80})));
    ASSERT_TRUE(firmware_.SetFeature(Command({0x01, 0})));
    EXPECT_FALSE(firmware_.GetFeature(answer)) << "a command in between drops the answer";
    EXPECT_EQ(State().protocolErrors, 2);
}

// Runs the bad reports against one firmware object, so the error count must grow by exactly one
// per case. At the end the state must look as if no command had arrived.
TEST_F(FirmwareTest, MalformedReportsAreRefusedAndCounted) {
    auto badChecksum = Command({0x01, 1});
    // Flips a single bit of the checksum byte and leaves the command itself valid, so only the
    // checksum check can refuse it.
    badChecksum[8] ^= 0x40;
    auto badId = Command({0x01, 1});
    badId[0] = 1;
    // Several cases sit one step past a limit. Profiles run from 0 to 3, levels to 4 and effects
    // to 2. Macro slots run from 0 to 23, six for each of the four profiles, so 24 is the first
    // one refused. A header must also announce the exact count: 0x0A for the matrix, 2 for defined
    // keys.
    struct Case {
        const char* what;
        std::vector<uint8_t> report;
    } cases[] = {
        {"empty", {}},
        {"8 bytes", std::vector<uint8_t>(8, 0)},
        {"10 bytes", std::vector<uint8_t>(10, 0)},
        {"report ID 1", badId},
        {"checksum", badChecksum},
        {"unknown code", Command({0x05})},
        {"unknown question", Command({0x82})},
        {"profile 4", Command({0x01, 4})},
        {"profile 255", Command({0x01, 0xFF})},
        {"LinkStart parameters", Command({0x02, 0xFF, 0x10, 0x02})},
        {"unnamed byte set", Command({0x01, 1, 0, 0, 0, 0, 1})},
        {"question with parameters", Command({0x81, 1})},
        {"lighting level 5", Command({0x07, 0, 0, 5, 0, 0})},
        {"lighting effect 3", Command({0x07, 0, 0, 0, 0, 3})},
        {"lighting profile 4", Command({0x07, 4, 0, 0, 0, 0})},
        {"matrix profile 4", Command({0x0C, 4, 0, 0x0A})},
        {"matrix announces 9", Command({0x0C, 0, 0, 0x09})},
        {"defined keys announce 3", Command({0x0D, 0, 0, 0x03})},
        {"macro slot 24", Command({0x10, 0, 24, 0x02})},
        {"macro slot in byte 1", Command({0x10, 1, 0, 0x02})},
    };
    int errors = 0;
    for (const auto& c : cases) {
        EXPECT_FALSE(firmware_.SetFeature(c.report)) << c.what;
        EXPECT_EQ(State().protocolErrors, ++errors) << c.what;
        // With a start position of 0, rfind can match only at the very beginning, so this is a
        // test for the prefix.
        EXPECT_EQ(firmware_.Reports().back().outcome.rfind("refused: ", 0), 0u) << c.what;
    }
    std::vector<uint8_t> shortGet(8, 0);
    EXPECT_FALSE(firmware_.GetFeature(shortGet));
    EXPECT_FALSE(firmware_.WriteOutput(Data(0))) << "no header";
    // The short fetch and the data report without a header add one error each.
    EXPECT_EQ(State().protocolErrors, errors + 2);
    EXPECT_EQ(State().activeProfile, 0);
    EXPECT_EQ(State().linkStarts, 0);
    EXPECT_TRUE(State().commandCounts.empty());
}

// Gives each transfer its own range of fills, so that one stored byte proves both the order of the
// data reports and the place they were stored in.
TEST_F(FirmwareTest, TransfersStoreExactlyTheAnnouncedDataReports) {
    SendTransfer({0x0C, 1, 0, 0x0A}, 10);
    SendTransfer({0x0D, 2, 0, 0x02}, 2, 0x20);
    SendTransfer({0x10, 0, 9, 0x02}, 2, 0x30);
    const ProfileState& p1 = State().profiles[1];
    EXPECT_TRUE(p1.keyMatrixReceived);
    EXPECT_EQ(p1.keyMatrix[0], 1);
    // Ten reports of 64 bytes make 640 bytes, so index 639 is the last byte of the tenth report,
    // whose fill is 10. The report ID is not stored; otherwise index 0 would hold 0.
    EXPECT_EQ(p1.keyMatrix[639], 10);
    // Index 64 is the first byte of the second report, filled with 0x20 + 1.
    EXPECT_EQ(State().profiles[2].definedKeys[64], 0x21);
    // Each profile has six macro slots: 9 / 6 gives profile 1 and the remainder 3 is the key.
    EXPECT_TRUE(p1.macroStreamReceived[3]) << "slot 9 is profile 1, macro key 3";
    EXPECT_EQ(p1.macroStreams[3][127], 0x31);
    EXPECT_FALSE(State().profiles[0].keyMatrixReceived);
    EXPECT_EQ(State().protocolErrors, 0);

    // The macro transfer closed itself after its second announced report, so this data report
    // belongs to no header.
    EXPECT_FALSE(firmware_.WriteOutput(Data(9))) << "an eleventh data report";
    EXPECT_EQ(State().protocolErrors, 1);
}

TEST_F(FirmwareTest, ABrokenTransferIsCountedAndNotStored) {
    // One report short of the ten announced, so the transfer is still open when the next command
    // comes.
    SendTransfer({0x0C, 0, 0, 0x0A}, 9);
    EXPECT_TRUE(firmware_.SetFeature(Command({0x02, 0xFF, 0x10, 0x01}))) << "the next command itself is fine";
    // The error belongs to the transfer that was cut off; LinkStart itself is carried out and
    // returns true.
    EXPECT_EQ(State().protocolErrors, 1);
    EXPECT_FALSE(State().profiles[0].keyMatrixReceived);
    EXPECT_EQ(State().linkStarts, 1);

    SendTransfer({0x0D, 0, 0, 0x02}, 1);
    std::vector<uint8_t> shortData(64, 0);
    EXPECT_FALSE(firmware_.WriteOutput(shortData));
    EXPECT_FALSE(firmware_.WriteOutput(Data(2))) << "the transfer ended with the malformed report";
    EXPECT_FALSE(State().profiles[0].definedKeysReceived);
    // One error from the cut-off matrix, one for the 64-byte report, and one for the data report
    // that followed it without an open transfer.
    EXPECT_EQ(State().protocolErrors, 3);
}

TEST_F(FirmwareTest, ReportsAreRecordedWithTheirTime) {
    now_ = 1000;
    // Reset makes the current time the zero point of the log, so the times 1012.5 and 1100 are
    // recorded as 12.5 and 100.
    firmware_.Reset();
    now_ = 1012.5;
    firmware_.SetFeature(Command({0x01, 1}));
    now_ = 1100;
    firmware_.WriteOutput(Data(0));
    ASSERT_EQ(firmware_.Reports().size(), 2u);
    EXPECT_DOUBLE_EQ(firmware_.Reports()[0].timeMs, 12.5);
    EXPECT_EQ(firmware_.Reports()[0].kind, "feature");
    EXPECT_EQ(firmware_.Reports()[0].bytes, Command({0x01, 1}));
    EXPECT_EQ(firmware_.Reports()[0].outcome, "ok");
    EXPECT_DOUBLE_EQ(firmware_.Reports()[1].timeMs, 100);
    // A refused report is logged too, with the reason in its outcome.
    EXPECT_EQ(firmware_.Reports()[1].outcome, "refused: data report without a header");
}

// The question is accepted and only the fetch fails, leaving the caller's buffer untouched. It is
// counted apart from protocol errors because the host did nothing wrong.
TEST_F(FirmwareTest, UnansweredQuestionFailsTheGet) {
    firmware_.SetFaults({.noAnswer = true});
    std::vector<uint8_t> answer(9, 0);
    ASSERT_TRUE(firmware_.SetFeature(Command({0x81})));
    EXPECT_FALSE(firmware_.GetFeature(answer));
    EXPECT_EQ(answer, std::vector<uint8_t>(9, 0));
    EXPECT_EQ(State().unansweredQuestions, 1);
    EXPECT_EQ(State().protocolErrors, 0);
}

TEST_F(FirmwareTest, DroppedReportsLeaveTheTransferShort) {
    // The first three reports pass: a header and its two data reports. The next two, the header
    // for profile 1 and its first data report, are dropped although the calls return true. The
    // sixth report arrives and finds no open transfer.
    firmware_.SetFaults({.dropCount = 2, .dropSkip = 3});
    SendTransfer({0x0D, 0, 0, 0x02}, 2);  // three reports let through
    EXPECT_TRUE(firmware_.SetFeature(Command({0x0D, 1, 0, 0x02}))) << "a dropped report looks sent";
    EXPECT_TRUE(firmware_.WriteOutput(Data(1)));
    EXPECT_FALSE(firmware_.WriteOutput(Data(2))) << "its header never arrived";
    EXPECT_TRUE(State().profiles[0].definedKeysReceived);
    EXPECT_FALSE(State().profiles[1].definedKeysReceived);
    EXPECT_EQ(State().droppedReports, 2);
    EXPECT_EQ(State().protocolErrors, 1) << "the data report after the dropped header";
    // Index 3 is the fourth report, the first one dropped: it stays in the log although it had no
    // effect.
    EXPECT_EQ(firmware_.Reports()[3].outcome, "dropped");
}

TEST_F(FirmwareTest, UnplugFaultFiresOnceAfterTheCount) {
    // The header is the first counted report and the data report the second, so the request
    // appears only after the write.
    firmware_.SetFaults({.unplugAfter = 2});
    firmware_.SetFeature(Command({0x0C, 0, 0, 0x0A}));
    EXPECT_FALSE(firmware_.TakeUnplugRequest());
    firmware_.WriteOutput(Data(0));
    EXPECT_TRUE(firmware_.TakeUnplugRequest());
    // Taking the request clears it, so one fault unplugs the keyboard once.
    EXPECT_FALSE(firmware_.TakeUnplugRequest());
    firmware_.DiscardTransfer();
    EXPECT_FALSE(firmware_.WriteOutput(Data(0))) << "the transfer did not survive the unplug";
}

// A key press changes the profile from the keyboard's side, so the report goes into the log as
// input and not as a command from the host.
TEST_F(FirmwareTest, ProfileKeySendsTheSwitchReport) {
    auto report = firmware_.PressProfileKey(2);
    ASSERT_GE(report.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(report.begin(), report.begin() + 4), (std::vector<uint8_t>{4, 5, 3, 2}));
    EXPECT_EQ(State().activeProfile, 2);
    EXPECT_EQ(firmware_.Reports().back().kind, "input");
}

}  // namespace
}  // namespace kestrava::sim
