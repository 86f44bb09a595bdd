#include "monitor/link/ApplySettings.h"

#include <span>

#include "monitor/link/Encoders.h"
#include "monitor/link/Protocol.h"

namespace kestrava {
namespace {

using Kind = ApplyStep::Kind;

constexpr int kSelectPauseMs = 10;
constexpr int kMacroKeyPauseMs = 50;
constexpr int kLightingPauseMs = 50;

// Runs one step's sends and tells whether the link counted no failure meanwhile.
template <typename Send>
bool Reached(HidLink& link, Send send) {
    const int failedBefore = link.failedTransfers;
    send();
    return link.failedTransfers == failedBefore;
}

void SendSelect(HidLink& link, int profile) {
    CommandRecord select = SelectProfileCommand(static_cast<uint8_t>(profile));
    SendCommand(link, select);
    link.clock.SleepMs(kSelectPauseMs);
}

void SendReportRate(HidLink& link, const ProfileBlock& active) {
    CommandRecord rate = SetReportRateCommand(static_cast<uint8_t>(active.PollingRate & 0xFF),
                                              static_cast<uint8_t>(active.iResponTime & 0xFF));
    SendCommand(link, rate);
}

void SendKeyMatrix(HidLink& link, const ProfileBlock& profile, int p) {
    KeyMatrixBuild matrix = BuildKeyMatrix(profile);
    SetKeyMatrix(link, matrix.cells, p);
}

void SendDefinedKeys(HidLink& link, const ProfileBlock& profile, int p) {
    // The table's slots come from the matrix build: the same build as the matrix step's.
    KeyMatrixBuild matrix = BuildKeyMatrix(profile);
    DefinedKeyTable table = BuildDefinedKeys(profile, p, matrix);
    SetDefineKeymatrix(link, p, table);
}

void SendMacroStream(HidLink& link, const ProfileBlock& profile, int p, int key) {
    MacroKeyStream stream = BuildMacroKeyStream(profile, key);
    SetTKeyMacro2KB(link, p, key,
                    std::span<const uint8_t, protocol::kMacroStreamSentBytes>(
                        stream.data(), protocol::kMacroStreamSentBytes));
    link.clock.SleepMs(kMacroKeyPauseMs);
}

void SendLighting(HidLink& link, const ProfileBlock& profile, int p) {
    link.clock.SleepMs(kLightingPauseMs);
    uint8_t level = 0;
    uint8_t effect = 0;
    if (!LightingForProfile(profile, level, effect)) return;
    CommandRecord command = SetLightEffectCommand(static_cast<uint8_t>(p), level, effect);
    SendCommand(link, command);
}

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::SelectProfile:
            return "SelectProfile";
        case Kind::ReportRate:
            return "ReportRate";
        case Kind::KeyMatrix:
            return "KeyMatrix";
        case Kind::DefinedKeys:
            return "DefinedKeys";
        case Kind::MacroStream:
            return "MacroStream";
        case Kind::Lighting:
            return "Lighting";
    }
    return "?";
}

}  // namespace

std::string DescribeStep(const ApplyStep& step) {
    std::string text = std::string(KindName(step.kind)) + " " + std::to_string(step.profile);
    if (step.kind == Kind::MacroStream) text += "/" + std::to_string(step.macroKey);
    return text;
}

int AppliedProfile(const SettingsRecord& record) {
    return record.CurrentProfile >= 0 && record.CurrentProfile < kProfileCount ? record.CurrentProfile : 0;
}

ApplyPlan PlanFullApply(const SettingsRecord& record, std::optional<int> keyboardProfile) {
    const int current = AppliedProfile(record);
    ApplyPlan plan;
    // Without an answer the keyboard may be on any profile: select rather than guess.
    if (keyboardProfile != current) plan.push_back({Kind::SelectProfile, current});
    plan.push_back({Kind::ReportRate, current});
    for (int p = 0; p < kProfileCount; ++p) {
        plan.push_back({Kind::KeyMatrix, p});
        plan.push_back({Kind::DefinedKeys, p});
    }
    for (int p = 0; p < kProfileCount; ++p)
        for (int key = 0; key < kMacroKeyCount; ++key) plan.push_back({Kind::MacroStream, p, key});
    for (int p = 0; p < kProfileCount; ++p) plan.push_back({Kind::Lighting, p});
    return plan;
}

bool SendApplyStep(HidLink& link, const SettingsRecord& record, const ApplyStep& step) {
    if (step.profile < 0 || step.profile >= kProfileCount) return true;  // addresses nothing
    const ProfileBlock& profile = record.Profiles[step.profile];
    return Reached(link, [&] {
        switch (step.kind) {
            case Kind::SelectProfile:
                SendSelect(link, step.profile);
                break;
            case Kind::ReportRate:
                SendReportRate(link, profile);
                break;
            case Kind::KeyMatrix:
                SendKeyMatrix(link, profile, step.profile);
                break;
            case Kind::DefinedKeys:
                SendDefinedKeys(link, profile, step.profile);
                break;
            case Kind::MacroStream:
                if (step.macroKey >= 0 && step.macroKey < kMacroKeyCount)
                    SendMacroStream(link, profile, step.profile, step.macroKey);
                break;
            case Kind::Lighting:
                SendLighting(link, profile, step.profile);
                break;
        }
    });
}

ApplyPlan SendApplyPlan(HidLink& link, const SettingsRecord& record, const ApplyPlan& plan) {
    ApplyPlan failed;
    for (const ApplyStep& step : plan)
        if (!SendApplyStep(link, record, step)) failed.push_back(step);
    return failed;
}

bool LightingForProfile(const ProfileBlock& profile, uint8_t& level, uint8_t& effect) {
    if (profile.iLtPulsation < 1 || profile.iLtPulsation > 5) return false;
    level = static_cast<uint8_t>(profile.iLtPulsation - 1);
    effect = profile.LtEffectType >= 1 && profile.LtEffectType <= 3
                 ? static_cast<uint8_t>(profile.LtEffectType - 1)
                 : 0;
    return true;
}

ApplyPlan ApplySettingsToKeyboard(HidLink& link, SettingsRecord& record, const ApplyHooks& hooks) {
    if (hooks.reloadSettings) hooks.reloadSettings(record);
    const ApplyPlan failed = SendApplyPlan(link, record, PlanFullApply(record, AskCurProfile(link)));
    if (hooks.notifyFinished) hooks.notifyFinished();
    return failed;
}

}  // namespace kestrava
