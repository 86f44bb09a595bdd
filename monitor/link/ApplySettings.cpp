/*
 * Turns a settings record into a list of transfers and sends them to the keyboard in order. The
 * plan holds just kinds and indexes; a step's bytes are built from the record right before it is
 * sent, so the record must stay unchanged while a plan runs. Building and sending are two switches
 * over the step kind, joined by a byte vector whose length the sending side relies on. Failures
 * are read from the link's running counter, and the steps that raised it are returned as a new
 * plan.
 */
#include "monitor/link/ApplySettings.h"

#include <algorithm>
#include <span>

#include "monitor/link/Encoders.h"
#include "monitor/link/Protocol.h"

namespace kestrava {
namespace {

using Kind = ApplyStep::Kind;

// These pauses are slept in SendStep and counted again in StepPauseMs, so a change to one function
// must be matched in the other.
constexpr int kSelectPauseMs = 10;
constexpr int kMacroKeyPauseMs = 50;
constexpr int kLightingPauseMs = 50;

// Runs one step's sends and tells whether the link counted no failure meanwhile.
template <typename Send>
bool Reached(HidLink& link, Send send) {
    // The counter runs on across steps, so what matters is a rise during this send: going from 3
    // to 3 is success, from 3 to 4 a failure.
    const int failedBefore = link.failedTransfers;
    send();
    return link.failedTransfers == failedBefore;
}

using Payload = std::vector<uint8_t>;

Payload CommandPayload(const CommandRecord& command) {
    return Payload(command.bytes.begin(), command.bytes.end());
}

CommandRecord CommandFromPayload(const Payload& payload) {
    CommandRecord command;
    std::copy_n(payload.begin(), std::min(payload.size(), command.bytes.size()), command.bytes.begin());
    return command;
}

Payload MatrixPayload(const ProfileBlock& profile) {
    const KeyMatrixBuild matrix = BuildKeyMatrix(profile);
    return Payload(matrix.cells.begin(), matrix.cells.end());
}

Payload DefinedKeysPayload(const ProfileBlock& profile, int p) {
    // The table's slots come from the matrix build: the same build as the matrix step's.
    const DefinedKeyTable table = BuildDefinedKeys(profile, p, BuildKeyMatrix(profile));
    return Payload(table.begin(), table.end());
}

Payload MacroStreamPayload(const ProfileBlock& profile, int key) {
    const MacroKeyStream stream = BuildMacroKeyStream(profile, key);
    // Bytes of the stream past kMacroStreamSentBytes are dropped here, which gives the exact
    // length SendStep reads.
    return Payload(stream.begin(), stream.begin() + protocol::kMacroStreamSentBytes);
}

Payload LightingPayload(const ProfileBlock& profile, int p) {
    uint8_t level = 0;
    uint8_t effect = 0;
    if (!LightingForProfile(profile, level, effect)) return {};
    return CommandPayload(SetLightEffectCommand(static_cast<uint8_t>(p), level, effect));
}

// The fixed-size spans read from payload.data() without a length check, so payload must come from
// StepPayload for this same step; an empty one is handled just for lighting.
void SendStep(HidLink& link, const ApplyStep& step, const Payload& payload) {
    using protocol::kDefinedKeyBytes;
    using protocol::kKeyMatrixBytes;
    using protocol::kMacroStreamSentBytes;
    switch (step.kind) {
        case Kind::SelectProfile: {
            CommandRecord select = CommandFromPayload(payload);
            SendCommand(link, select);
            link.clock.SleepMs(kSelectPauseMs);
            break;
        }
        case Kind::ReportRate: {
            CommandRecord rate = CommandFromPayload(payload);
            SendCommand(link, rate);
            break;
        }
        case Kind::KeyMatrix:
            SetKeyMatrix(link, std::span<const uint8_t, kKeyMatrixBytes>(payload.data(), kKeyMatrixBytes),
                         step.profile);
            break;
        case Kind::DefinedKeys:
            SetDefineKeymatrix(link, step.profile,
                               std::span<const uint8_t, kDefinedKeyBytes>(payload.data(), kDefinedKeyBytes));
            break;
        case Kind::MacroStream:
            SetTKeyMacro2KB(link, step.profile, step.macroKey,
                            std::span<const uint8_t, kMacroStreamSentBytes>(payload.data(), kMacroStreamSentBytes));
            link.clock.SleepMs(kMacroKeyPauseMs);
            break;
        case Kind::Lighting: {
            // Slept before the command and even when none follows, so the step takes the time
            // StepPauseMs reports for it.
            link.clock.SleepMs(kLightingPauseMs);
            if (payload.empty()) break;  // the profile asks for no lighting command
            CommandRecord lighting = CommandFromPayload(payload);
            SendCommand(link, lighting);
            break;
        }
    }
}

// Guards the indexes into Profiles and the macro keys. macroKey is ignored for the other kinds, so
// a KeyMatrix step with macroKey 99 still passes.
bool Addressable(const ApplyStep& step) {
    if (step.profile < 0 || step.profile >= kProfileCount) return false;
    return step.kind != Kind::MacroStream || (step.macroKey >= 0 && step.macroKey < kMacroKeyCount);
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
    // One report rate goes out, the current profile's, while the loops below cover the four
    // profiles. With six macro keys that makes 1 + 8 + 24 + 4 = 37 steps, or 38 with the select.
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

std::vector<uint8_t> StepPayload(const SettingsRecord& record, const ApplyStep& step) {
    if (!Addressable(step)) return {};
    const ProfileBlock& profile = record.Profiles[step.profile];
    switch (step.kind) {
        case Kind::SelectProfile:
            return CommandPayload(SelectProfileCommand(static_cast<uint8_t>(step.profile)));
        case Kind::ReportRate:
            // Just the low bytes travel: a PollingRate of 300 would go out as 44.
            return CommandPayload(SetReportRateCommand(static_cast<uint8_t>(profile.PollingRate & 0xFF),
                                                       static_cast<uint8_t>(profile.iResponTime & 0xFF)));
        case Kind::KeyMatrix:
            return MatrixPayload(profile);
        case Kind::DefinedKeys:
            return DefinedKeysPayload(profile, step.profile);
        case Kind::MacroStream:
            return MacroStreamPayload(profile, step.macroKey);
        case Kind::Lighting:
            return LightingPayload(profile, step.profile);
    }
    return {};
}

int StepPauseMs(const ApplyStep& step) {
    using namespace protocol;
    switch (step.kind) {
        case Kind::SelectProfile:
            return kSelectPauseMs;
        case Kind::ReportRate:
            return 0;
        case Kind::KeyMatrix:
            return static_cast<int>(kKeyMatrixReports) * kKeyMatrixPauseMs;
        case Kind::DefinedKeys:
            return static_cast<int>(kDefinedKeyReports) * kSmallBulkPauseMs;
        case Kind::MacroStream:
            return static_cast<int>(kMacroStreamReports) * kSmallBulkPauseMs + kMacroKeyPauseMs;
        case Kind::Lighting:
            return kLightingPauseMs;
    }
    return 0;
}

bool SendApplyStep(HidLink& link, const SettingsRecord& record, const ApplyStep& step) {
    // Counted as success so that SendApplyPlan does not list a step that no retry could send.
    if (!Addressable(step)) return true;  // addresses nothing
    const std::vector<uint8_t> payload = StepPayload(record, step);
    return Reached(link, [&] { SendStep(link, step, payload); });
}

ApplyPlan SendApplyPlan(HidLink& link, const SettingsRecord& record, const ApplyPlan& plan,
                        const StepSent& stepSent) {
    ApplyPlan failed;
    for (size_t i = 0; i < plan.size(); ++i) {
        // A failed step does not stop the run: later steps are still sent, and the failed ones
        // keep their plan order, so the result can be passed back in as a plan.
        if (!SendApplyStep(link, record, plan[i])) failed.push_back(plan[i]);
        if (stepSent) stepSent(i);
    }
    return failed;
}

bool LightingForProfile(const ProfileBlock& profile, uint8_t& level, uint8_t& effect) {
    // Outside 1 to 5 nothing is written to level or effect, so callers must check the result
    // first. Inside, values shift down by one: iLtPulsation 3 with LtEffectType 2 gives level 2
    // and effect 1, while an LtEffectType of 7 falls back to effect 0.
    if (profile.iLtPulsation < 1 || profile.iLtPulsation > 5) return false;
    level = static_cast<uint8_t>(profile.iLtPulsation - 1);
    effect = profile.LtEffectType >= 1 && profile.LtEffectType <= 3
                 ? static_cast<uint8_t>(profile.LtEffectType - 1)
                 : 0;
    return true;
}

ApplyPlan ApplySettingsToKeyboard(HidLink& link, SettingsRecord& record, const ApplyHooks& hooks) {
    if (hooks.reloadSettings) hooks.reloadSettings(record);
    // The reload must come first, since both the plan's current profile and the payloads are read
    // from the record. The finish hook below runs even when steps failed.
    const ApplyPlan failed = SendApplyPlan(link, record, PlanFullApply(record, AskCurProfile(link)));
    if (hooks.notifyFinished) hooks.notifyFinished();
    return failed;
}

}  // namespace kestrava
