#pragma once
// Names compared ignoring case as Windows compares them: each UTF-16 unit upcased on its own
// through the simple (one-unit) upper-case mapping, so "ÉTÉ" equals "été" and "ß" stays "ß".

#include <string_view>

namespace kestrava {

char16_t UpperCaseUnit(char16_t unit);
bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b);

}  // namespace kestrava
