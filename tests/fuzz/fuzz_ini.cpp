// The INI reader on any bytes: lookups never fail, and a document written out reads back to the
// same bytes with every change it was given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/IniFile.h"

using namespace kestrava;

// Parses the input as INI text and runs the getters over every section and key it lists, then sets
// three values and checks that they survive writing out and parsing again. A broken rule traps,
// which the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    IniDocument doc = IniDocument::Parse(bytes);

    for (const std::u16string& section : doc.SectionNames()) {
        const std::string name = Utf16ToUtf8(section);
        for (const std::u16string& key : doc.KeyNames(name)) {
            const std::string keyName = Utf16ToUtf8(key);
            // The result is ignored, since any value will do as long as the call returns.
            doc.GetInt(name, keyName, -1);
            if (doc.GetText(name, keyName).size() >= kIniTextBufferUnits) __builtin_trap();
            uint8_t blob[16];
            doc.GetStruct(name, keyName, blob, sizeof blob);
            doc.CheckStruct(name, keyName, 114);
        }
    }

    const uint8_t sample[3] = {1, 2, 3};
    doc.SetInt("Setting", "LtFlag ", 7);
    doc.SetStruct("Setting", "GKey", sample, sizeof sample);
    doc.SetText("FileName", "Profile1", u"Ångström");
    const std::string written = doc.Serialize();
    const IniDocument back = IniDocument::Parse(written);
    if (back.Serialize() != written) __builtin_trap();
    // Stored as "LtFlag " under "Setting": the lookup must ignore the section's case and the key's
    // trailing space.
    if (back.GetInt("setting", "LtFlag", -1) != 7) __builtin_trap();
    uint8_t out[3] = {};
    // The last byte shows that all three were copied.
    if (!back.GetStruct("Setting", "GKey", out, sizeof out) || out[2] != 3) __builtin_trap();
    if (back.GetText("FileName", "Profile1") != u"Ångström") __builtin_trap();
    return 0;
}
