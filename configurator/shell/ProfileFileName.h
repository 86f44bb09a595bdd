#pragma once
// Names for the profile files the user sees in the file dialogs and in their own folders: the
// name the profile was given, else the caption of its button; never hidden, never a path.

#include <filesystem>
#include <string>

#include "settings/SettingsRecord.h"

namespace kestrava {

// Longest stem offered, in UTF-16 units; the rest of a long name is left off.
constexpr std::size_t kMaxProfileStemUnits = 80;

// The profile's own name (not the "#n" it gets by default), else buttonCaption (UTF-8); made a
// plain visible file name: no folder separators or control characters, no leading dot or blank.
std::string ProfileFileStem(const ProfileBlock& profile, int index, const std::string& buttonCaption);

// folder/stem.gkp, or folder/stem (2).gkp and so on when that is taken; empty when the first
// hundred are.
std::filesystem::path UnusedProfilePath(const std::filesystem::path& folder, const std::string& stem);

}  // namespace kestrava
