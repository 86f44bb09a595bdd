#include "monitor/link/KeyboardMemory.h"

namespace kestrava {
namespace {

using Kind = ApplyStep::Kind;

// What an item holds after the step: its payload; for the report rate also the profile the
// keyboard was on (the plan selects the record's profile first), in case the keyboard keeps a
// rate per profile.
std::vector<uint8_t> HeldAfter(const SettingsRecord& record, const ApplyStep& step) {
    std::vector<uint8_t> held = StepPayload(record, step);
    if (step.kind == Kind::ReportRate && !held.empty()) held.push_back(static_cast<uint8_t>(step.profile));
    return held;
}

}  // namespace

void KeyboardMemory::Forget() {
    known_ = false;
    held_.fill(std::nullopt);
}

// Report rate, then per profile matrix and table, the macro streams, the lighting commands.
std::optional<size_t> KeyboardMemory::ItemOf(const ApplyStep& step) {
    if (step.profile < 0 || step.profile >= kProfileCount) return std::nullopt;
    const auto p = static_cast<size_t>(step.profile);
    constexpr size_t kMatrices = 1;
    constexpr size_t kTables = kMatrices + kProfileCount;
    constexpr size_t kStreams = kTables + kProfileCount;
    constexpr size_t kLighting = kStreams + kProfileCount * kMacroKeyCount;
    switch (step.kind) {
        case Kind::SelectProfile:
            return std::nullopt;  // asked of the keyboard at every apply, never remembered
        case Kind::ReportRate:
            return 0;
        case Kind::KeyMatrix:
            return kMatrices + p;
        case Kind::DefinedKeys:
            return kTables + p;
        case Kind::MacroStream:
            if (step.macroKey < 0 || step.macroKey >= kMacroKeyCount) return std::nullopt;
            return kStreams + p * kMacroKeyCount + static_cast<size_t>(step.macroKey);
        case Kind::Lighting:
            return kLighting + p;
    }
    return std::nullopt;
}

bool KeyboardMemory::Holds(const SettingsRecord& record, const ApplyStep& step) const {
    const std::vector<uint8_t> payload = HeldAfter(record, step);
    // A step without payload sends nothing but its pause: the keyboard keeps what it has either way.
    if (payload.empty()) return true;
    const std::optional<size_t> item = ItemOf(step);
    return item && held_[*item] == payload;
}

ApplyPlan KeyboardMemory::Plan(const SettingsRecord& record, std::optional<int> keyboardProfile) const {
    const ApplyPlan full = PlanFullApply(record, keyboardProfile);
    if (!known_) return full;
    const bool selects = !full.empty() && full.front().kind == Kind::SelectProfile;
    ApplyPlan plan;
    for (const ApplyStep& step : full) {
        bool send = !Holds(record, step);
        if (step.kind == Kind::SelectProfile) send = true;
        // The rate follows a select, whatever the keyboard keeps per profile.
        if (step.kind == Kind::ReportRate) send = send || selects;
        // A matrix and its table are one unit: the table's slots are the matrix's.
        if (step.kind == Kind::KeyMatrix || step.kind == Kind::DefinedKeys) {
            const ApplyStep matrix{Kind::KeyMatrix, step.profile};
            const ApplyStep table{Kind::DefinedKeys, step.profile};
            send = !Holds(record, matrix) || !Holds(record, table);
        }
        if (send) plan.push_back(step);
    }
    return plan;
}

void KeyboardMemory::Remember(const SettingsRecord& record, const ApplyPlan& plan) {
    for (const ApplyStep& step : plan) {
        const std::optional<size_t> item = ItemOf(step);
        std::vector<uint8_t> payload = HeldAfter(record, step);
        if (item && !payload.empty()) held_[*item] = std::move(payload);
    }
    // A plan made while nothing was known is the full push: from now on everything is known.
    known_ = true;
}

}  // namespace kestrava
