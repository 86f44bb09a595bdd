#pragma once
// printf-style formatting of the link's fixed debug lines.

#include <string>

namespace kestrava {

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string
FormatLine(const char* format, ...);

// Formats and writes one line to the debug channel.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void DebugLine(const char* format, ...);

}  // namespace kestrava
