/*
 * Pins down the bytes of the command reports and what the link functions send, read back, pause
 * and log. The first tests build reports without any link. The LinkFixture tests find a keyboard
 * on a fake backend, queue answers or pass payloads, then inspect the recorded reports, whose
 * times come from a fake clock. Bulk transfers share ExpectBulk, which checks the header, the data
 * and the pacing together. Only the RealClock test spends real time sleeping.
 */
#include <gtest/gtest.h>

#include "monitor/link/DebugFormat.h"
#include "monitor/link/Discovery.h"
#include "monitor/link/Protocol.h"
#include "tests/monitor/link/FakeHid.h"
#include "tests/support/ChecksumExamples.h"

namespace kestrava {
namespace {

using test::DebugCapture;
using test::FakeHidBackend;
using test::ReportKind;
using Bytes = std::vector<uint8_t>;

// Uses BuildFeatureReport's default mask, unlike the example tests, because the link's own headers
// are compared with this result.
Bytes Report(const CommandRecord& record) {
    FeatureReport r = BuildFeatureReport(record);
    return {r.begin(), r.end()};
}

constexpr uint8_t kMask = 0xA5;  // not the shipped mask, so a checksum without the XOR shows

struct ExampleReport {
    const char* name;
    CommandRecord record;
    Bytes expected;
};

TEST(CommandReports, MatchTheExampleReports) {
    // Byte 8 is the low byte of the sum of the bytes before it, XORed with the mask. For
    // LinkStart, 0x02 + 0xFF + 0x10 + 0x01 = 0x112, which keeps 0x12, and 0x12 ^ 0xA5 = 0xB7. In
    // the three bulk headers byte 4 matches the number of data reports that follow: 10 for the key
    // matrix, 2 for the others.
    const ExampleReport examples[] = {
        {"SelectProfile 2", SelectProfileCommand(2), {0, 0x01, 0x02, 0, 0, 0, 0, 0, 0xA6}},
        {"LinkStart", LinkStartCommand(), {0, 0x02, 0xFF, 0x10, 0x01, 0, 0, 0, 0xB7}},
        {"GetFwVersion", QuestionCommand(0x80), {0, 0x80, 0, 0, 0, 0, 0, 0, 0x25}},
        {"ReadCurProfile", QuestionCommand(0x81), {0, 0x81, 0, 0, 0, 0, 0, 0, 0x24}},
        {"SetKeyMatrix 1", SetKeyMatrixHeader(1), {0, 0x0C, 0x01, 0, 0x0A, 0, 0, 0, 0xB2}},
        {"SetTKeyMacro2KB 1/3", SetTKeyMacro2KBHeader(1, 3), {0, 0x10, 0, 0x09, 0x02, 0, 0, 0, 0xBE}},
        {"SetReportRate 2/1", SetReportRateCommand(2, 1), {0, 0x11, 0, 0x02, 0x01, 0, 0, 0, 0xB1}},
        {"SetDefineKeymatrix 3", SetDefineKeymatrixHeader(3), {0, 0x0D, 0x03, 0, 0x02, 0, 0, 0, 0xB7}},
        {"SetLightEffect 1/4/2", SetLightEffectCommand(1, 4, 2), {0, 0x07, 0x01, 0, 0x04, 0, 0x02, 0, 0xAB}},
    };
    for (const auto& example : examples) {
        FeatureReport report = BuildFeatureReport(example.record, kMask);
        EXPECT_EQ(Bytes(report.begin(), report.end()), example.expected) << example.name;
    }
}

TEST(CommandReports, ReservedByteIsCountedButNotSent) {
    CommandRecord record = SelectProfileCommand(1);
    // The sum is 0x01 + 0x01 + 0xF0 = 0xF2, and 0xF2 ^ 0xA5 = 0x57. Leaving the reserved byte out
    // of the sum would give 0xA7 instead.
    record.bytes[7] = 0xF0;
    FeatureReport report = BuildFeatureReport(record, kMask);
    EXPECT_EQ(report[7], 0);
    EXPECT_EQ(report[8], 0x57);
}

TEST(CommandReports, ChecksumOfTheExamplesUnderEachMask) {
    for (const auto& example : test::kChecksumExamples) {
        CommandRecord record{example.record};
        EXPECT_EQ(CommandChecksum(record, example.mask), example.checksum) << example.name;
    }
}

class LinkFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        backend.collections = {test::KestravaInput(), test::KestravaFeature()};
        // EnumHidVender has to run before EnumHidHandle. A failed assertion in SetUp makes gtest
        // skip the test body, so no test runs on a half-opened link.
        ASSERT_EQ(EnumHidVender(link), 1);
        ASSERT_EQ(EnumHidHandle(link), 1);
    }
    std::vector<test::RecordedReport> Reports() { return backend.Reports(); }

    // The order of these members matters: the backend takes the clock's address, and the link is
    // built from both.
    FakeClock clock;
    FakeHidBackend backend{&clock};
    HidLink link{backend, clock};
};

TEST_F(LinkFixture, CommandBelowQuestionsReadsNothingBack) {
    // 0x7F is the last command below the questions, which start at 0x80.
    CommandRecord record = QuestionCommand(0x7F);
    record.bytes[3] = 0x42;
    // This answer is queued so that a mistaken read would have something to copy over the record.
    backend.state->answers.push_back({0, 1, 2, 3, 4, 5, 6, 7, 8});
    CommandRecord before = record;
    EXPECT_TRUE(SendCommand(link, record));
    EXPECT_EQ(record.bytes, before.bytes);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].kind, ReportKind::SetFeature);
}

TEST_F(LinkFixture, QuestionCopiesAnswerOverRecord) {
    // Bytes 2 and 3 of the answer become the two halves of the version, "01.07".
    backend.state->answers.push_back({0, 0x80, 0x01, 0x07, 4, 5, 6, 7, 8});
    DebugCapture debug;
    EXPECT_EQ(GetFwVersion(link), "01.07");
    auto reports = Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].kind, ReportKind::GetFeature);
    EXPECT_EQ(reports[1].bytes, Bytes(9, 0)) << "the answer buffer starts zeroed";
    EXPECT_EQ(debug.Lines(),
              (std::vector<std::string>{"Buffer[1]:80,Buffer[2]:01.", "GetFwVersion:01.07\n"}));
}

TEST_F(LinkFixture, ReadCurProfileReturnsAnswerByteTwo) {
    backend.state->answers.push_back({0, 0x81, 0x03, 0, 0, 0, 0, 0, 0});
    DebugCapture debug;
    EXPECT_EQ(ReadCurProfile(link), 3);
    EXPECT_EQ(debug.Lines().back(), "ReadCurProfile:03\n");
}

TEST_F(LinkFixture, NoAnswerGivesProfileZeroAndVersionZero) {
    // No answer is queued, so the zeroed buffer is what gets decoded. A result of 0 therefore does
    // not tell a silent keyboard from one on profile 0.
    EXPECT_EQ(ReadCurProfile(link), 0);
    EXPECT_EQ(GetFwVersion(link), "00.00");
}

TEST(LinkWithoutKeyboard, CommandsFailQuietly) {
    FakeClock clock;
    FakeHidBackend backend(&clock);
    HidLink link(backend, clock);
    CommandRecord record = LinkStartCommand();
    // No enumeration ran on this link, so there is no keyboard to send to; the failure shows only
    // in the return value.
    EXPECT_FALSE(SendCommand(link, record));
    EXPECT_EQ(ReadCurProfile(link), 0);
}

// Sleeping never ends early, so only lower bounds hold on a loaded machine; the divided pause is
// checked against the undivided one, which it must stay well short of.
TEST(RealClockTest, ADivisorShortensEveryPauseAndNoneBelowOneIsTaken) {
    struct Case {
        int divisor;
        int atLeastMs;
    };
    // Divisors below 1 count as 1, so 0 and -3 still sleep the whole 400 ms, while 10 gives 400 /
    // 10 = 40 ms.
    for (const Case c : {Case{1, 400}, Case{0, 400}, Case{-3, 400}, Case{10, 40}}) {
        RealClock clock(c.divisor);
        const int64_t start = clock.NowMs();
        clock.SleepMs(400);
        const int64_t slept = clock.NowMs() - start;
        EXPECT_GE(slept, c.atLeastMs) << "divisor " << c.divisor;
        if (c.divisor == 10) {
            EXPECT_LT(slept, 400) << "the divided pause";
        }
    }
}

// Bytes step by 7 modulo 256, starting 0x03, 0x0a, 0x11, 0x18. Data reports next to each other
// differ, so swapping or repeating neighbours shows, but the pattern starts over after 256 bytes,
// so reports 0 and 4 are equal.
std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

// Header first, then count data reports carrying the payload in order, each followed by pause.
void ExpectBulk(const std::vector<test::RecordedReport>& reports, const Bytes& header, const Bytes& payload,
                size_t count, int pauseMs) {
    // Fatal, because the indexing below relies on this count. It ends only this helper, and the
    // calling test goes on.
    ASSERT_EQ(reports.size(), 1 + count);
    EXPECT_EQ(reports[0].kind, ReportKind::SetFeature);
    EXPECT_EQ(reports[0].bytes, header);
    EXPECT_EQ(reports[1].timeMs, reports[0].timeMs) << "no pause between header and first data report";
    for (size_t i = 0; i < count; ++i) {
        const auto& r = reports[1 + i];
        EXPECT_EQ(r.kind, ReportKind::Write);
        // A zero byte comes first, then 64 bytes of payload. The payload must hold at least count
        // x 64 bytes; anything beyond that is not looked at.
        ASSERT_EQ(r.bytes.size(), 65u);
        EXPECT_EQ(r.bytes[0], 0);
        EXPECT_TRUE(
            std::equal(r.bytes.begin() + 1, r.bytes.end(), payload.begin() + static_cast<long>(i * 64)))
            << "data report " << i;
        // Report i goes out after i pauses, so the tenth at 100 ms is stamped 900 ms after the
        // header. The pause after the last report leaves no trace here, which is why callers also
        // check the clock's sleeps.
        EXPECT_EQ(r.timeMs, reports[0].timeMs + static_cast<int64_t>(i) * pauseMs);
    }
}

TEST_F(LinkFixture, KeyMatrixIsTenReportsPacedAt100ms) {
    Bytes matrix = Pattern(640);
    DebugCapture debug;
    SetKeyMatrix(link, std::span<const uint8_t, 640>(matrix.data(), 640), 1);
    ExpectBulk(Reports(), Report(SetKeyMatrixHeader(1)), matrix, 10, 100);
    EXPECT_EQ(clock.Sleeps(), std::vector<int>(10, 100));
    auto lines = debug.Lines();
    // One line for the buffer, one for the header and one for each of the ten writes.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], FormatLine("SetKeyMatrix KeyMatrixBuffer:44:0x%02x 45:0x%02x 46:0x%02x 47:0x%02x \n",
                                   matrix[44], matrix[45], matrix[46], matrix[47]));
    EXPECT_EQ(lines[1], "keymatrix HidD_SetFeature 成功\r\n");
    EXPECT_EQ(lines[11], "keymatrix WriteFile 写文件成功\r\n");
}

TEST_F(LinkFixture, DefinedKeysAreTwoReportsPacedAt50ms) {
    Bytes table = Pattern(128);
    DebugCapture debug;
    SetDefineKeymatrix(link, 2, std::span<const uint8_t, 128>(table.data(), 128));
    ExpectBulk(Reports(), Report(SetDefineKeymatrixHeader(2)), table, 2, 50);
    EXPECT_EQ(clock.Sleeps(), std::vector<int>(2, 50));
    EXPECT_EQ(debug.Lines()[0], "SetDefineKeymatrix Profile:2 DefKMBuffer:0x03 0x0a 0x11 0x18 \n");
}

TEST_F(LinkFixture, MacroStreamSendsOnlyItsFirst128Bytes) {
    Bytes stream = Pattern(260);
    DebugCapture debug;
    // The span covers only the first 128 of the 260 bytes, which fill two data reports.
    SetTKeyMacro2KB(link, 3, 5, std::span<const uint8_t, 128>(stream.data(), 128));
    ExpectBulk(Reports(), Report(SetTKeyMacro2KBHeader(3, 5)), stream, 2, 50);
    EXPECT_EQ(Reports()[0].bytes[3], 23) << "slot number = profile x 6 + key";
    // Unlike the other two transfers, this one logs no buffer line, so the header's result comes
    // first.
    EXPECT_EQ(debug.Lines(), (std::vector<std::string>{"SetTKeyMacro2KB HidD_SetFeature 成功\r\n",
                                                       "SetTKeyMacro2KB WriteFile 写文件成功\r\n",
                                                       "SetTKeyMacro2KB WriteFile 写文件成功\r\n"}));
}

TEST_F(LinkFixture, FailedHeaderStillSendsEveryDataReport) {
    // The link was opened in SetUp, so the failures come from the sends and not from a missing
    // handle.
    backend.Unplug();
    Bytes table = Pattern(128);
    DebugCapture debug;
    SetDefineKeymatrix(link, 0, std::span<const uint8_t, 128>(table.data(), 128));
    EXPECT_EQ(Reports().size(), 3u);
    // The pauses are kept even though every send fails.
    EXPECT_EQ(clock.Sleeps(), std::vector<int>(2, 50));
    auto lines = debug.Lines();
    EXPECT_EQ(lines[1], "keymatrix HidD_SetFeature 失败\r\n");
    EXPECT_EQ(lines[2], "keymatrix WriteFile 写文件失败\r\n");
    EXPECT_EQ(lines[3], "keymatrix WriteFile 写文件失败\r\n");
}

}  // namespace
}  // namespace kestrava
