#pragma once
// A small streaming JSON writer for the settings tool: objects one member per line, arrays of
// numbers and small objects on one line, so a profile stays readable and diffable.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrava {

class JsonWriter {
  public:
    // A compact container keeps all its members on one line.
    void BeginObject(bool compact = false);
    void EndObject();
    void BeginArray(bool compact = false);
    void EndArray();

    // The name of the next member of the current object.
    void Key(std::string_view name);

    void Number(int64_t value);
    void String(std::u16string_view text);   // UTF-16, lone surrogates become U+FFFD
    void StringUtf8(std::string_view text);  // must be valid UTF-8

    // The document so far, ending in a line break once the outermost container is closed.
    const std::string& Text() const { return out_; }

  private:
    struct Level {
        bool compact;
        bool empty = true;
    };
    void BeforeValue();
    void Open(char bracket, bool compact);
    void Close(char bracket);
    void NewLine(std::size_t depth);

    std::string out_;
    std::vector<Level> levels_;
    bool afterKey_ = false;
};

// text as a quoted JSON string: quote, backslash and control characters escaped.
std::string JsonQuote(std::string_view utf8);

}  // namespace kestrava
