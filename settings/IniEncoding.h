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
// bytes are valid UTF-8, else 8-bit text in the Windows Western code page (1252).
DecodedIniText DecodeIniBytes(std::string_view bytes);
IniEncoding DetectIniEncoding(std::string_view bytes);
// 8-bit text (ASCII or code page 1252), for decoding a file line by line.
std::u16string DecodeEightBit(std::string_view bytes);

// Whether every unit of text survives the encoding.
bool FitsEncoding(std::u16string_view text, IniEncoding encoding);

// The bytes of text in the encoding, with its BOM where it has one. Units that do not fit
// become '?' (callers check FitsEncoding first).
std::string EncodeIniText(std::u16string_view text, IniEncoding encoding);
// The same in pieces: the BOM once, then each piece appended.
std::string_view IniByteOrderMark(IniEncoding encoding);
void AppendIniText(std::string& out, std::u16string_view text, IniEncoding encoding);

}  // namespace kestrava
