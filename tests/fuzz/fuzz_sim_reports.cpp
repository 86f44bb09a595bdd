// kestrava-sim's firmware fed any sequence of reports: it must refuse what is malformed, never
// crash, and its state must stay readable (decoded into text and JSON).
//
// Input: a series of [op][length][bytes...]; op % 4 picks set-feature, get-feature, output report
// or a macro stream decoded on its own.

#include "sim/Decode.h"
#include "sim/Firmware.h"
#include "sim/StateReport.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    double now = 0;
    kestrava::sim::Firmware firmware([&now] { return now += 1; });
    size_t pos = 0;
    while (pos + 2 <= size) {
        uint8_t op = data[pos];
        size_t length = data[pos + 1];
        pos += 2;
        length = std::min(length, size - pos);
        std::vector<uint8_t> bytes(data + pos, data + pos + length);
        pos += length;
        switch (op % 4) {
            case 0:
                firmware.SetFeature(bytes);
                break;
            case 1:
                firmware.GetFeature(bytes);
                break;
            case 2:
                firmware.WriteOutput(bytes);
                break;
            default: {
                bytes.resize(kestrava::sim::kMacroStreamBytes);
                kestrava::sim::DecodeMacroStream(bytes);
            }
        }
    }
    kestrava::sim::StateView view{firmware};
    kestrava::sim::StateText(view);
    kestrava::sim::StateJson(view, true);
    return 0;
}
