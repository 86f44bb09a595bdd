/*
 * Turns the bytes of a settings file into UTF-16 text and back. Reading starts with detection,
 * which looks at the byte order mark and then at the bytes themselves; the answer selects the
 * decoder for each line, and the same value later selects the encoder. UTF-8 and UTF-16LE are
 * handled here in full, while 8-bit text with bytes above 0x7F goes to the code page functions.
 * Nothing is kept between calls, so the encoding and code page found on read have to be passed in
 * again on write.
 */
#include "settings/IniEncoding.h"

#include "settings/CodePage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace kestrava {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Code points past U+FFFF become a surrogate pair: U+1F600 leaves 0xF600 after the subtraction,
// whose top bits 0x3D give 0xD83D and low ten bits 0x200 give 0xDE00.
void AppendCodePoint(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// Decodes one UTF-8 sequence at bytes[i]; returns its length, or 0 when it is not valid.
std::size_t DecodeUtf8At(std::string_view bytes, std::size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    std::size_t length;
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        length = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop, so a sequence cut off by the end of the text is invalid and no byte
    // past it is read.
    if (bytes.size() - i < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(bytes[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms are refused here: C0 80 decodes to 0, below the 0x80 that two bytes must
    // reach. So are surrogates and values past U+10FFFF. cp has been overwritten by then, so it
    // means something only when the result is not 0.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

bool IsValidUtf8(std::string_view bytes) {
    char32_t cp;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = DecodeUtf8At(bytes, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

bool IsAscii(std::string_view bytes) {
    // Eight bytes at a time: files are mostly long hex lines.
    uint64_t any = 0;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        any |= word;
    }
    // The last bytes, up to seven, land in the low byte of the accumulator, where the mask's
    // lowest 0x80 tests them.
    for (; i < bytes.size(); ++i) any |= static_cast<unsigned char>(bytes[i]);
    return (any & 0x8080808080808080ull) == 0;
}

std::u16string DecodeUtf16Le(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return out;
}

}  // namespace

std::u16string DecodeEightBit(std::string_view bytes, int codePage) {
    // Copying unit by unit is right only because each byte is below 0x80; a higher one could be
    // sign-extended where char is signed.
    if (IsAscii(bytes)) return std::u16string(bytes.begin(), bytes.end());
    return DecodeCodePage(bytes, codePage);
}

namespace {

bool HasLoneSurrogate(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsHighSurrogate(text[i])) {
            if (i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
                ++i;
                continue;
            }
            return true;
        }
        if (IsLowSurrogate(text[i])) return true;
    }
    return false;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    char32_t cp;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = DecodeUtf8At(text, i, cp);
        if (n == 0) {
            // Only one byte is passed over, so decoding picks up again at the next possible start:
            // E2 82 41 gives two U+FFFD and then A.
            out.push_back(kReplacement);
            ++i;
        } else {
            AppendCodePoint(out, cp);
            i += n;
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (IsHighSurrogate(cp) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(cp) || IsLowSurrogate(cp)) {
            // A half without its partner still has to come out as valid UTF-8, so it is written as
            // U+FFFD, bytes EF BF BD.
            cp = kReplacement;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// The order matters: EF BB BF is itself valid UTF-8 and pure ASCII is too, so the later tests
// would swallow the earlier cases. An empty file counts as ASCII.
IniEncoding DetectIniEncoding(std::string_view bytes) {
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return IniEncoding::Utf16Le;
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return IniEncoding::Utf8Bom;
    if (IsAscii(bytes)) return IniEncoding::Ascii;
    return IsValidUtf8(bytes) ? IniEncoding::Utf8 : IniEncoding::Ansi;
}

std::string_view WithoutByteOrderMark(std::string_view bytes, IniEncoding encoding) {
    // substr throws when its start lies past the end, hence the clamp for text shorter than the
    // mark.
    return bytes.substr(std::min(bytes.size(), IniByteOrderMark(encoding).size()));
}

std::u16string DecodeWideLine(std::string_view line, IniEncoding encoding) {
    if (encoding == IniEncoding::Utf16Le) return DecodeUtf16Le(line);
    std::u16string text = Utf8ToUtf16(line);
    text.shrink_to_fit();  // room was made for a unit a byte; kept for the file's whole life
    return text;
}

bool FitsEncoding(std::u16string_view text, IniEncoding encoding, int codePage) {
    switch (encoding) {
        case IniEncoding::Utf16Le:
            return true;
        case IniEncoding::Utf8:
        case IniEncoding::Utf8Bom:
            return !HasLoneSurrogate(text);
        case IniEncoding::Ansi: {
            std::string ignored;
            return EncodeCodePage(text, codePage, ignored);
        }
        case IniEncoding::Ascii: {
            // Or-ing the units is enough: the result reaches 0x80 exactly when some unit does.
            char16_t any = 0;
            for (char16_t u : text) any |= u;
            return any < 0x80;
        }
    }
    return false;
}

std::string_view IniByteOrderMark(IniEncoding encoding) {
    switch (encoding) {
        case IniEncoding::Utf16Le:
            return "\xFF\xFE";
        case IniEncoding::Utf8Bom:
            return "\xEF\xBB\xBF";
        default:
            return {};
    }
}

void AppendIniText(std::string& out, std::u16string_view text, IniEncoding encoding, int codePage) {
    switch (encoding) {
        case IniEncoding::Utf16Le: {
            const std::size_t at = out.size();
            out.resize(at + text.size() * 2);
            char* to = out.data() + at;
            for (char16_t u : text) {
                *to++ = static_cast<char>(u & 0xFF);
                *to++ = static_cast<char>(u >> 8);
            }
            return;
        }
        case IniEncoding::Utf8Bom:
        case IniEncoding::Utf8:
            out += Utf16ToUtf8(text);
            return;
        case IniEncoding::Ansi:
        case IniEncoding::Ascii:
            // Unit by unit, so one that does not fit costs a single '?' and the rest of the text
            // survives.
            for (char16_t u : text) {
                const std::size_t at = out.size();
                if (u < 0x80) {
                    out.push_back(static_cast<char>(u));
                } else if (encoding != IniEncoding::Ansi ||
                           !EncodeCodePage(std::u16string_view(&u, 1), codePage, out)) {
                    // A failed encode may have left bytes in out, so it is cut back to its length
                    // before this unit.
                    out.resize(at);
                    out.push_back('?');
                }
            }
            return;
    }
}

std::string EncodeIniText(std::u16string_view text, IniEncoding encoding, int codePage) {
    std::string out(IniByteOrderMark(encoding));
    AppendIniText(out, text, encoding, codePage);
    return out;
}

}  // namespace kestrava
