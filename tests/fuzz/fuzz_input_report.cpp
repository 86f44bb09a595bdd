// Input reports as the keyboard (or anything claiming to be it) sends them, and the payload
// encoders on arbitrary profile entries. The first byte picks what the rest feeds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "monitor/link/Encoders.h"
#include "monitor/link/InputReader.h"
#include "platform/base/DebugOut.h"

namespace {

using namespace kestrava;

void CheckInputReport(std::span<const uint8_t> report) {
    if (report.size() > 65) report = report.first(65);
    auto profile = ProfileFromInputReport(report);
    if (profile && (*profile < 0 || *profile > 3)) std::abort();
    if (InputReportDebugLine(report).empty()) std::abort();
}

void CheckEncoders(std::span<const uint8_t> bytes) {
    auto profile = std::make_unique<ProfileBlock>();
    std::memset(profile.get(), 0, sizeof(ProfileBlock));
    std::memcpy(profile->standardkey, kDefaultKeyMatrix, kKeyMatrixSize);
    // The data overwrites the key matrix and the six macro-key entries, in that order.
    size_t keyBytes = std::min<size_t>(bytes.size(), kKeyMatrixSize);
    std::memcpy(profile->standardkey, bytes.data(), keyBytes);
    bytes = bytes.subspan(keyBytes);
    auto* entries = reinterpret_cast<uint8_t*>(profile->MacroKeyInfo);
    std::memcpy(entries, bytes.data(), std::min(bytes.size(), sizeof(MacroKeyInfo) * kMacroKeyCount));

    KeyMatrixBuild matrix = BuildKeyMatrix(*profile);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        uint8_t cell = matrix.slotCells[slot];
        if (cell != kNoSlotEntry && cell >= kKeyCellCount) std::abort();
    }
    DefinedKeyTable table = BuildDefinedKeys(*profile, 3, matrix);
    (void)table;
    for (int key = 0; key < kMacroKeyCount; ++key) {
        MacroKeyStream stream = BuildMacroKeyStream(*profile, key);
        if (stream[258] != 0 || stream[259] != 0) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        kestrava::SetDebugSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    std::span<const uint8_t> rest(data + 1, size - 1);
    if (data[0] & 1)
        CheckEncoders(rest);
    else
        CheckInputReport(rest);
    return 0;
}
