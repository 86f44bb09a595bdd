#pragma once
// The HID backend a program talks to: the machine's devices, or the virtual keyboard.

#include <memory>
#include <string>

#include "platform/hid/HidBackend.h"

namespace kestrava {

enum class HidDeviceKind { Hardware, Virtual };

// socketPath is the virtual keyboard's socket; empty means its default place.
std::unique_ptr<HidBackend> CreateHidBackend(HidDeviceKind kind, const std::string& socketPath = {});

// Whether a virtual keyboard serves the socket (empty: its default place), plugged or not.
bool VirtualKeyboardServed(const std::string& socketPath = {});

}  // namespace kestrava
