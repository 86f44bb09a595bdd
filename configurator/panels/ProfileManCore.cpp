/*
 * Holds a profile's name and game file as working copies while they are edited, and finds folders
 * for the game picker. The constructor fills the copies or leaves them empty, ChooseProgram and
 * SetName change them, and the record is written only in Commit, so dropping the object without it
 * leaves the profile as it was. The folder search skips what is missing or unreadable instead of
 * throwing.
 */
#include "configurator/panels/ProfileManCore.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "settings/TextCase.h"

namespace kestrava {
namespace fs = std::filesystem;
namespace {

template <std::size_t N>
void StoreField(char16_t (&field)[N], std::u16string_view text) {
    // One unit stays free for the terminator. The whole field is zeroed first, so nothing of a
    // longer earlier text remains behind the new one.
    const std::u16string fitting = CutToUnits(text, N - 1);
    std::fill(std::begin(field), std::end(field), u'\0');
    std::copy(fitting.begin(), fitting.end(), field);
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsFolder(const fs::path& path) {
    // With an error code, a path that cannot be examined counts as no folder rather than raising
    // an exception.
    std::error_code error;
    return fs::is_directory(path, error);
}

// Proton's prefixes, one per game, in the order of their Steam application numbers.
std::vector<fs::path> ProtonDriveFolders(const fs::path& steam) {
    std::vector<fs::path> drives;
    std::error_code error;
    // A missing folder sets error at once and the loop never runs; a failure while advancing keeps
    // the drives found so far.
    for (fs::directory_iterator it(steam / "steamapps" / "compatdata", error), end; !error && it != end;
         it.increment(error)) {
        fs::path drive = it->path() / "pfx" / "drive_c";
        if (IsFolder(drive)) drives.push_back(std::move(drive));
    }
    std::sort(drives.begin(), drives.end(), [](const fs::path& a, const fs::path& b) {
        // Two parents up from drive_c is the folder named by the number. Comparing lengths first
        // puts 620 before 1000, which plain text order would reverse.
        const std::string left = a.parent_path().parent_path().filename().string();
        const std::string right = b.parent_path().parent_path().filename().string();
        return left.size() != right.size() ? left.size() < right.size() : left < right;
    });
    return drives;
}

}  // namespace

std::u16string CutToUnits(std::u16string_view text, std::size_t maxUnits) {
    if (text.size() <= maxUnits) return std::u16string(text);
    std::size_t length = maxUnits;
    // If the last unit kept is the first half of a pair, it is dropped too, so a limit of 4 can
    // give 3 units.
    if (length > 0 && IsHighSurrogate(text[length - 1])) --length;
    return std::u16string(text.substr(0, length));
}

std::u16string FileTitle(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"/\\");
    const std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    // Only the last dot counts, so "a.b.exe" gives "a.b"; a name that merely starts with a dot,
    // such as ".profile", stays whole.
    const std::size_t dot = name.rfind(u'.');
    return std::u16string(dot == std::u16string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

std::u16string CapitalLetters(std::u16string_view text) {
    std::u16string capitals(text);
    for (char16_t& unit : capitals) unit = UpperCaseUnit(unit);
    return capitals;
}

// A profile number out of range falls back to 0. The record is kept by reference and must outlive
// this object.
ProfileManCore::ProfileManCore(SettingsRecord& record, int profile, bool startEmpty)
    : record_(record), profile_(profile >= 0 && profile < kProfileCount ? profile : 0) {
    if (startEmpty) return;
    const ProfileBlock& block = record_.Profiles[profile_];
    name_ = FieldText(block.ProFileName);
    gameFile_ = FieldText(block.GameFile);
}

ProfileManCore::Choice ProfileManCore::ChooseProgram(std::u16string_view path) {
    if (path.empty()) return Choice::Nothing;
    // A path cut to fit would name another file, one the monitor could never match.
    if (path.size() > kMaxGameFileUnits) return Choice::TooLong;
    // A program selects one profile only.
    if (BoundToAnotherProfile(path)) return Choice::BoundElsewhere;
    gameFile_ = path;
    if (name_.empty()) name_ = CutToUnits(FileTitle(path), kMaxProfileNameUnits);
    return Choice::Taken;
}

bool ProfileManCore::BoundToAnotherProfile(std::u16string_view path) const {
    for (int i = 0; i < kProfileCount; ++i) {
        // The profile's own entry is skipped, so choosing its present program again is accepted.
        if (i != profile_ && EqualIgnoringCase(FieldText(record_.Profiles[i].GameFile), path)) return true;
    }
    return false;
}

void ProfileManCore::Commit() {
    ProfileBlock& block = record_.Profiles[profile_];
    StoreField(block.ProFileName, name_);
    StoreField(block.GameFile, gameFile_);
}

fs::path GamePickerStartFolder(const fs::path& desktop, const fs::path& home) {
    return !desktop.empty() && IsFolder(desktop) ? desktop : home;
}

std::vector<fs::path> GameFolders(const fs::path& home) {
    // ~/.steam/steam is usually a link to the real Steam folder; each one is offered once. Flatpak
    // Steam keeps its own home under ~/.var/app.
    const fs::path steamRoots[] = {home / ".steam" / "steam", home / ".local" / "share" / "Steam",
                                   home / ".var" / "app" / "com.valvesoftware.Steam" / ".local" / "share" / "Steam"};
    std::vector<fs::path> candidates = {home / "Games"};
    for (const fs::path& steam : steamRoots) candidates.push_back(steam / "steamapps" / "common");
    candidates.push_back(home / ".wine" / "drive_c");
    for (const fs::path& steam : steamRoots) {
        for (fs::path& drive : ProtonDriveFolders(steam)) candidates.push_back(std::move(drive));
    }

    std::vector<fs::path> folders;
    // Keyed by the resolved path, so two routes to one folder meet here. The first candidate wins
    // and is returned as it was spelled, not resolved.
    std::set<fs::path> seen;
    for (fs::path& candidate : candidates) {
        std::error_code error;
        const fs::path real = fs::canonical(candidate, error);
        if (error || !IsFolder(real) || !seen.insert(real).second) continue;
        folders.push_back(std::move(candidate));
    }
    return folders;
}

}  // namespace kestrava
