#pragma once
// Report lengths of the top-level collections of a HID report descriptor, as the Windows HID
// class computes them (largest report of each kind, plus one byte for the report ID, 0 when
// the collection has no report of that kind). Used where the system gives only the descriptor.

#include <cstdint>
#include <span>
#include <vector>

namespace kestrava {

struct TopLevelCollection {
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    uint16_t inputReportLength = 0;
    uint16_t outputReportLength = 0;
    uint16_t featureReportLength = 0;
};

// Descriptor bytes are outside input: malformed items end the parse, keeping what was complete.
std::vector<TopLevelCollection> ParseReportDescriptor(std::span<const uint8_t> descriptor);

}  // namespace kestrava
