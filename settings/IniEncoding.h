#pragma once
// Byte forms of INI files: detection on read, encoding on write. Internal to the INI engine.

#include <string>
#include <string_view>

#include "settings/IniFile.h"

namespace kestrava {

struct DecodedIniText {
    std::u16string text;
    IniEncoding encoding = IniEncoding::Ascii;
};

// BOM FF FE: UTF-16LE; BOM EF BB BF: UTF-8; no BOM: ASCII when every byte is, UTF-8 when the
// bytes are valid UTF-8, else 8-bit text in the Windows code page given (Ansi).
DecodedIniText DecodeIniBytes(std::string_view bytes, int codePage);
IniEncoding DetectIniEncoding(std::string_view bytes);
// 8-bit text (ASCII or the code page), for decoding a file line by line.
std::u16string DecodeEightBit(std::string_view bytes, int codePage);

// Whether every unit of text survives the encoding (Ansi: in the code page).
bool FitsEncoding(std::u16string_view text, IniEncoding encoding, int codePage);

// The bytes of text in the encoding, with its BOM where it has one. Units that do not fit
// become '?' (callers check FitsEncoding first).
std::string EncodeIniText(std::u16string_view text, IniEncoding encoding, int codePage);
// The same in pieces: the BOM once, then each piece appended.
std::string_view IniByteOrderMark(IniEncoding encoding);
void AppendIniText(std::string& out, std::u16string_view text, IniEncoding encoding, int codePage);

}  // namespace kestrava
