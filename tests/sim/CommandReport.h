#pragma once
// A control command as the keyboard expects it: report ID 0, 7 record bytes, checksum.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/Firmware.h"

namespace kestrava::sim {

inline std::vector<uint8_t> Command(std::vector<uint8_t> record) {
    record.resize(8, 0);
    std::vector<uint8_t> report(9, 0);
    for (std::size_t i = 0; i < 7; ++i) report[i + 1] = record[i];
    report[8] = Checksum(std::span<const uint8_t, 8>(record.data(), 8));
    return report;
}

}  // namespace kestrava::sim
