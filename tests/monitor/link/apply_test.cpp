/*
 * Checks which reports a settings apply puts on the wire, in which order and with which pauses,
 * using the fake backend and a clock that records its sleeps. The fixture first runs discovery,
 * then Run applies the settings, which reach the record through the reload hook. Expected reports
 * come from the same builders the link offers, so the comparisons fix the order and choice of
 * reports and not their encoding. Further tests cover the plan of steps, a keyboard lost on the
 * way and the lighting values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <numeric>
#include <optional>

#include "monitor/link/ApplySettings.h"
#include "monitor/link/Discovery.h"
#include "monitor/link/Encoders.h"
#include "monitor/link/Protocol.h"
#include "tests/monitor/link/FakeHid.h"

namespace kestrava {
namespace {

using test::FakeHidBackend;
using test::RecordedReport;
using test::ReportKind;
using Bytes = std::vector<uint8_t>;

// Gives each profile its own values, so that data sent for the wrong profile shows: profile 2 has
// pulsation and effect type 3, and its first macro event starts with 0x06.
std::unique_ptr<SettingsRecord> TestRecord() {
    auto record = std::make_unique<SettingsRecord>();
    std::memset(record.get(), 0, sizeof(SettingsRecord));
    for (int p = 0; p < kProfileCount; ++p) {
        ProfileBlock& profile = record->Profiles[p];
        std::memcpy(profile.standardkey, kDefaultKeyMatrix, kKeyMatrixSize);
        profile.PollingRate = 2;
        profile.iResponTime = 1;
        profile.iLtPulsation = p + 1;
        profile.LtEffectType = p + 1;
        profile.MacroKeyInfo[0].Kind = 3;
        profile.MacroKeyInfo[0].EventCount = 1;
        profile.MacroKeyInfo[0].RepeatCount = 1;
        profile.MacroKeyInfo[0].Events[0] = {static_cast<uint8_t>(0x04 + p), 1, 20};
    }
    record->Profiles[1].standardkey[45] = 0xE3;
    return record;
}

Bytes Feature(const CommandRecord& record) {
    FeatureReport r = BuildFeatureReport(record);
    return {r.begin(), r.end()};
}

// The reports one bulk transfer puts on the wire.
void AppendBulk(std::vector<Bytes>& out, const CommandRecord& header, std::span<const uint8_t> payload) {
    out.push_back(Feature(header));
    // Byte 0 of each report stays 0 and 64 payload bytes follow, so the payload must be a multiple
    // of 64 long. 128 bytes make a header and two reports.
    for (size_t offset = 0; offset < payload.size(); offset += 64) {
        Bytes report(65, 0);
        std::copy_n(payload.begin() + static_cast<long>(offset), 64, report.begin() + 1);
        out.push_back(report);
    }
}

class ApplyTest : public ::testing::Test {
  protected:
    // The collections must be set before discovery looks for them, and both discovery calls must
    // succeed before a test applies anything.
    void SetUp() override {
        backend.collections = {test::KestravaInput(), test::KestravaFeature()};
        ASSERT_EQ(EnumHidVender(link), 1);
        ASSERT_EQ(EnumHidHandle(link), 1);
    }
    // Byte 1 repeats the 0x81 of the question and byte 2 holds the profile. A test that queues no
    // answer has a keyboard that stays silent.
    void Answer(int profile) {
        backend.state->answers.push_back({0, 0x81, static_cast<uint8_t>(profile), 0, 0, 0, 0, 0, 0});
    }
    void Run() {
        ApplyHooks hooks;
        // The record handed to the apply starts zeroed, so the stored values reach the wire only
        // if the apply calls this hook.
        hooks.reloadSettings = [this](SettingsRecord& r) {
            ++reloads;
            std::memcpy(&r, stored.get(), sizeof r);
        };
        hooks.notifyFinished = [this] { ++finished; };
        ApplySettingsToKeyboard(link, *record, hooks);
    }
    std::vector<Bytes> Sent() {
        std::vector<Bytes> sent;
        for (const RecordedReport& r : backend.Reports())
            if (r.kind != ReportKind::GetFeature) sent.push_back(r.bytes);
        return sent;
    }

    FakeClock clock;
    // The backend points to the clock and the link refers to both, so the members must stay in
    // this order.
    FakeHidBackend backend{&clock};
    HidLink link{backend, clock};
    std::unique_ptr<SettingsRecord> stored = TestRecord();
    std::unique_ptr<SettingsRecord> record = std::make_unique<SettingsRecord>();
    int reloads = 0;
    int finished = 0;
};

TEST_F(ApplyTest, SendsEverythingInOrderWithItsPauses) {
    stored->CurrentProfile = 1;
    stored->Profiles[1].PollingRate = 1;
    stored->Profiles[1].iResponTime = 2;
    // The answer equals CurrentProfile, so no profile selection is expected between the question
    // and the report rate.
    Answer(1);
    Run();
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(finished, 1);

    std::vector<Bytes> expected;
    expected.push_back(Feature(QuestionCommand(0x81)));
    expected.push_back(Feature(SetReportRateCommand(1, 2)));
    for (int p = 0; p < 4; ++p) {
        KeyMatrixBuild matrix = BuildKeyMatrix(stored->Profiles[p]);
        AppendBulk(expected, SetKeyMatrixHeader(static_cast<uint8_t>(p)), matrix.cells);
        AppendBulk(expected, SetDefineKeymatrixHeader(static_cast<uint8_t>(p)),
                   BuildDefinedKeys(stored->Profiles[p], p, matrix));
    }
    for (int p = 0; p < 4; ++p)
        for (int key = 0; key < 6; ++key)
            AppendBulk(expected, SetTKeyMacro2KBHeader(static_cast<uint8_t>(p), static_cast<uint8_t>(key)),
                       std::span<const uint8_t>(BuildMacroKeyStream(stored->Profiles[p], key).data(), 128));
    // Pulsation p + 1 gives level p. Effect types 1 to 3 give effects 0 to 2, and type 4 on the
    // last profile gives 0.
    for (int p = 0; p < 4; ++p)
        expected.push_back(
            Feature(SetLightEffectCommand(static_cast<uint8_t>(p), static_cast<uint8_t>(p), p == 3 ? 0 : p)));
    EXPECT_EQ(Sent(), expected);

    std::vector<int> pauses;
    for (int p = 0; p < 4; ++p) {
        pauses.insert(pauses.end(), 10, 100);
        pauses.insert(pauses.end(), 2, 50);
    }
    for (int i = 0; i < 24; ++i) pauses.insert(pauses.end(), 3, 50);
    pauses.insert(pauses.end(), 4, 50);
    EXPECT_EQ(clock.Sleeps(), pauses);
    // Matrices take 4 × (10 × 100 + 2 × 50) = 4400 ms, the 24 macros 24 × 150 = 3600 ms and
    // lighting 4 × 50 = 200 ms.
    EXPECT_EQ(clock.TotalSleptMs(), 8200);
}

TEST_F(ApplyTest, MacroStreamIsCutAt128BytesOnTheWire) {
    stored->Profiles[2].MacroKeyInfo[3].Kind = 3;
    stored->Profiles[2].MacroKeyInfo[3].EventCount = 50;
    for (auto& e : stored->Profiles[2].MacroKeyInfo[3].Events) e = {0x04, 1, 2000};
    Answer(0);
    Run();
    MacroKeyStream stream = BuildMacroKeyStream(stored->Profiles[2], 3);
    std::array<uint8_t, kMacroEventArea> area{};
    // Makes sure that the events really are too long; otherwise the checks below would pass
    // without any cut.
    ASSERT_GT(EncodeMacroEvents(stored->Profiles[2].MacroKeyInfo[3], area), 126u)
        << "longer than what is sent";
    Bytes header = Feature(SetTKeyMacro2KBHeader(2, 3));
    std::vector<Bytes> sent = Sent();
    auto it = std::find(sent.begin(), sent.end(), header);
    ASSERT_NE(it, sent.end());
    EXPECT_TRUE(std::equal(stream.begin(), stream.begin() + 64, (it + 1)->begin() + 1));
    EXPECT_TRUE(std::equal(stream.begin() + 64, stream.begin() + 128, (it + 2)->begin() + 1));
    // The header of the next macro comes third after this one, so exactly two data reports went
    // out between them.
    EXPECT_EQ(*(it + 3), Feature(SetTKeyMacro2KBHeader(2, 4)));
}

TEST_F(ApplyTest, ProfileDifferentFromTheKeyboardIsSelectedFirst) {
    stored->CurrentProfile = 2;  // the keyboard does not answer: it reads as profile 0
    Run();
    std::vector<Bytes> sent = Sent();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[1], Feature(SelectProfileCommand(2)));
    EXPECT_EQ(sent[2], Feature(SetReportRateCommand(2, 1)));
    // The selection adds one pause of 10 ms ahead of the others, which turns 8200 into 8210.
    EXPECT_EQ(clock.Sleeps().front(), 10);
    EXPECT_EQ(clock.TotalSleptMs(), 8210);
}

TEST_F(ApplyTest, CurrentProfileOutOfRangeAddressesProfileZero) {
    stored->CurrentProfile = 7;
    // Only profile 0 gets polling rate 1, the others keep 2, so the report rate shows which
    // profile was read.
    stored->Profiles[0].PollingRate = 1;
    Answer(0);
    Run();
    std::vector<Bytes> sent = Sent();
    EXPECT_EQ(sent[1], Feature(SetReportRateCommand(1, 1)));
}

TEST_F(ApplyTest, LightingOnlyForLevelsOneToFive) {
    // Even profiles get 0 and odd ones 6, the values just outside the range on either side.
    for (int p = 0; p < 4; ++p) stored->Profiles[p].iLtPulsation = p % 2 == 0 ? 0 : 6;
    Answer(0);
    Run();
    // Byte 1 is checked in data reports too, so the test settings must not put 0x07 at the start
    // of a 64-byte block.
    for (const Bytes& report : Sent()) EXPECT_NE(report[1], 0x07);
    EXPECT_EQ(clock.TotalSleptMs(), 8200) << "the pauses before lighting stay";
}

TEST_F(ApplyTest, KeyboardGoneMidRunStillFinishes) {
    // The 40th set-feature or write is the last to succeed. The steps after it are still tried,
    // with all their pauses, and the finish is still notified.
    backend.state->reportsUntilGone = 40;
    Answer(0);
    test::DebugCapture debug;
    Run();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(clock.TotalSleptMs(), 8200);
    auto lines = debug.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SetTKeyMacro2KB WriteFile 写文件失败\r\n"), lines.end());
}

// "Which profile?" left unanswered tells nothing: the apply selects rather than take the
// silence for profile 0.
TEST_F(ApplyTest, KeyboardThatDoesNotAnswerIsSelectedEvenWhenTheFilesSayProfileZero) {
    stored->CurrentProfile = 0;
    Run();
    std::vector<Bytes> sent = Sent();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[1], Feature(SelectProfileCommand(0)));
}

TEST(ApplyPlan, SelectsFirstUnlessTheKeyboardSaidItIsOnTheProfile) {
    auto record = std::make_unique<SettingsRecord>();
    std::memset(record.get(), 0, sizeof(SettingsRecord));
    struct Case {
        int32_t current;
        std::optional<int> answer;
        bool selects;
        int selected;
    };
    // An answer of 2 for profile 2 needs no selection. 7 is out of range and counts as 0, which
    // the answer 0 matches; an answer of 9 matches no profile, so 0 is selected.
    const Case cases[] = {{2, 2, false, 0},           {2, 1, true, 2}, {0, std::nullopt, true, 0},
                          {2, std::nullopt, true, 2}, {7, 0, false, 0}, {0, 9, true, 0}};
    for (const Case& c : cases) {
        record->CurrentProfile = c.current;
        const ApplyPlan plan = PlanFullApply(*record, c.answer);
        const bool selects = plan.front().kind == ApplyStep::Kind::SelectProfile;
        EXPECT_EQ(selects, c.selects) << c.current;
        if (selects) {
            EXPECT_EQ(plan.front().profile, c.selected);
        }
        // One report rate, two key steps for each of 4 profiles, 4 × 6 macros and 4 lighting steps
        // make 37, or 38 with a selection. Lighting is planned even here, where the zeroed record
        // has no level to send.
        EXPECT_EQ(plan.size(), 1u + 8 + 24 + 4 + (selects ? 1 : 0));
    }
}

// The steps that did not reach the keyboard come back, and sending them again sends only them.
TEST_F(ApplyTest, StepsThatDidNotArriveAreReturnedAndSentAgainAlone) {
    Answer(0);
    // The empty hooks below reload nothing, so the record has to be filled by hand.
    std::memcpy(record.get(), stored.get(), sizeof(SettingsRecord));
    backend.state->reportsUntilGone = 3;  // the question, the report rate, the first matrix header
    ApplyPlan failed = ApplySettingsToKeyboard(link, *record, {});
    ASSERT_FALSE(failed.empty());
    EXPECT_EQ(failed.front(), (ApplyStep{ApplyStep::Kind::KeyMatrix, 0}));
    // Of the 37 steps only the report rate arrived. The first matrix counts as failed although its
    // header got through, because its data did not.
    EXPECT_EQ(failed.size(), 8u + 24 + 4);

    // Plugs the keyboard in again. The countdown stands at 0 and does not start anew.
    backend.state->gone = false;
    const size_t before = backend.Reports().size();
    EXPECT_TRUE(SendApplyPlan(link, *record, {failed.front()}).empty());
    const std::vector<RecordedReport> all = backend.Reports();
    std::vector<RecordedReport> again(all.begin() + static_cast<long>(before), all.end());
    // Neither the question nor another step is sent along with the repeated one.
    ASSERT_EQ(again.size(), 11u) << "the matrix header and its ten data reports";
    EXPECT_EQ(again.front().bytes, Feature(SetKeyMatrixHeader(0)));
}

TEST(LightingForProfile, LevelAndEffect) {
    struct Case {
        int pulsation;
        int effectType;
        bool sent;
        uint8_t level;
        uint8_t effect;
    };
    // The level is the pulsation less one, for 1 to 5 only. The effect is the type less one for 1
    // to 3 and 0 for other types: {5, 3} gives level 4 and effect 2, {2, 4} gives 1 and 0.
    const Case cases[] = {{0, 1, false, 0, 0}, {1, 1, true, 0, 0},  {5, 3, true, 4, 2},
                          {3, 2, true, 2, 1},  {2, 4, true, 1, 0},  {2, 5, true, 1, 0},
                          {2, 0, true, 1, 0},  {6, 1, false, 0, 0}, {-1, 1, false, 0, 0}};
    for (const Case& c : cases) {
        ProfileBlock profile{};
        profile.iLtPulsation = c.pulsation;
        profile.LtEffectType = c.effectType;
        uint8_t level = 0;
        uint8_t effect = 0;
        ASSERT_EQ(LightingForProfile(profile, level, effect), c.sent) << c.pulsation;
        if (c.sent) {
            EXPECT_EQ(level, c.level);
            EXPECT_EQ(effect, c.effect);
        }
    }
}

}  // namespace
}  // namespace kestrava
