#pragma once
// The profile manager's decisions, free of widgets: what its two fields start with, which chosen
// program it takes, what OK writes into the profile; and where the game picker starts and which
// game folders of this machine its side bar offers.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "settings/SettingsRecord.h"

namespace kestrava {

// The longest texts the profile's fixed fields hold, terminator excluded.
constexpr std::size_t kMaxProfileNameUnits = kProfileNameUnits - 1;
constexpr std::size_t kMaxGameFileUnits = kGameFileUnits - 1;

// At most maxUnits UTF-16 units of text, never ending between the halves of a surrogate pair.
std::u16string CutToUnits(std::u16string_view text, std::size_t maxUnits);
// The file name of a path without its extension: "/games/Race.exe" gives "Race".
std::u16string FileTitle(std::u16string_view path);
// Typed letters as capitals, unit for unit, so the text keeps its length and the cursor its place.
std::u16string CapitalLetters(std::u16string_view text);

class ProfileManCore {
  public:
    enum class Choice { Taken, BoundElsewhere, TooLong, Nothing };

    // profile: 0..3, the profile being named; startEmpty: the new mode, else the edit mode.
    ProfileManCore(SettingsRecord& record, int profile, bool startEmpty);

    const std::u16string& Name() const { return name_; }
    const std::u16string& GameFile() const { return gameFile_; }
    void SetName(std::u16string name) { name_ = std::move(name); }

    // A program picked with the file dialog. Taken: it is the game now, and its file title is
    // the name when the name was empty. Otherwise nothing changes.
    Choice ChooseProgram(std::u16string_view path);
    // OK: both fields into the profile, cut to what its fields hold.
    void Commit();

  private:
    bool BoundToAnotherProfile(std::u16string_view path) const;

    SettingsRecord& record_;
    int profile_;
    std::u16string name_;
    std::u16string gameFile_;
};

// The desktop folder when it exists, else the home folder.
std::filesystem::path GamePickerStartFolder(const std::filesystem::path& desktop,
                                            const std::filesystem::path& home);
// The folders games are installed in that exist under home, each folder once: ~/Games, Steam's
// steamapps/common, the drive_c of ~/.wine and of every Proton prefix of Steam.
std::vector<std::filesystem::path> GameFolders(const std::filesystem::path& home);

}  // namespace kestrava
