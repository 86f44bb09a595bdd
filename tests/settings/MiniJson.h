/*
 * Turns a JSON text into a tree of Json values by recursive descent. Parse starts Value on the
 * text, and Value calls itself for array items and object members and String or Number for the
 * leaves. They share one cursor, which each moves past what it has read. The first error ends the
 * parse with a runtime_error, while looking up an absent item or member in the finished tree
 * throws out_of_range.
 */
#pragma once
// A strict little JSON reader for the tests: rejects raw control characters in strings,
// invalid UTF-8 and trailing garbage, so it checks the writer's escaping as well.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrava::testing {

// The type says which fields count: Array fills items, Object fills names and values, and the
// others keep their defaults.
struct Json {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    // Integers only; the reader refuses fractions and exponents.
    int64_t number = 0;
    std::string text;  // UTF-8
    std::vector<Json> items;
    // Object members in document order (two lists: a pair of an incomplete type is not allowed).
    std::vector<std::string> names;
    // The value at an index belongs to the name at the same index, so both lists must grow
    // together.
    std::vector<Json> values;

    const Json& operator[](std::size_t i) const {
        if (type != Type::Array || i >= items.size()) throw std::out_of_range("no item " + std::to_string(i));
        return items[i];
    }
    // The search runs in document order, so of two members with the same name the first is
    // returned. A value that is not an object ends in the same exception as an absent name.
    const Json& operator[](std::string_view key) const {
        if (type == Type::Object)
            for (std::size_t i = 0; i < names.size(); ++i)
                if (names[i] == key) return values[i];
        throw std::out_of_range("no member " + std::string(key));
    }
    std::vector<std::string> Keys() const { return names; }
};

class JsonReader {
  public:
    static Json Parse(std::string_view text) {
        JsonReader reader(text);
        Json value = reader.Value();
        // Blanks after the value are allowed; anything else leaves the cursor short of the end and
        // is refused.
        reader.Blanks();
        if (reader.pos_ != text.size()) throw std::runtime_error("trailing text");
        return value;
    }

  private:
    explicit JsonReader(std::string_view text) : s_(text) {}

    [[noreturn]] void Fail(const char* what) const {
        throw std::runtime_error(std::string(what) + " at " + std::to_string(pos_));
    }
    void Blanks() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t'))
            ++pos_;
    }
    // Skips blanks but does not consume the character it returns. Once it returns, the cursor is
    // inside the text, so callers may read or step over that character.
    char Peek() {
        Blanks();
        if (pos_ >= s_.size()) Fail("unexpected end");
        return s_[pos_];
    }
    void Expect(char c) {
        if (Peek() != c) Fail("unexpected character");
        ++pos_;
    }
    // The cursor moves only on a match, so several words can be tried in turn at the same place.
    // What follows the word is not examined here; the caller's next Expect or the check for
    // trailing text refuses it.
    bool Word(std::string_view word) {
        if (s_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    Json Value() {
        Json v;
        const char c = Peek();
        if (c == '{') {
            v.type = Json::Type::Object;
            ++pos_;
            // The empty object is settled here because the loop below demands a member. That also
            // refuses a comma before the closing brace, where String finds no opening quote.
            if (Peek() == '}') return ++pos_, v;
            do {
                v.names.push_back(String());
                Expect(':');
                v.values.push_back(Value());
            } while (Peek() == ',' && ++pos_);
            Expect('}');
        } else if (c == '[') {
            v.type = Json::Type::Array;
            ++pos_;
            if (Peek() == ']') return ++pos_, v;
            // After a comma another value must follow, so "[1,]" fails in the nested Value with
            // "no value".
            do v.items.push_back(Value());
            while (Peek() == ',' && ++pos_);
            Expect(']');
        } else if (c == '"') {
            v.type = Json::Type::String;
            v.text = String();
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            v.type = Json::Type::Number;
            v.number = Number();
        } else if (Word("true") || Word("false")) {
            v.type = Json::Type::Bool;
            // The cursor stands just behind the word, and the letter before the final e tells them
            // apart: u in "true", s in "false".
            v.boolean = s_[pos_ - 1] == 'e' && s_[pos_ - 2] == 'u';
        } else if (!Word("null")) {
            Fail("no value");
        }
        return v;
    }

    // Expects the cursor on a minus sign or a digit. For "-12" the sign is noted, n becomes 1 and
    // then 12, and -12 is returned. A lone minus is refused.
    int64_t Number() {
        const bool negative = s_[pos_] == '-';
        if (negative) ++pos_;
        if (pos_ >= s_.size() || s_[pos_] < '0' || s_[pos_] > '9') Fail("bad number");
        // A single 0 passes, while "01" and "-01" do not, as JSON forbids leading zeros.
        if (s_[pos_] == '0' && pos_ + 1 < s_.size() && s_[pos_ + 1] >= '0' && s_[pos_ + 1] <= '9')
            Fail("leading zero");
        int64_t n = 0;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') n = n * 10 + (s_[pos_++] - '0');
        if (pos_ < s_.size() && (s_[pos_] == '.' || s_[pos_] == 'e' || s_[pos_] == 'E'))
            Fail("not an integer");
        return negative ? -n : n;
    }

    unsigned Hex4() {
        if (pos_ + 4 > s_.size()) Fail("short escape");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = s_[pos_++];
            // Fail never returns; the 0 after the comma only gives this branch the int type the
            // conditional needs.
            v = v * 16 + (h >= '0' && h <= '9'   ? h - '0'
                          : h >= 'a' && h <= 'f' ? h - 'a' + 10
                          : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                 : (Fail("bad hex"), 0));
        }
        return v;
    }

    // Picks the shortest form for the code point. U+20AC lies below 0x10000 and takes three bytes:
    // 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C, giving E2 82 AC. The caller has already joined or
    // refused surrogates.
    static void AppendUtf8(std::string& out, char32_t cp) {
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

    // One UTF-8 sequence copied after checking it is well formed.
    void CopyUtf8(std::string& out) {
        const auto lead = static_cast<unsigned char>(s_[pos_]);
        // The number of continuation bytes. 0x80 to 0xBF cannot start a sequence, and C0 and C1
        // could only start an overlong one, so they give -1. Leads from 0xF5 up would land in the
        // two-byte branch, hence their separate test below.
        const int extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
        if (lead >= 0xF5 || extra < 0 || pos_ + extra >= s_.size()) Fail("bad UTF-8");
        for (int i = 1; i <= extra; ++i)
            if ((static_cast<unsigned char>(s_[pos_ + i]) & 0xC0) != 0x80) Fail("bad UTF-8");
        // ED followed by A0 or more would encode U+D800 to U+DFFF, the surrogates, which UTF-8
        // does not allow.
        if (lead == 0xED && static_cast<unsigned char>(s_[pos_ + 1]) >= 0xA0) Fail("UTF-8 surrogate");
        out.append(s_.substr(pos_, extra + 1));
        pos_ += extra + 1;
    }

    // Blanks are skipped before the opening quote only; inside, the text is read byte by byte and
    // blanks are kept.
    std::string String() {
        Expect('"');
        std::string out;
        while (true) {
            if (pos_ >= s_.size()) Fail("open string");
            const auto c = static_cast<unsigned char>(s_[pos_]);
            if (c == '"') break;
            if (c < 0x20) Fail("raw control character");
            if (c >= 0x80) {
                // CopyUtf8 moves the cursor over the whole sequence, so the step below must not
                // run as well.
                CopyUtf8(out);
                continue;
            }
            ++pos_;
            if (c != '\\') {
                out.push_back(static_cast<char>(c));
                continue;
            }
            if (pos_ >= s_.size()) Fail("open escape");
            switch (s_[pos_++]) {
                case '"':
                    out.push_back('"');
                    break;
                case '\\':
                    out.push_back('\\');
                    break;
                case '/':
                    out.push_back('/');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u': {
                    char32_t cp = Hex4();
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (!Word("\\u")) Fail("lone surrogate");
                        const unsigned low = Hex4();
                        if (low < 0xDC00 || low > 0xDFFF) Fail("lone surrogate");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        Fail("lone surrogate");
                    }
                    AppendUtf8(out, cp);
                    break;
                }
                default:
                    Fail("bad escape");
            }
        }
        // The loop stops on the closing quote without consuming it.
        ++pos_;
        return out;
    }

    // Not a copy: the text must outlive the reader. The finished tree owns its strings and does
    // not depend on it.
    std::string_view s_;
    std::size_t pos_ = 0;
};

}  // namespace kestrava::testing
