// Skin "BUTTONPOS" values: the bytes are taken as UTF-16 units.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "configurator/skin/SkinButtonPos.h"

// Two bytes make one unit, low byte first, so 2C 00 becomes a comma; an odd last byte is dropped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::u16string value;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        value.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const kestrava::SkinButtonPos entry = kestrava::ParseButtonPos(value);
    if (entry.name.size() > kestrava::SkinButtonPos::kMaxName) std::abort();
    if (entry.text.size() > kestrava::SkinButtonPos::kMaxText) std::abort();
    // A name can only come from a value with a comma in it.
    if (!entry.name.empty() && value.find(u',') == std::u16string::npos) std::abort();
    // Parsing must depend on the value alone: a second pass gives an equal entry.
    if (!(kestrava::ParseButtonPos(value) == entry)) std::abort();
    return 0;
}
