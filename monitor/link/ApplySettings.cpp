#include "monitor/link/ApplySettings.h"

#include <span>

#include "monitor/link/Encoders.h"
#include "monitor/link/Protocol.h"

namespace kestrava {
namespace {

constexpr int kSelectPauseMs = 10;
constexpr int kMacroKeyPauseMs = 50;
constexpr int kLightingPauseMs = 50;

// A CurrentProfile outside 0..3 (a damaged file or shared block) addresses no profile: use 0.
int BoundedProfile(int32_t profile) {
    return profile >= 0 && profile < kProfileCount ? profile : 0;
}

void SendKeyTables(HidLink& link, const SettingsRecord& record) {
    for (int p = 0; p < kProfileCount; ++p) {
        const ProfileBlock& profile = record.Profiles[p];
        KeyMatrixBuild matrix = BuildKeyMatrix(profile);
        SetKeyMatrix(link, matrix.cells, p);
        DefinedKeyTable table = BuildDefinedKeys(profile, p, matrix);
        SetDefineKeymatrix(link, p, table);
    }
}

void SendMacroStreams(HidLink& link, const SettingsRecord& record) {
    for (int p = 0; p < kProfileCount; ++p) {
        for (int key = 0; key < kMacroKeyCount; ++key) {
            MacroKeyStream stream = BuildMacroKeyStream(record.Profiles[p], key);
            SetTKeyMacro2KB(link, p, key,
                            std::span<const uint8_t, protocol::kMacroStreamSentBytes>(
                                stream.data(), protocol::kMacroStreamSentBytes));
            link.clock.SleepMs(kMacroKeyPauseMs);
        }
    }
}

void SendLighting(HidLink& link, const SettingsRecord& record) {
    for (int p = 0; p < kProfileCount; ++p) {
        link.clock.SleepMs(kLightingPauseMs);
        uint8_t level = 0;
        uint8_t effect = 0;
        if (!LightingForProfile(record.Profiles[p], level, effect)) continue;
        CommandRecord command = SetLightEffectCommand(static_cast<uint8_t>(p), level, effect);
        SendCommand(link, command);
    }
}

}  // namespace

bool LightingForProfile(const ProfileBlock& profile, uint8_t& level, uint8_t& effect) {
    if (profile.iLtPulsation < 1 || profile.iLtPulsation > 5) return false;
    level = static_cast<uint8_t>(profile.iLtPulsation - 1);
    effect = profile.LtEffectType >= 1 && profile.LtEffectType <= 3
                 ? static_cast<uint8_t>(profile.LtEffectType - 1)
                 : 0;
    return true;
}

int ApplySettingsToKeyboard(HidLink& link, SettingsRecord& record, const ApplyHooks& hooks) {
    const int failedBefore = link.failedTransfers;
    if (hooks.reloadSettings) hooks.reloadSettings(record);

    int current = BoundedProfile(record.CurrentProfile);
    if (ReadCurProfile(link) != current) {
        CommandRecord select = SelectProfileCommand(static_cast<uint8_t>(current));
        SendCommand(link, select);
        link.clock.SleepMs(kSelectPauseMs);
    }

    const ProfileBlock& active = record.Profiles[current];
    CommandRecord rate = SetReportRateCommand(static_cast<uint8_t>(active.PollingRate & 0xFF),
                                              static_cast<uint8_t>(active.iResponTime & 0xFF));
    SendCommand(link, rate);

    SendKeyTables(link, record);
    SendMacroStreams(link, record);
    SendLighting(link, record);

    if (hooks.notifyFinished) hooks.notifyFinished();
    return link.failedTransfers - failedBefore;
}

}  // namespace kestrava
