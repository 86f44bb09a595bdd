/*
 * Turns one comma-separated entry into a name, a rectangle and a text. ReadInt takes the numbers
 * one after another, moving a position the caller holds, while name and text are cut from the
 * original string at its first and last comma.
 */
#include "configurator/skin/SkinButtonPos.h"

#include <algorithm>
#include <limits>

namespace kestrava {

namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// One "%d" at pos: blanks, optional sign, at least one digit. Advances pos on success.
bool ReadInt(std::u16string_view text, std::size_t& pos, int32_t& out) {
    std::size_t i = pos;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    const std::size_t digitsStart = i;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // The cap of 2^40 keeps a long digit string from overflowing: ten times it plus 9 still
        // fits 64 bits. It also lies beyond the 32-bit range, so Saturate still clamps the result.
        magnitude = std::min<int64_t>(magnitude * 10 + (text[i] - u'0'), int64_t{1} << 40);
    }
    if (i == digitsStart) return false;
    out = Saturate(negative ? -magnitude : magnitude);
    pos = i;
    return true;
}

std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

SkinButtonPos ParseButtonPos(std::u16string_view value) {
    SkinButtonPos entry;
    const std::size_t firstComma = value.find(u',');
    std::size_t pos = firstComma == std::u16string_view::npos ? 0 : firstComma + 1;

    int32_t numbers[4] = {0, 0, 0, 0};
    int parsed = 0;
    while (parsed < 4 && ReadInt(value, pos, numbers[parsed])) {
        ++parsed;
        if (parsed < 4) {
            // The comma must follow the digits directly, since ReadInt skips blanks only in front
            // of a number: "a,10 ,20" stops after 10.
            if (pos >= value.size() || value[pos] != u',') break;
            ++pos;
        }
    }
    entry.left = numbers[0];
    entry.top = numbers[1];
    entry.right = Saturate(int64_t{numbers[0]} + numbers[2]);
    entry.bottom = Saturate(int64_t{numbers[1]} + numbers[3]);
    if (parsed < 4) return entry;

    entry.name = value.substr(0, std::min(firstComma, SkinButtonPos::kMaxName));
    // Four parsed numbers imply commas between them, so the search cannot fail here.
    const std::size_t lastComma = value.rfind(u',');
    entry.text = Trim(value.substr(lastComma + 1)).substr(0, SkinButtonPos::kMaxText);
    return entry;
}

}  // namespace kestrava
