// A profile file of any content: the read stays inside the block, keeps its bounds, and what
// is written back from the block reads back to the same integers and blobs.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "settings/SettingsFiles.h"

using namespace kestrava;

namespace {

bool Terminated(const char16_t* field, std::size_t units) {
    for (std::size_t i = 0; i < units; ++i)
        if (field[i] == 0) return true;
    return false;
}

void CheckBounds(const ProfileBlock& p) {
    if (!Terminated(p.ProFileName, kProfileNameUnits) || !Terminated(p.GameFile, kGameFileUnits))
        __builtin_trap();
    for (const MacroKeyInfo& entry : p.MacroKeyInfo)
        if (entry.EventCount > kMaxMacroEvents || !Terminated(entry.Name, kMacroNameUnits) ||
            !Terminated(entry.ProgramPath, kProgramPathUnits))
            __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto profile = std::make_unique<ProfileBlock>();
    std::memset(profile.get(), 0, sizeof *profile);
    IniDocument file = IniDocument::Parse(bytes);
    ReadProfileFile(*profile, file);
    CheckBounds(*profile);
    (void)CurrentProfileFromFile(file.GetInt("Setting", "CurrentProfile", -1));

    WriteProfileFile(*profile, file);
    auto back = std::make_unique<ProfileBlock>();
    std::memset(back.get(), 0, sizeof *back);
    ReadProfileFile(*back, IniDocument::Parse(file.Serialize()));
    // Texts may lose blanks or quotes at their ends, as with the Windows functions; every
    // number and blob must come back unchanged.
    const std::size_t from = offsetof(ProfileBlock, MediaOption);
    if (std::memcmp(reinterpret_cast<const char*>(profile.get()) + from,
                    reinterpret_cast<const char*>(back.get()) + from, sizeof(ProfileBlock) - from) != 0)
        __builtin_trap();
    return 0;
}
