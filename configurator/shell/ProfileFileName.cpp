/*
 * Derives a profile's file stem from its name or button caption, and finds a path in a folder that
 * no existing entry occupies.
 */
#include "configurator/shell/ProfileFileName.h"

#include <system_error>

#include "settings/IniFile.h"
#include "settings/SettingsRecord.h"

namespace kestrava {
namespace {

// Indexes count from 0 and names from 1, so index 0 has the default name "#1".
bool IsDefaultName(const std::u16string& name, int index) {
    return name == Utf8ToUtf16("#" + std::to_string(index + 1));
}

std::u16string PlainFileName(std::u16string name) {
    for (char16_t& unit : name)
        if (unit < 0x20 || unit == 0x7F || unit == u'/' || unit == u'\\') unit = u'_';
    const std::size_t first = name.find_first_not_of(u" .");
    // A name of blanks and dots alone, such as " ..", yields an empty string, which makes
    // ProfileFileStem fall back to its next choice.
    if (first == std::u16string::npos) return {};
    name.erase(0, first);
    if (name.size() > kMaxProfileStemUnits) {
        std::size_t length = kMaxProfileStemUnits;
        // If the 80th unit opens a surrogate pair, the cut falls after 79 units instead.
        if (name[length - 1] >= 0xD800 && name[length - 1] <= 0xDBFF) --length;  // no half pair
        name.resize(length);
    }
    while (!name.empty() && name.back() == u' ') name.pop_back();
    return name;
}

}  // namespace

std::string ProfileFileStem(const ProfileBlock& profile, int index, const std::string& buttonCaption) {
    const std::u16string own = PlainFileName(std::u16string(FieldText(profile.ProFileName)));
    // The cleaned name is compared, so " #1" also counts as the default for index 0.
    if (!own.empty() && !IsDefaultName(own, index)) return Utf16ToUtf8(own);
    const std::u16string caption = PlainFileName(Utf8ToUtf16(buttonCaption));
    return caption.empty() ? "Profile " + std::to_string(index + 1) : Utf16ToUtf8(caption);
}

std::filesystem::path UnusedProfilePath(const std::filesystem::path& folder, const std::string& stem) {
    constexpr int kTries = 100;
    for (int n = 1; n <= kTries; ++n) {
        const std::string name = n == 1 ? stem : stem + " (" + std::to_string(n) + ")";
        const std::filesystem::path path = folder / (name + ".gkp");
        std::error_code error;
        // symlink_status does not follow links, so a link whose target is gone still counts as
        // taken.
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return path;
    }
    return {};
}

}  // namespace kestrava
