// Steam's files (appmanifest_<id>.acf, libraryfolders.vdf), paths and a game's environment are
// other programs' bytes, of any content.
#include "platform/base/SteamLibrary.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Every pair comes from the text: together never longer than it.
    size_t taken = 0;
    for (const auto& [key, value] : kestrava::VdfPairs(bytes)) taken += key.size() + value.size();
    if (taken > size) std::abort();
    if (const auto place = kestrava::SteamGamePlaceOf(bytes)) {
        if (place->installdir.empty() || place->installdir.find_first_of("/\\") != std::string::npos ||
            place->steamapps.size() >= size)
            std::abort();
    }
    if (const auto id = kestrava::ParseAppId(bytes); id && *id == 0) std::abort();
    kestrava::SteamAppIdOfEnvironment(bytes);
    return 0;
}
