#pragma once
// Byte forms of INI files: detection on read, encoding on write. Internal to the INI engine.

#include <string>
#include <string_view>

#include "settings/IniFile.h"

namespace kestrava {

// BOM FF FE: UTF-16LE; BOM EF BB BF: UTF-8; no BOM: ASCII when every byte is, UTF-8 when the
// bytes are valid UTF-8, else 8-bit text in the Windows code page given (Ansi).
IniEncoding DetectIniEncoding(std::string_view bytes);
// The text after the byte order mark of a file in that encoding.
std::string_view WithoutByteOrderMark(std::string_view bytes, IniEncoding encoding);
// One line of a UTF-8 or UTF-16LE file (BOM and line end removed), decoded on its own: the lines
// of a file are decoded one at a time, so its whole text is never held beside them.
std::u16string DecodeWideLine(std::string_view line, IniEncoding encoding);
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
