#pragma once
// The Windows ANSI code pages: 8-bit settings files are written on Windows in the machine's own
// code page, so they are read in the one the user's locale implies, as Wine chooses it.

#include <string>
#include <string_view>

namespace kestrava {

// The code page of a POSIX locale name ("ru_RU.UTF-8" -> 1251, "ja_JP" -> 932, "sr_RS@latin"
// -> 1250); 1252 for every language without one of its own.
int CodePageForLocale(std::string_view locale);
// The code page of the locale in LC_ALL, else LC_CTYPE, else LANG.
int UserCodePage();

// Every byte sequence decodes; bytes that the code page does not assign become U+FFFD.
std::u16string DecodeCodePage(std::string_view bytes, int codePage);
// False when a unit of text has no bytes in the code page (out is then incomplete).
bool EncodeCodePage(std::u16string_view text, int codePage, std::string& out);

}  // namespace kestrava
