/*
 * Checks which steps KeyboardMemory plans for a settings record, given what was written before.
 * The tests build a base record, plan it on an empty memory and hand that plan to Remember as if
 * it had been sent. They then edit the record and compare the next plan, turned into text by
 * DescribeStep, with an expected list. Plan has to come before Remember, which takes the same
 * record and the plan made from it. Nothing is sent: the keyboard's current profile is simply
 * passed to Plan as a number, or as nullopt for no answer.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "monitor/link/KeyboardMemory.h"

namespace kestrava {
namespace {

using Edit = std::function<void(SettingsRecord&)>;
using Steps = std::vector<std::string>;

// Level 3 and effect 1 give each profile a lighting command to remember. A level of 0 asks for
// none, so the lighting cases would have no earlier command to differ from.
std::unique_ptr<SettingsRecord> BaseRecord() {
    auto record = std::make_unique<SettingsRecord>();
    SetAllProfileDefaults(*record);
    for (int p = 0; p < kProfileCount; ++p) {
        record->Profiles[p].iLtPulsation = 3;
        record->Profiles[p].LtEffectType = 1;
    }
    return record;
}

Steps Described(const ApplyPlan& plan) {
    Steps steps;
    for (const ApplyStep& step : plan) steps.push_back(DescribeStep(step));
    return steps;
}

// EventCount has to match the two events filled in here; later slots keep what they held.
// SetMacro(entry, 0x05) gives the events {5, 1, 30} and {5, 2, 0}.
void SetMacro(MacroKeyInfo& entry, uint8_t code) {
    entry.Kind = kKindMacro;
    entry.EventCount = 2;
    entry.RepeatCount = 1;
    entry.Events[0] = {code, 1, 30};
    entry.Events[1] = {code, 2, 0};
}

// Takes the expected list from PlanFullApply, so the tests check that the memory falls back to
// that plan, not what the plan contains.
Steps FullPushWithoutSelect(const SettingsRecord& record) {
    Steps steps = Described(PlanFullApply(record, AppliedProfile(record)));
    return steps;
}

// After the full push of the base record, an edit: the next plan holds exactly what the edit
// changed on the keyboard, in the full push's order.
TEST(KeyboardMemory, PlansOnlyTheItemsAnEditChanged) {
    struct Case {
        const char* name;
        Edit edit;
        std::optional<int> keyboardProfile;  // the keyboard's answer; the base record is on 0
        Steps expected;                       // "full": the whole push
    };
    // A changed matrix byte brings KeyMatrix and DefinedKeys together. ReportRate follows the
    // active profile: a new rate in profile 2 plans nothing while 0 is active, but switching to 2
    // sends it after the select.
    const Case cases[] = {
        {"nothing", [](SettingsRecord&) {}, 0, {}},
        {"one key of profile 2", [](SettingsRecord& r) { r.Profiles[2].standardkey[31] = 0x1D; }, 0,
         {"KeyMatrix 2", "DefinedKeys 2"}},
        {"one macro", [](SettingsRecord& r) { SetMacro(r.Profiles[1].MacroKeyInfo[3], 0x05); }, 0,
         {"MacroStream 1/3"}},
        {"a kind-6 macro key: its table slot and its stream",
         [](SettingsRecord& r) {
             r.Profiles[3].MacroKeyInfo[0].Kind = kKindSpecialFunction;
             r.Profiles[3].MacroKeyInfo[0].KeyCode = 0xB0;
         },
         0, {"KeyMatrix 3", "DefinedKeys 3", "MacroStream 3/0"}},
        {"lighting level", [](SettingsRecord& r) { r.Profiles[0].iLtPulsation = 5; }, 0, {"Lighting 0"}},
        {"lighting effect", [](SettingsRecord& r) { r.Profiles[3].LtEffectType = 3; }, 0, {"Lighting 3"}},
        {"lighting off sends no command", [](SettingsRecord& r) { r.Profiles[1].iLtPulsation = 0; }, 0, {}},
        {"rate", [](SettingsRecord& r) { r.Profiles[0].PollingRate = 2; }, 0, {"ReportRate 0"}},
        {"response time", [](SettingsRecord& r) { r.Profiles[0].iResponTime = 4; }, 0, {"ReportRate 0"}},
        {"rate of a profile not active", [](SettingsRecord& r) { r.Profiles[2].PollingRate = 2; }, 0, {}},
        {"profile switch", [](SettingsRecord& r) { r.CurrentProfile = 2; }, 0, {"SelectProfile 2", "ReportRate 2"}},
        {"keyboard moved to another profile meanwhile", [](SettingsRecord&) {}, 3,
         {"SelectProfile 0", "ReportRate 0"}},
        {"keyboard silent on its profile", [](SettingsRecord&) {}, std::nullopt,
         {"SelectProfile 0", "ReportRate 0"}},
        {"fields the keyboard never gets",
         [](SettingsRecord& r) {
             // Both edits change the record, so a memory that compared whole records would wrongly
             // plan a step here.
             r.Profiles[1].iRGBRed = 200;
             r.Profiles[2].ProFileName[0] = u'Z';
         },
         0, {}},
        {"everything",
         [](SettingsRecord& r) {
             // For the plan to equal the full push, each item in it has to change: the matrix,
             // every macro and the lighting of each profile.
             for (int p = 0; p < kProfileCount; ++p) {
                 r.Profiles[p].standardkey[31] = 0x1D;
                 for (int k = 0; k < kMacroKeyCount; ++k) SetMacro(r.Profiles[p].MacroKeyInfo[k], uint8_t(0x04 + k));
                 r.Profiles[p].iLtPulsation = 1;
             }
             // Profile 0 is the active one, so its rate is the only one that needs to change.
             r.Profiles[0].PollingRate = 2;
         },
         0, {"full"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new record and memory for each case keep one edit from reaching the next.
        auto record = BaseRecord();
        KeyboardMemory memory;
        memory.Remember(*record, memory.Plan(*record, 0));
        c.edit(*record);
        // "full" is resolved only after the edit, because the full push is computed from the
        // edited record.
        const Steps expected = c.expected == Steps{"full"} ? FullPushWithoutSelect(*record) : c.expected;
        EXPECT_EQ(Described(memory.Plan(*record, c.keyboardProfile)), expected);
    }
}

// Nothing known (a new memory, or one told to forget) plans the full push, whatever was written.
TEST(KeyboardMemory, UnknownKeyboardGetsTheFullPush) {
    auto record = BaseRecord();
    KeyboardMemory memory;
    EXPECT_FALSE(memory.Known());
    EXPECT_EQ(Described(memory.Plan(*record, 0)), FullPushWithoutSelect(*record));
    // Plan alone teaches the memory nothing, so this second call still gives the full push, and
    // Remember is what makes it known.
    memory.Remember(*record, memory.Plan(*record, 0));
    EXPECT_TRUE(memory.Known());
    EXPECT_TRUE(memory.Plan(*record, 0).empty());
    // The record is unchanged since the empty plan above, so only Forget can bring the full push
    // back.
    memory.Forget();
    EXPECT_EQ(Described(memory.Plan(*record, 0)), FullPushWithoutSelect(*record));
}

// A sequence of applies: each remembers what it sent, so an edit undone is sent again, and a
// lighting command the keyboard kept while a profile asked for none is not.
TEST(KeyboardMemory, FollowsASequenceOfApplies) {
    struct Apply {
        Edit edit;
        Steps expected;
    };
    // The entries share one record and one memory, so their order matters. Profile 2's level goes
    // 3, 0, 3, 4: the 0 sends nothing, the keyboard still holds 3, and only the 4 needs a command.
    const std::vector<Apply> applies = {
        {[](SettingsRecord& r) { r.Profiles[1].standardkey[31] = 0x1D; }, {"KeyMatrix 1", "DefinedKeys 1"}},
        {[](SettingsRecord& r) { r.Profiles[1].standardkey[31] = kDefaultKeyMatrix[31]; },
         {"KeyMatrix 1", "DefinedKeys 1"}},
        {[](SettingsRecord&) {}, {}},
        {[](SettingsRecord& r) { r.Profiles[2].iLtPulsation = 0; }, {}},
        {[](SettingsRecord& r) { r.Profiles[2].iLtPulsation = 3; }, {}},
        {[](SettingsRecord& r) { r.Profiles[2].iLtPulsation = 4; }, {"Lighting 2"}},
        {[](SettingsRecord& r) { r.CurrentProfile = 1; }, {"SelectProfile 1", "ReportRate 1"}},
        {[](SettingsRecord& r) { r.CurrentProfile = 0; }, {"SelectProfile 0", "ReportRate 0"}},
    };
    auto record = BaseRecord();
    KeyboardMemory memory;
    int keyboardProfile = 0;
    memory.Remember(*record, memory.Plan(*record, keyboardProfile));
    for (size_t i = 0; i < applies.size(); ++i) {
        SCOPED_TRACE("apply " + std::to_string(i));
        applies[i].edit(*record);
        const ApplyPlan plan = memory.Plan(*record, keyboardProfile);
        EXPECT_EQ(Described(plan), applies[i].expected);
        memory.Remember(*record, plan);
        // The next plan must be told the profile this apply left the keyboard on. Apply 6 is told
        // 0 and selects 1; apply 7 is told 1 and selects 0.
        keyboardProfile = record->CurrentProfile;
    }
}

}  // namespace
}  // namespace kestrava
