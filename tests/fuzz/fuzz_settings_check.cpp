// Any file given to kestrava-settings: every finding is one printable line, and the JSON shown
// for it is always well formed (escaped texts, valid UTF-8).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "settings/MacroLibrary.h"
#include "settings/SettingsCheck.h"
#include "settings/SettingsFiles.h"
#include "settings/SettingsJson.h"
#include "tests/settings/MiniJson.h"

using namespace kestrava;

namespace {

void CheckLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        for (char c : line)
            if (static_cast<unsigned char>(c) < 0x20) __builtin_trap();
}

void CheckJson(const std::string& text) {
    try {
        testing::JsonReader::Parse(text);
    } catch (...) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const IniDocument file = IniDocument::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    CheckLines(CheckProfileFile(file));
    CheckLines(CheckConfigFile(file));
    CheckLines(CheckMacroLibraryFile(file));

    auto profile = std::make_unique<ProfileBlock>();
    ReadProfileFile(*profile, file);
    CheckJson(ProfileJson(*profile));
    MacroLibrary library;
    LoadMacroLibrary(library, file);
    CheckJson(MacroLibraryJson(library));
    return 0;
}
