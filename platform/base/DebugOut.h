#pragma once
// The debug-output channel: one fixed line per event, for developers and support.
// Standard library only, so the settings library can use it too.

#include <functional>
#include <string_view>

namespace kestrava {

// Writes text to stderr when KESTRAVA_DEBUG=1 (or EnableDebugOutput was called), else drops it.
void DebugOut(std::string_view text);
void EnableDebugOutput(bool on);

// Tests capture the channel; an empty function restores the default.
using DebugSink = std::function<void(std::string_view)>;
void SetDebugSink(DebugSink sink);

}  // namespace kestrava
