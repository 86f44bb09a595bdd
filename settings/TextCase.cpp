/*
 * Upcases single UTF-16 units through a table of ranges and compares strings with it, without
 * building upcased copies.
 */
#include "settings/TextCase.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace kestrava {

namespace {

struct CaseRange {
    char16_t first;
    char16_t last;
    int32_t delta;
    int32_t stride;
};

// Has to be sorted by first and free of overlaps, since UpperCaseUnit binary-searches it and
// examines just one range.
constexpr CaseRange kUpperCase[] = {
#include "settings/UpperCaseTable.inc"
};

}  // namespace

char16_t UpperCaseUnit(char16_t unit) {
    if (unit < 0x80) return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 32) : unit;
    const auto* range = std::upper_bound(std::begin(kUpperCase), std::end(kUpperCase), unit,
                                         [](char16_t u, const CaseRange& r) { return u < r.first; });
    if (range == std::begin(kUpperCase)) return unit;
    --range;
    // With a stride of 2, every second unit from first is mapped and those between come back
    // unchanged.
    if (unit > range->last || (unit - range->first) % range->stride != 0) return unit;
    return static_cast<char16_t>(unit + range->delta);
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && UpperCaseUnit(a[i]) != UpperCaseUnit(b[i])) return false;
    return true;
}

}  // namespace kestrava
