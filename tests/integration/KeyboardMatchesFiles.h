/*
 * Builds the expected keyboard contents by loading the settings files over the defaults into a
 * fresh record and running each profile through the encoders, then holds the results against the
 * numbers and hex strings in the state JSON. Values that exist once for the whole keyboard are
 * checked first, then those of each profile; the defined-key table is built from that profile's
 * key matrix, so the matrix comes first. Mismatches are gathered as text instead of asserted, so
 * one call reports them together.
 */
#pragma once
// Compares what the virtual keyboard holds (`kestrava-sim state --json`) with what the settings
// files say, through the monitor's own encoders: after an apply, whatever faults came in between,
// the two must agree.

#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "monitor/link/ApplySettings.h"
#include "monitor/link/Encoders.h"
#include "protocol/KestravaProtocol.h"
#include "settings/IniFile.h"
#include "settings/SettingsFiles.h"

namespace kestrava::ostrum::integration {

// Lower case with a leading zero, so 0x0A gives "0a"; the result is compared as text with the
// JSON, where case and padding count.
inline std::string HexOf(std::span<const uint8_t> bytes) {
    std::string text;
    char two[3];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        text += two;
    }
    return text;
}

// Every way the keyboard differs from the files of the settings folder; empty when it holds
// exactly what they say. Reads the files without writing anything.
inline std::string KeyboardDiffersFromFiles(const QJsonObject& state, const std::string& folder) {
    auto record = std::make_unique<SettingsRecord>();
    SetAllProfileDefaults(*record);
    const IniDocument config = IniDocument::Load(ConfigFilePath(folder));
    record->CurrentProfile = config.GetInt("Setting", "CurrentProfile", -1);
    for (int p = 0; p < kProfileCount; ++p) ReadProfileFile(record->Profiles[p], ProfileFilePath(folder, p));

    std::string differs;
    const auto check = [&](bool same, const std::string& what) {
        if (!same) differs += " " + what + ";";
    };
    const int current = record->CurrentProfile;
    check(state.value("active_profile").toInt(-1) == current,
          "active profile " + std::to_string(state.value("active_profile").toInt(-1)) + ", files " +
              std::to_string(current));
    // Rate and response time belong to the profile AppliedProfile picks, not to the raw
    // CurrentProfile, which is -1 when config.ini has none and could not index Profiles.
    const int applied = AppliedProfile(*record);
    check(state.value("report_rate").toInt() == (record->Profiles[applied].PollingRate & 0xFF),
          "report rate");
    check(state.value("response_time").toInt() == (record->Profiles[applied].iResponTime & 0xFF),
          "response time");
    const QJsonArray profiles = state.value("profiles").toArray();
    // Stops here because the loop below indexes the array once for each profile.
    if (profiles.size() != kProfileCount) return differs + " four profiles;";
    for (int p = 0; p < kProfileCount; ++p) {
        const ProfileBlock& profile = record->Profiles[p];
        const QJsonObject held = profiles[p].toObject();
        const std::string of = " of profile " + std::to_string(p);
        const KeyMatrixBuild matrix = BuildKeyMatrix(profile);
        check(held.value("key_matrix").toString().toStdString() == HexOf(matrix.cells), "key matrix" + of);
        const DefinedKeyTable table = BuildDefinedKeys(profile, p, matrix);
        check(held.value("defined_keys").toString().toStdString() == HexOf(table), "defined keys" + of);
        const QJsonArray streams = held.value("macro_streams").toArray();
        for (int key = 0; key < kMacroKeyCount; ++key) {
            const MacroKeyStream stream = BuildMacroKeyStream(profile, key);
            check(streams[key].toString().toStdString() ==
                      HexOf(std::span<const uint8_t>(stream.data(), protocol::kMacroStreamSentBytes)),
                  "macro stream " + std::to_string(key) + of);
        }
        uint8_t level = 0, effect = 0;
        // A profile that yields no lighting command leaves the keyboard's lighting unchecked.
        if (LightingForProfile(profile, level, effect)) {
            const QJsonObject lighting = held.value("lighting").toObject();
            check(lighting.value("level").toInt() == level && lighting.value("effect").toInt() == effect,
                  "lighting" + of);
        }
    }
    return differs;
}

}  // namespace kestrava::ostrum::integration
