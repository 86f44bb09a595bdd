// Encoding every payload of the four profiles (what one apply run sends besides its commands).

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "monitor/link/Encoders.h"

namespace {

using namespace kestrava;

// Four profiles with remapped keys and full macros: the heaviest realistic apply.
std::unique_ptr<SettingsRecord> BusyRecord() {
    auto record = std::make_unique<SettingsRecord>();
    std::memset(record.get(), 0, sizeof(SettingsRecord));
    for (int p = 0; p < kProfileCount; ++p) {
        ProfileBlock& profile = record->Profiles[p];
        std::memcpy(profile.standardkey, kDefaultKeyMatrix, kKeyMatrixSize);
        // Positions 45 to 64 get codes from 0x04 to 0x1D, shifted by one per profile so that the
        // four matrices differ: position 45 gets 0x17 in profile 0 (45 % 26 = 19) and 0x18 in
        // profile 1.
        for (int k = 45; k < 45 + 20; ++k) profile.standardkey[k] = static_cast<uint8_t>(0x04 + (k + p) % 26);
        const uint8_t kinds[kMacroKeyCount] = {3, 3, 2, 6, 9, 10};
        for (int key = 0; key < kMacroKeyCount; ++key) {
            MacroKeyInfo& entry = profile.MacroKeyInfo[key];
            entry.Kind = kinds[key];
            entry.Modifiers = 1;
            entry.KeyCode = key == 3 ? 0xB0 : 0x1D;
            entry.RepeatCount = 1;
            entry.EventCount = kMaxMacroEvents;
            // The event list is filled to its limit whatever the key's kind. Codes repeat after 26
            // events, the second value alternates between 1 and 2, and the third grows by 37:
            // event 27 is {0x05, 2, 999}.
            for (int i = 0; i < kMaxMacroEvents; ++i)
                entry.Events[i] = {static_cast<uint8_t>(0x04 + i % 26), static_cast<uint8_t>(1 + i % 2),
                                   static_cast<uint16_t>(i * 37)};
        }
    }
    return record;
}

// The record is built before the loop, so only the encoding is timed. BuildDefinedKeys takes the
// matrix built from the same profile, hence the order of the calls; DoNotOptimize keeps the
// compiler from dropping results that nothing reads.
void BM_AllPayloadsOfFourProfiles(benchmark::State& state) {
    auto record = BusyRecord();
    for (auto _ : state) {
        for (int p = 0; p < kProfileCount; ++p) {
            KeyMatrixBuild matrix = BuildKeyMatrix(record->Profiles[p]);
            DefinedKeyTable table = BuildDefinedKeys(record->Profiles[p], p, matrix);
            benchmark::DoNotOptimize(matrix);
            benchmark::DoNotOptimize(table);
            for (int key = 0; key < kMacroKeyCount; ++key) {
                MacroKeyStream stream = BuildMacroKeyStream(record->Profiles[p], key);
                benchmark::DoNotOptimize(stream);
            }
        }
    }
}
BENCHMARK(BM_AllPayloadsOfFourProfiles)->Unit(benchmark::kMicrosecond);

// Profile 0 alone and no macro streams, which shows the share of these two tables in the figure
// above.
void BM_KeyMatrixAndDefinedKeys(benchmark::State& state) {
    auto record = BusyRecord();
    for (auto _ : state) {
        KeyMatrixBuild matrix = BuildKeyMatrix(record->Profiles[0]);
        DefinedKeyTable table = BuildDefinedKeys(record->Profiles[0], 0, matrix);
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(BM_KeyMatrixAndDefinedKeys)->Unit(benchmark::kMicrosecond);

// One stream, for key 0 of profile 0, whose event list is full.
void BM_FullMacroStream(benchmark::State& state) {
    auto record = BusyRecord();
    for (auto _ : state) {
        MacroKeyStream stream = BuildMacroKeyStream(record->Profiles[0], 0);
        benchmark::DoNotOptimize(stream);
    }
}
BENCHMARK(BM_FullMacroStream)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
