/*
 * Formats in two passes: the first measures the text, the second writes it into a string of that
 * size.
 */
#include "monitor/link/DebugFormat.h"

#include <cstdarg>
#include <cstdio>

#include "platform/base/DebugOut.h"

namespace kestrava {
namespace {

std::string FormatArgs(const char* format, va_list args) {
    // The measuring pass uses up the list it is given, so it gets a copy.
    va_list copy;
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size <= 0) return {};
    // One extra byte for the terminating null, cut off again below.
    std::string text(static_cast<size_t>(size) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(size));
    return text;
}

}  // namespace

std::string FormatLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatArgs(format, args);
    va_end(args);
    return text;
}

void DebugLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatArgs(format, args);
    va_end(args);
    DebugOut(text);
}

}  // namespace kestrava
