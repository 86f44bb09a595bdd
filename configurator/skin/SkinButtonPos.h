#pragma once
// "BUTTONPOS" entries of skin files: "name,left,top,width,height[,more...],text".
// Standard library only, so the parser can be fuzzed on its own.

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrava {

struct SkinButtonPos {
    static constexpr std::size_t kMaxName = 39;   // 40 units with terminator
    static constexpr std::size_t kMaxText = 399;  // 400 units with terminator

    std::u16string name;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    std::u16string text;

    bool operator==(const SkinButtonPos&) const = default;
};

// name: the characters before the first comma; left, top, width and height: four decimal
// numbers read like "%d,%d,%d,%d" from just after the first comma (from the start when there
// is none); text: what follows the last comma, blanks around it removed. When fewer than four
// numbers parse, name and text are empty and the numbers that did parse are kept (others 0).
// Numbers beyond 32 bits saturate, and so do right and bottom.
SkinButtonPos ParseButtonPos(std::u16string_view value);

}  // namespace kestrava
