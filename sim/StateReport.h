#pragma once
// The keyboard's state as readable text and as JSON (the format `kestrava-sim state` prints).

#include "sim/Firmware.h"

#include <string>

namespace kestrava::sim {

struct StateView {
    const Firmware& firmware;
    bool plugged = true;
    uint32_t attachment = 1;
};

std::string StateText(const StateView& view);
std::string StateJson(const StateView& view, bool withReports);

}  // namespace kestrava::sim
