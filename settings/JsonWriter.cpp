/*
 * Builds JSON text piece by piece in one string, working out commas, line breaks and indentation
 * from a stack of open containers. Keys, values and opening brackets all pass through BeforeValue,
 * which writes the separator the innermost container needs. Callers give a Key before each member
 * value of an object and close containers in the reverse order of opening.
 */
#include "settings/JsonWriter.h"

#include <cstdio>

#include "settings/IniFile.h"

namespace kestrava {

std::string JsonQuote(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + 2);
    out.push_back('"');
    for (char c : utf8) {
        // Unsigned, because where char is signed the bytes from 0x80 up would count as below 0x20;
        // this way UTF-8 sequences pass through unchanged.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                    out += escaped;
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
    return out;
}

void JsonWriter::NewLine(std::size_t depth) {
    out_.push_back('\n');
    out_.append(depth * 2, ' ');
}

void JsonWriter::BeforeValue() {
    // The key already wrote the separator for this member, so its value follows on the same line.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty()) return;
    Level& level = levels_.back();
    if (!level.empty) out_ += level.compact ? ", " : ",";
    if (!level.compact) NewLine(levels_.size());
    level.empty = false;
}

void JsonWriter::Open(char bracket, bool compact) {
    BeforeValue();
    // Inside a compact container everything stays on its line.
    const bool inCompact = !levels_.empty() && levels_.back().compact;
    out_.push_back(bracket);
    levels_.push_back({compact || inCompact});
}

void JsonWriter::Close(char bracket) {
    const Level level = levels_.back();
    levels_.pop_back();
    // The level is already popped, so the bracket aligns with the line that opened the container.
    // An empty one stays {} or [].
    if (!level.compact && !level.empty) NewLine(levels_.size());
    out_.push_back(bracket);
    if (levels_.empty()) out_.push_back('\n');
}

void JsonWriter::BeginObject(bool compact) {
    Open('{', compact);
}
void JsonWriter::EndObject() {
    Close('}');
}
void JsonWriter::BeginArray(bool compact) {
    Open('[', compact);
}
void JsonWriter::EndArray() {
    Close(']');
}

void JsonWriter::Key(std::string_view name) {
    BeforeValue();
    out_ += JsonQuote(name);
    out_ += ": ";
    afterKey_ = true;
}

void JsonWriter::Number(int64_t value) {
    BeforeValue();
    out_ += std::to_string(value);
}

void JsonWriter::String(std::u16string_view text) {
    StringUtf8(Utf16ToUtf8(text));
}

void JsonWriter::StringUtf8(std::string_view text) {
    BeforeValue();
    out_ += JsonQuote(text);
}

}  // namespace kestrava
