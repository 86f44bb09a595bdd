#pragma once
// Finds what in a settings file is missing or malformed: missing sections and keys, blobs of
// the wrong length or checksum, counts out of range, integers that are not decimal numbers,
// texts too long for their field. One plain line per finding.

#include <filesystem>
#include <string>
#include <vector>

#include "settings/IniFile.h"

namespace kestrava {

enum class SettingsPathKind { Missing, Folder, ConfigFile, MacroLibraryFile, ProfileFile };

// A folder is a settings folder; "config.ini" a configuration file; a file with a [Macros]
// section (or named "sequence.dat") a macro library; any other file a profile file.
SettingsPathKind DetectSettingsPath(const std::filesystem::path& path);

std::vector<std::string> CheckProfileFile(const IniDocument& file);
std::vector<std::string> CheckConfigFile(const IniDocument& file);
std::vector<std::string> CheckMacroLibraryFile(const IniDocument& file);

// Findings for one file or for every file of a settings folder, each as "path: finding".
std::vector<std::string> CheckSettingsPath(const std::filesystem::path& path);

}  // namespace kestrava
