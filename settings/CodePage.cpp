/*
 * Converts between UTF-16 and the Windows code pages, and picks a page from a POSIX locale name.
 * Decoding indexes the page's tables directly by byte; encoding needs the opposite direction and
 * looks units up in a hash that ReverseOf derives from the same tables. In both directions values
 * below 0x80 stand for themselves and skip the tables. An unknown page number or locale ends at
 * 1252.
 */
#include "settings/CodePage.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace kestrava {

namespace {

// Marks table cells without a character. Decoding passes it on as the replacement character, while
// ReverseOf leaves it out, so encoding U+FFFD fails.
constexpr char16_t kUnassigned = 0xFFFD;
constexpr unsigned kFirstTrail = 0x40;

struct DoubleByteRow {
    unsigned char lead;
    const char16_t* trails;  // 0x40..0xFE
};

#include "settings/CodePageTables.inc"

// A single-byte page keeps rows null and rowCount 0, which is how DecodeCodePage tells the two
// kinds apart.
struct CodePage {
    int number;
    const char16_t* high;  // bytes 0x80..0xFF
    const DoubleByteRow* rows = nullptr;
    std::size_t rowCount = 0;
};

// Takes the row count from the array's type, so it cannot drift from the table.
template <std::size_t N>
constexpr CodePage DoubleByte(int number, const char16_t* single, const DoubleByteRow (&rows)[N]) {
    return {number, single, rows, N};
}

constexpr CodePage kPages[] = {
    {874, kPage874High},
    {1250, kPage1250High},
    {1251, kPage1251High},
    {1252, kPage1252High},
    {1253, kPage1253High},
    {1254, kPage1254High},
    {1255, kPage1255High},
    {1256, kPage1256High},
    {1257, kPage1257High},
    {1258, kPage1258High},
    DoubleByte(932, kPage932Single, kPage932Rows),
    DoubleByte(936, kPage936Single, kPage936Rows),
    DoubleByte(949, kPage949Single, kPage949Rows),
    DoubleByte(950, kPage950Single, kPage950Rows),
};

const CodePage& PageOf(int number) {
    for (const CodePage& page : kPages)
        if (page.number == number) return page;
    // Recurses once at most, because 1252 is in kPages.
    return PageOf(1252);
}

const DoubleByteRow* RowOf(const CodePage& page, unsigned char lead) {
    for (std::size_t i = 0; i < page.rowCount; ++i)
        if (page.rows[i].lead == lead) return &page.rows[i];
    return nullptr;
}

// Unit -> bytes (one byte below 0x100, else lead << 8 | trail), built once per code page.
using ReverseTable = std::unordered_map<char16_t, uint16_t>;

// The lock covers the lookup and the building, so two threads cannot build one table twice. The
// returned reference outlives the lock: a finished table is not changed again, and the unique_ptr
// keeps its address when the map grows.
const ReverseTable& ReverseOf(const CodePage& page) {
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<ReverseTable>> tables;
    std::lock_guard<std::mutex> lock(mutex);
    auto& table = tables[page.number];
    if (table) return *table;
    table = std::make_unique<ReverseTable>();
    // emplace keeps the first entry of a unit. Single bytes go in first, so they win over a pair
    // for the same character, and earlier rows win over later ones.
    for (unsigned b = 0x80; b < 0x100; ++b)
        if (page.high[b - 0x80] != kUnassigned) table->emplace(page.high[b - 0x80], b);
    for (std::size_t i = 0; i < page.rowCount; ++i)
        for (unsigned t = kFirstTrail; t < 0xFF; ++t) {
            const char16_t unit = page.rows[i].trails[t - kFirstTrail];
            // Lead 0x81 with trail 0x40 is stored as 0x8140.
            if (unit != kUnassigned) table->emplace(unit, static_cast<uint16_t>(page.rows[i].lead << 8 | t));
        }
    return *table;
}

struct LocaleCodePage {
    const char* prefix;  // language, or language_territory, or with @modifier
    int codePage;
};

// Longest prefix first where a territory or script changes the page.
constexpr LocaleCodePage kLocales[] = {
    {"zh_TW", 950},        {"zh_HK", 950}, {"zh_MO", 950},        {"zh", 936},   {"ja", 932},
    {"ko", 949},           {"th", 874},    {"vi", 1258},          {"el", 1253},  {"he", 1255},
    {"iw", 1255},          {"yi", 1255},   {"ar", 1256},          {"fa", 1256},  {"ur", 1256},
    {"ug", 1256},          {"et", 1257},   {"lv", 1257},          {"lt", 1257},  {"tr", 1254},
    {"az@cyrillic", 1251}, {"az", 1254},   {"uz@cyrillic", 1251}, {"uz", 1254},  {"sr@latin", 1250},
    {"sr", 1251},          {"ru", 1251},   {"uk", 1251},          {"be", 1251},  {"bg", 1251},
    {"mk", 1251},          {"kk", 1251},   {"ky", 1251},          {"tt", 1251},  {"mn", 1251},
    {"ba", 1251},          {"tg", 1251},   {"sah", 1251},         {"cs", 1250},  {"sk", 1250},
    {"pl", 1250},          {"hu", 1250},   {"ro", 1250},          {"hr", 1250},  {"sl", 1250},
    {"sq", 1250},          {"bs", 1250},   {"hsb", 1250},         {"dsb", 1250}, {"tk", 1250},
};

}  // namespace

// Cuts the name into the forms kLocales uses and returns the first entry that fits one of them.
// "zh_TW.UTF-8" gives language "zh" and territory "zh_TW"; the zh_TW entry stands before zh, so
// the answer is 950. "sr_RS@latin" gives "sr" and "@latin", which joined match "sr@latin" and 1250
// before plain "sr" is reached.
int CodePageForLocale(std::string_view locale) {
    const std::size_t languageEnd = locale.find_first_of("_.@");
    const std::string_view language = locale.substr(0, languageEnd);
    const std::size_t at = locale.find('@');
    const std::string_view modifier = at == std::string_view::npos ? std::string_view() : locale.substr(at);
    const std::size_t territoryEnd = locale.find_first_of(".@");
    const std::string_view territory = locale.substr(0, territoryEnd);
    for (const LocaleCodePage& entry : kLocales) {
        const std::string_view prefix = entry.prefix;
        const bool matches = prefix == language || prefix == territory ||
                             (!modifier.empty() && prefix == std::string(language) + std::string(modifier));
        if (matches) return entry.codePage;
    }
    return 1252;
}

// Follows the POSIX precedence: the first variable that is set and not empty decides, even when
// its locale is not in the table.
int UserCodePage() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && value[0] != '\0') return CodePageForLocale(value);
    }
    return 1252;
}

std::u16string DecodeCodePage(std::string_view bytes, int codePage) {
    const CodePage& page = PageOf(codePage);
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out.push_back(b);
            continue;
        }
        // A byte without a row is a character of its own, also in a double-byte page.
        const DoubleByteRow* row = page.rowCount ? RowOf(page, b) : nullptr;
        if (!row) {
            out.push_back(page.high[b - 0x80]);
            continue;
        }
        // At the end of the input the trail becomes 0, which the range test below rejects.
        const auto trail = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0u;
        if (trail >= kFirstTrail && trail < 0xFF) {
            // Both bytes are consumed even when the cell is unassigned, giving one replacement
            // character for the pair.
            out.push_back(row->trails[trail - kFirstTrail]);
            ++i;
        } else {
            // The next byte is not consumed and gets decoded by itself: a lead followed by 0x31
            // gives U+FFFD and then "1".
            out.push_back(kUnassigned);  // a lead byte without its trail
        }
    }
    return out;
}

// Appends to out without clearing it. It stops at the first unit the page lacks, and out then
// still holds the bytes of the units before it.
bool EncodeCodePage(std::u16string_view text, int codePage, std::string& out) {
    const ReverseTable* reverse = nullptr;
    for (char16_t unit : text) {
        if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
            continue;
        }
        // Fetched at the first unit from 0x80 up, so plain ASCII text neither takes the lock nor
        // builds a table.
        if (!reverse) reverse = &ReverseOf(PageOf(codePage));
        const auto found = reverse->find(unit);
        if (found == reverse->end()) return false;
        // Values above 0xFF are pairs and go out lead first: 0x8140 becomes 0x81, 0x40.
        if (found->second > 0xFF) out.push_back(static_cast<char>(found->second >> 8));
        out.push_back(static_cast<char>(found->second & 0xFF));
    }
    return true;
}

}  // namespace kestrava
