/*
 * Holds an INI file as a list of lines, looks values up in it and writes it back. Parsing splits
 * the bytes, sorts each line into section, entry or neither, and records where its value lies; the
 * getters search that list and decode the value they find. Lines of 8-bit files keep their bytes,
 * and lines made by a setter hold UTF-16 text, so both kinds can stand in one document until
 * saving picks an encoding for all. A document whose file was refused has no lines to begin with
 * and is never saved.
 */
#include "settings/IniFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/base/DebugOut.h"
#include "settings/CodePage.h"
#include "settings/IniEncoding.h"
#include "settings/TextCase.h"

namespace kestrava {

namespace {

constexpr std::size_t npos = std::size_t(-1);
// GetPrivateProfileInt reads the value into a buffer of 30 units.
constexpr std::size_t kIntBufferUnits = 30;

std::u16string Name(std::string_view utf8) {
    return std::u16string(TrimBlanks(Utf8ToUtf16(utf8)));
}

// A value as the text functions return it: one pair of matching quotes around it removed.
std::u16string_view Unquote(std::u16string_view value) {
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// A text may not end its line early: cut it at the first line break or zero unit.
std::u16string_view SingleLine(std::u16string_view text) {
    const std::size_t end = text.find_first_of(std::u16string_view(u"\r\n\0", 3));
    return end == npos ? text : text.substr(0, end);
}

int DigitValue(char16_t u) {
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'z') return u - u'a' + 10;
    if (u >= u'A' && u <= u'Z') return u - u'A' + 10;
    return -1;
}

int HexValue(char16_t u) {
    const int v = DigitValue(u);
    return v >= 0 && v < 16 ? v : -1;
}

// What RtlUnicodeStringToInteger does with base 0.
int32_t ParseProfileInt(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] <= u' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    unsigned base = 10;
    // Prefixes count in lower case only: "0x1F" is 31, but "0X1F" stops at the X and is 0. A plain
    // leading zero does not mean octal, so "010" is 10.
    if (i + 1 < text.size() && text[i] == u'0') {
        const char16_t prefix = text[i + 1];
        base = prefix == u'x' ? 16 : prefix == u'o' ? 8 : prefix == u'b' ? 2 : 10;
        if (base != 10) i += 2;
    }
    // Unsigned, so that a number too large wraps around instead of overflowing: "4294967295" comes
    // back as -1. Text that starts with no digit gives 0.
    uint32_t total = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i]);
        if (digit < 0 || static_cast<unsigned>(digit) >= base) break;
        total = total * base + static_cast<uint32_t>(digit);
    }
    if (negative) total = 0u - total;
    return static_cast<int32_t>(total);
}

std::u16string Ascii(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

}  // namespace

bool IsIniBlank(char16_t u) {
    return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n' || u == u'\v' || u == u'\f' || u == 0x1A;
}

// The result is a view into the same storage even when nothing is left, which EntryLine needs to
// measure how far it moved.
std::u16string_view TrimBlanks(std::u16string_view text) {
    while (!text.empty() && IsIniBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsIniBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool IniNamesEqual(std::u16string_view a, std::u16string_view b) {
    a = TrimBlanks(a);
    b = TrimBlanks(b);
    return EqualIgnoringCase(a, b);
}

// Two upper-case hex digits a byte, then the sum of the bytes modulo 256 in the same form: 01 FF
// becomes "01FF00", since 1 + 255 wraps to 0.
std::u16string EncodeStruct(const void* data, std::size_t size) {
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::u16string out;
    out.resize(size * 2 + 2);
    uint8_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) {
        out[i * 2] = kDigits[bytes[i] >> 4];
        out[i * 2 + 1] = kDigits[bytes[i] & 15];
        sum = static_cast<uint8_t>(sum + bytes[i]);
    }
    out[size * 2] = kDigits[sum >> 4];
    out[size * 2 + 1] = kDigits[sum & 15];
    return out;
}

IniStructState ValidateStruct(std::u16string_view text, std::size_t size) {
    // An exact match first, which keeps each index below within the text: a struct of 2 bytes
    // takes 6 units, checksum included.
    if (text.size() != size * 2 + 2) return IniStructState::WrongLength;
    uint8_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const int high = HexValue(text[i * 2]);
        const int low = HexValue(text[i * 2 + 1]);
        if (high < 0 || low < 0) return IniStructState::NotHex;
        sum = static_cast<uint8_t>(sum + (high << 4 | low));
    }
    const int high = HexValue(text[size * 2]);
    const int low = HexValue(text[size * 2 + 1]);
    if (high < 0 || low < 0) return IniStructState::NotHex;
    return (high << 4 | low) == sum ? IniStructState::Ok : IniStructState::BadChecksum;
}

IniStructState DecodeStruct(std::u16string_view text, void* data, std::size_t size) {
    // The whole text is checked before the first byte is written, so on failure data keeps what it
    // held; it also lets the loop use HexValue without testing for -1.
    const IniStructState state = ValidateStruct(text, size);
    if (state != IniStructState::Ok) return state;
    auto* bytes = static_cast<uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(HexValue(text[i * 2]) << 4 | HexValue(text[i * 2 + 1]));
    return IniStructState::Ok;
}

namespace {

// Where the name and value of a line lie, for text of either width.
template <typename Char>
struct LineShape {
    bool section = false;
    bool entry = false;
    std::basic_string_view<Char> name;
    std::basic_string_view<Char> value;
};

template <typename Char>
std::basic_string_view<Char> TrimUnits(std::basic_string_view<Char> text) {
    auto blank = [](Char c) {
        return IsIniBlank(static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(c)));
    };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

template <typename Char>
LineShape<Char> ShapeOf(std::basic_string_view<Char> whole) {
    LineShape<Char> shape;
    const std::basic_string_view<Char> trimmed = TrimUnits(whole);
    // A line over the limit is not an error: it is treated like a comment, kept in the document
    // but found by no lookup.
    if (whole.size() > kMaxIniLineUnits || trimmed.empty() || trimmed.front() == Char(';')) return shape;
    const std::size_t close = trimmed.rfind(Char(']'));
    const std::size_t equals = trimmed.find(Char('='));
    // The last bracket closes the name, so "[a]b]" is section "a]b" and what follows it is
    // ignored. With no closing bracket the line may still be an entry: "[x=1" has the name "[x".
    if (trimmed.front() == Char('[') && close != npos && close > 0) {
        shape.section = true;
        shape.name = TrimUnits(trimmed.substr(1, close - 1));
    } else if (equals != npos) {
        shape.entry = true;
        shape.name = TrimUnits(trimmed.substr(0, equals));
        shape.value = TrimUnits(trimmed.substr(equals + 1));
    }
    // A name over the limit takes its section or entry with it, and the line counts as neither;
    // entries below such a header then fall to the section before.
    if (shape.name.size() > kMaxIniNameUnits) return {};
    return shape;
}

}  // namespace

// The name is widened once, as each lookup compares it, while the value is only located and is
// decoded when asked for.
template <typename Char, typename Widen>
void IniDocument::Classify(Line& line, std::basic_string_view<Char> whole, Widen widen) {
    const LineShape<Char> shape = ShapeOf(whole);
    if (!shape.section && !shape.entry) return;
    line.kind = shape.section ? LineKind::Section : LineKind::Entry;
    line.name = widen(shape.name);
    if (shape.entry) {
        // An offset rather than a view, because a Line is moved about and its string may then lie
        // elsewhere. The subtraction holds since trimming and substr only narrow the same view;
        // for "a = 5" it gives 4.
        line.valueStart = static_cast<std::size_t>(shape.value.data() - whole.data());
        line.valueSize = shape.value.size();
    }
}

std::u16string IniDocument::Line::Value(int codePage) const {
    // Start and size count bytes in a narrow line and UTF-16 units otherwise.
    if (narrow) return DecodeEightBit(std::string_view(bytes).substr(valueStart, valueSize), codePage);
    return text.substr(valueStart, valueSize);
}

IniDocument::Line IniDocument::ParseLine(std::u16string text) {
    Line line;
    line.text = std::move(text);
    const std::u16string_view whole = line.text;
    Classify(line, whole, [](std::u16string_view name) { return std::u16string(name); });
    return line;
}

IniDocument::Line IniDocument::ParseNarrowLine(std::string_view bytes, int codePage) {
    Line line;
    line.narrow = true;
    line.bytes = std::string(bytes);
    const std::string_view whole = line.bytes;
    Classify(line, whole, [&](std::string_view name) { return DecodeEightBit(name, codePage); });
    return line;
}

// Splits at LF; a CR before it belongs to the line end.
template <typename Char, typename Decode>
void ForEachLine(std::basic_string_view<Char> rest, Decode decode) {
    // Text that ends in LF yields no empty line after it: a LF b LF is two lines, and so is a LF
    // b. LineCount has to agree with this.
    while (!rest.empty()) {
        const std::size_t end = rest.find(Char('\n'));
        std::basic_string_view<Char> text = rest.substr(0, end);
        rest = end == npos ? std::basic_string_view<Char>() : rest.substr(end + 1);
        if (!text.empty() && text.back() == Char('\r')) text.remove_suffix(1);
        decode(text);
    }
}

IniDocument IniDocument::Parse(std::string_view bytes) {
    return Parse(bytes, UserCodePage());
}

template <typename Char>
std::size_t LineCount(std::basic_string_view<Char> text) {
    const auto ends = static_cast<std::size_t>(std::count(text.begin(), text.end(), Char('\n')));
    return ends + (!text.empty() && text.back() != Char('\n') ? 1 : 0);
}

// The lines of UTF-16LE text as bytes, split at LF units; a CR unit before it belongs to the
// line end, an odd last byte to no line.
template <typename Take>
void ForEachUtf16Line(std::string_view rest, Take take) {
    std::size_t start = 0;
    // Stepping by whole units keeps a 0A byte inside another character from ending a line: U+010A
    // is stored as 0A 01 and fails the test for a zero second byte.
    for (std::size_t i = 0; i + 1 < rest.size(); i += 2) {
        if (rest[i] != '\n' || rest[i + 1] != '\0') continue;
        std::string_view line = rest.substr(start, i - start);
        if (line.size() >= 2 && line.substr(line.size() - 2) == std::string_view("\r\0", 2))
            line.remove_suffix(2);
        take(line);
        start = i + 2;
    }
    if (rest.size() - start >= 2) take(rest.substr(start));
}

std::size_t Utf16LineCount(std::string_view text) {
    std::size_t count = 0;
    // Counting runs the splitter itself, so the count cannot differ from the lines it later hands
    // out.
    ForEachUtf16Line(text, [&](std::string_view) { ++count; });
    return count;
}

std::string TooManyLines() {
    return "more than " + std::to_string(kMaxIniLines) + " lines";
}

// The document has no lines, so getters answer as for missing keys, and the Unreadable state makes
// SaveInto keep the file on disk as it is.
IniDocument IniDocument::Refused(std::string why) {
    IniDocument doc;
    doc.loadState_ = IniLoadState::Unreadable;
    doc.refusal_ = std::move(why);
    return doc;
}

IniDocument IniDocument::Parse(std::string_view bytes, int codePage) {
    IniDocument doc;
    doc.loadState_ = IniLoadState::Loaded;
    doc.codePage_ = codePage;
    doc.encoding_ = DetectIniEncoding(bytes);
    if (doc.encoding_ == IniEncoding::Ascii || doc.encoding_ == IniEncoding::Ansi) {
        // Counted before any line is stored, so a file with too many is turned away before its
        // lines take up memory.
        const std::size_t lines = LineCount(bytes);
        if (lines > kMaxIniLines) return Refused(TooManyLines());
        doc.lines_.reserve(lines);
        ForEachLine(bytes,
                    [&](std::string_view text) { doc.lines_.push_back(ParseNarrowLine(text, codePage)); });
        return doc;
    }
    const std::string_view text = WithoutByteOrderMark(bytes, doc.encoding_);
    const bool utf16 = doc.encoding_ == IniEncoding::Utf16Le;
    const std::size_t lines = utf16 ? Utf16LineCount(text) : LineCount(text);
    if (lines > kMaxIniLines) return Refused(TooManyLines());
    doc.lines_.reserve(lines);
    auto take = [&](std::string_view line) {
        doc.lines_.push_back(ParseLine(DecodeWideLine(line, doc.encoding_)));
    };
    if (utf16)
        ForEachUtf16Line(text, take);
    else
        ForEachLine(text, take);
    return doc;
}

IniDocument IniDocument::Load(const std::filesystem::path& path) {
    std::string bytes;
    return Load(path, bytes);
}

IniDocument IniDocument::Load(const std::filesystem::path& path, std::string& bytesRead) {
    // Cleared first and again on a read error, so the caller sees bytes only from a file that was
    // read; they stay even when Parse then refuses them.
    bytesRead.clear();
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        // A file that does not exist is no failure: the caller gets a default-built document.
        // Failing to find out is one.
        if (!error) return IniDocument();
        return Refused("cannot be looked at");
    }
    // Only regular files: opening a pipe or device could block or never end.
    const bool regular = std::filesystem::is_regular_file(path, error);
    const auto size = regular ? std::filesystem::file_size(path, error) : 0;
    if (!regular || error) return Refused("not a regular file");
    if (size > kMaxIniFileBytes)
        return Refused("larger than " + std::to_string(kMaxIniFileBytes >> 20) + " MiB");
    std::ifstream in(path, std::ios::binary);
    if (!in) return Refused("cannot be opened");
    // Never more than the size looked at: a file that grows meanwhile is read no further.
    bytesRead.resize(static_cast<std::size_t>(size));
    in.read(bytesRead.data(), static_cast<std::streamsize>(size));
    // A file that shrank meanwhile sets the end-of-file and fail bits but not bad; what did arrive
    // is kept and gcount gives its length.
    if (in.bad()) {
        bytesRead.clear();
        return Refused("cannot be read");
    }
    bytesRead.resize(static_cast<std::size_t>(in.gcount()));
    return Parse(bytesRead);
}

// The first match wins: of two sections with the same name, the entries of the second are not
// found.
std::size_t IniDocument::FindSection(std::u16string_view name) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == LineKind::Section && IniNamesEqual(lines_[i].name, name)) return i;
    return npos;
}

std::size_t IniDocument::FindEntry(std::size_t sectionLine, std::u16string_view key) const {
    // Ending at the next header keeps the key within its section; a repeated key yields its first
    // entry.
    for (std::size_t i = sectionLine + 1; i < lines_.size() && lines_[i].kind != LineKind::Section; ++i)
        if (lines_[i].kind == LineKind::Entry && IniNamesEqual(lines_[i].name, key)) return i;
    return npos;
}

// The pointer leads into lines_, so it holds only until a setter adds a line.
const IniDocument::Line* IniDocument::FindEntryLine(std::string_view section, std::string_view key) const {
    const std::size_t s = FindSection(Name(section));
    if (s == npos) return nullptr;
    const std::size_t e = FindEntry(s, Name(key));
    return e == npos ? nullptr : &lines_[e];
}

bool IniDocument::HasSection(std::string_view section) const {
    return FindSection(Name(section)) != npos;
}

bool IniDocument::HasKey(std::string_view section, std::string_view key) const {
    return FindEntryLine(section, key) != nullptr;
}

std::optional<std::u16string> IniDocument::RawValue(std::string_view section, std::string_view key) const {
    const Line* line = FindEntryLine(section, key);
    if (!line) return std::nullopt;
    return line->Value(codePage_);
}

std::u16string IniDocument::GetText(std::string_view section, std::string_view key,
                                    std::u16string_view defaultText) const {
    const Line* line = FindEntryLine(section, key);
    // Kept in a local because text may be a view into it until the return.
    const std::u16string value = line ? line->Value(codePage_) : std::u16string();
    std::u16string_view text = line ? Unquote(value) : defaultText;
    // One unit less than the buffer, as room for the closing zero. The default is cut as well, but
    // its quotes are left.
    return std::u16string(text.substr(0, kIniTextBufferUnits - 1));
}

int32_t IniDocument::GetInt(std::string_view section, std::string_view key, int32_t defaultValue) const {
    const Line* line = FindEntryLine(section, key);
    if (!line) return defaultValue;
    const std::u16string value = line->Value(codePage_);
    const std::u16string_view text = Unquote(value).substr(0, kIntBufferUnits - 1);
    // An empty value counts as missing, one of two bare quotes included, but one without digits,
    // such as "abc", gives 0.
    if (text.empty()) return defaultValue;
    return ParseProfileInt(text);
}

IniStructState IniDocument::CheckStruct(std::string_view section, std::string_view key,
                                        std::size_t size) const {
    const Line* line = FindEntryLine(section, key);
    if (!line) return IniStructState::Missing;
    return ValidateStruct(line->Value(codePage_), size);
}

bool IniDocument::GetStruct(std::string_view section, std::string_view key, void* data,
                            std::size_t size) const {
    const Line* line = FindEntryLine(section, key);
    return line && DecodeStruct(line->Value(codePage_), data, size) == IniStructState::Ok;
}

std::vector<std::u16string> IniDocument::SectionNames() const {
    std::vector<std::u16string> names;
    for (const Line& line : lines_)
        if (line.kind == LineKind::Section) names.push_back(line.name);
    return names;
}

std::vector<std::u16string> IniDocument::KeyNames(std::string_view section) const {
    std::vector<std::u16string> names;
    const std::size_t s = FindSection(Name(section));
    if (s == npos) return names;
    for (std::size_t i = s + 1; i < lines_.size() && lines_[i].kind != LineKind::Section; ++i)
        if (lines_[i].kind == LineKind::Entry) names.push_back(lines_[i].name);
    return names;
}

IniDocument::Line IniDocument::EntryLine(std::u16string name, std::u16string_view value) {
    Line entry;
    entry.kind = LineKind::Entry;
    entry.text.reserve(name.size() + 1 + value.size());
    entry.text.append(name).append(u"=").append(value);
    const std::u16string_view trimmed = TrimBlanks(value);
    // Blanks around the value are written but lie outside the recorded range, as after parsing:
    // name "k" and value " 5" give the text "k= 5", start 3 and size 1.
    entry.valueStart = name.size() + 1 + static_cast<std::size_t>(trimmed.data() - value.data());
    entry.valueSize = trimmed.size();
    entry.name = std::move(name);
    return entry;
}

void IniDocument::SetValue(std::string_view section, std::string_view key, std::u16string value) {
    const std::u16string sectionName = Name(section);
    std::u16string keyName = Name(key);
    std::size_t s = FindSection(sectionName);
    if (s == npos) {
        Line header;
        header.kind = LineKind::Section;
        header.name = sectionName;
        header.text = u"[" + sectionName + u"]";
        lines_.push_back(std::move(header));
        lines_.push_back(EntryLine(std::move(keyName), value));
        return;
    }
    const std::size_t e = FindEntry(s, keyName);
    if (e != npos) {
        // A value that does not change keeps its line, bytes and all: a name read in the
        // wrong code page is never stored garbled.
        if (lines_[e].Value(codePage_) == value) return;
        // Rewritten under the name it already has.
        lines_[e] = EntryLine(std::move(lines_[e].name), value);
        return;
    }
    // Behind the section's last entry, not just before the next header, so blank lines and
    // comments between the two stay there: header at 4, entries at 5 and 6, blank at 7 gives 7.
    std::size_t insertAt = s + 1;
    for (std::size_t i = s + 1; i < lines_.size() && lines_[i].kind != LineKind::Section; ++i)
        if (lines_[i].kind == LineKind::Entry) insertAt = i + 1;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                  EntryLine(std::move(keyName), value));
}

void IniDocument::SetText(std::string_view section, std::string_view key, std::u16string_view text) {
    SetValue(section, key, std::u16string(SingleLine(text)));
}

void IniDocument::SetInt(std::string_view section, std::string_view key, int32_t value) {
    SetValue(section, key, Ascii(std::to_string(value)));
}

void IniDocument::SetStruct(std::string_view section, std::string_view key, const void* data,
                            std::size_t size) {
    SetValue(section, key, EncodeStruct(data, size));
}

IniEncoding IniDocument::EncodingForSave() const {
    // Narrow lines are passed over, since their bytes came from a file in this encoding. One wide
    // line that does not fit moves the whole file to UTF-16LE: a new value with U+00E9 does so in
    // an ASCII file, whatever the code page.
    for (const Line& line : lines_)
        if (!line.narrow && !FitsEncoding(line.text, encoding_, codePage_)) return IniEncoding::Utf16Le;
    return encoding_;
}

std::string IniDocument::Serialize() const {
    const IniEncoding encoding = EncodingForSave();
    std::size_t units = 0;
    // A line fills either text or bytes, so adding both counts it once; the 2 is for CR LF. The
    // sum only sizes the reservation, and UTF-8 may outgrow it.
    for (const Line& line : lines_) units += line.text.size() + line.bytes.size() + 2;
    std::string out(IniByteOrderMark(encoding));
    out.reserve(out.size() + units * (encoding == IniEncoding::Utf16Le ? 2 : 1));
    for (const Line& line : lines_) {
        if (!line.narrow)
            AppendIniText(out, line.text, encoding, codePage_);
        else if (encoding == encoding_)
            out += line.bytes;  // its own bytes, unchanged
        else
            AppendIniText(out, DecodeEightBit(line.bytes, codePage_), encoding, codePage_);
        // Each line gets CR LF, the last one included, whatever line ends the file had when it was
        // read.
        AppendIniText(out, u"\r\n", encoding, codePage_);
    }
    return out;
}

bool IniDocument::Save(const std::filesystem::path& path) const {
    AtomicFileSet set;
    return SaveInto(set, path) && set.Commit();
}

std::string IniDocument::WhyUnreadable(std::string_view serialized) const {
    // The same limits as in Load and Parse, so a file too big for them is not written; an empty
    // answer means no objection.
    if (serialized.size() > kMaxIniFileBytes)
        return "it would be larger than " + std::to_string(kMaxIniFileBytes >> 20) + " MiB";
    if (lines_.size() > kMaxIniLines) return "it would have " + TooManyLines();
    return {};
}

bool IniDocument::SaveInto(AtomicFileSet& set, const std::filesystem::path& path) const {
    // Replacing a file that could not be read would destroy settings this document never saw.
    if (loadState_ == IniLoadState::Unreadable) {
        DebugOut("not saved over " + path.string() + ": it could not be read (" + refusal_ + ")\n");
        return false;
    }
    // A file the readers refuse would lose the settings at the next start, and every later
    // save would refuse to replace it.
    const std::string bytes = Serialize();
    if (const std::string why = WhyUnreadable(bytes); !why.empty()) {
        DebugOut("not saved to " + path.string() + ": " + why + ", too much to be read back\n");
        return false;
    }
    // The file is only handed to the set here; committing is left to the caller, which can add
    // several files before it.
    return set.Add(path, bytes);
}

}  // namespace kestrava
