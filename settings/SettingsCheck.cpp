/*
 * Checks settings files and describes what is wrong with them, one text line per finding, without
 * writing to any of them. CheckSettingsPath classifies the path and hands each file to CheckFile,
 * which loads it and runs the check for its kind. Those checks work from the outside in: the
 * section first, then each key, then the decoded contents, and they stop where a later test would
 * need what has just failed. The findings gather in one list in the order of the tests, and an
 * empty result means nothing was found.
 */
#include "settings/SettingsCheck.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "settings/MacroLibrary.h"
#include "settings/SettingsFiles.h"
#include "settings/SettingsRecord.h"

namespace kestrava {
namespace {


// Integer keys of a profile file, in file order ("LtFlag" is written with a trailing blank).
constexpr std::string_view kProfileIntegerKeys[] = {
    "MediaOption", "HDDKeyboard", "LtSwitch",      "LtEffectType", "LtFlag",       "iRGBRed",
    "iRGBGreen",   "iRGBBlue",    "iCrlSliderPos", "iResponTime",  "iLtPulsation", "LtColor",
    "LtControl",   "LtSaving",    "LtTimeout",     "PollingRate",  "ModifyKey0",   "ModifyKey1",
    "ModifyKey2",  "ModifyKey3",  "ModifyKey4",    "ModifyKey5",
};

// Each check function fills one such list and passes it by reference to its helpers, so the order
// of the helper calls is the order of the report.
class Findings {
  public:
    void Add(std::string line) { lines_.push_back(std::move(line)); }
    // Moves the list out, so it has to be the last call on the object.
    std::vector<std::string> Take() { return std::move(lines_); }

  private:
    std::vector<std::string> lines_;
};

std::string Quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

// File content shown in a finding: short, one line, no control characters.
std::string Printable(std::u16string_view value) {
    // The cut is counted in UTF-16 units before the conversion: a value of 41 units shows its
    // first 40, then "..." inside the closing quote.
    constexpr std::size_t kShown = 40;
    std::string text = Utf16ToUtf8(value.substr(0, kShown));
    std::string out;
    for (char c : text) {
        // Without the cast, a platform with signed char would see UTF-8 bytes from 0x80 up as
        // negative and escape them as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            // A tab comes out as \x09. The four characters and the ending zero fit the eight-byte
            // buffer.
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out.push_back(c);
        }
    }
    return "\"" + out + (value.size() > kShown ? "...\"" : "\"");
}

// Strict decimal, as the programs write integers; nullopt when the text is anything else.
std::optional<int64_t> DecimalValue(std::u16string_view text) {
    std::string ascii;
    for (char16_t unit : text) {
        // Units outside ASCII are refused before the narrowing cast, which would otherwise turn
        // U+0131 into 0x31, the digit 1.
        if (unit > 0x7F) return std::nullopt;
        ascii.push_back(static_cast<char>(unit));
    }
    std::string_view digits = ascii;
    // std::from_chars accepts a leading minus but no plus, so the plus is taken off first: "+5"
    // gives 5.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be consumed: "12a" stops at the letter and " 12" fails at the blank. A
    // number beyond 64 bits gives nullopt as well.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
    return value;
}

// The integer of key when it is present and a decimal int32; findings otherwise.
std::optional<int32_t> CheckInteger(const IniDocument& file, std::string_view section, std::string_view key,
                                    Findings& findings) {
    // The raw text is used because GetInt answers with a fallback value, which would hide a
    // missing or malformed key.
    const std::optional<std::u16string> raw = file.RawValue(section, key);
    if (!raw) {
        findings.Add("missing key " + Quoted(key));
        return std::nullopt;
    }
    const std::optional<int64_t> value = DecimalValue(*raw);
    if (!value) {
        findings.Add(Quoted(key) + ": " + Printable(*raw) + " is not a decimal integer");
        return std::nullopt;
    }
    // Parsing in 64 bits first lets 3000000000 be reported with its value as too large, not as
    // text that is no number.
    if (*value < INT32_MIN || *value > INT32_MAX) {
        findings.Add(Quoted(key) + ": " + std::to_string(*value) + " does not fit 32 bits");
        return std::nullopt;
    }
    return static_cast<int32_t>(*value);
}

// Both bounds are allowed values. The caller supplies the punctuation in what: "\"number\":" with
// 1001 gives "number": 1001 out of range 0..1000, the name in quotes.
void CheckRange(std::string_view what, int64_t value, int64_t low, int64_t high, Findings& findings) {
    if (value >= low && value <= high) return;
    findings.Add(std::string(what) + " " + std::to_string(value) + " out of range " + std::to_string(low) +
                 ".." + std::to_string(high));
}

// True when the blob decodes; findings otherwise.
bool CheckBlob(const IniDocument& file, std::string_view section, std::string_view key, std::size_t size,
               Findings& findings, bool required = true) {
    switch (file.CheckStruct(section, key, size)) {
        case IniStructState::Ok:
            return true;
        case IniStructState::Missing:
            // A caller that passes required as false still gets false for a missing blob, but no
            // finding.
            if (required) findings.Add("missing key " + Quoted(key));
            return false;
        case IniStructState::WrongLength:
            // RawValue can be dereferenced here because a missing key has its own case above. Each
            // byte takes two hex digits and two more follow the data, so a 308-byte macro item
            // needs 618.
            findings.Add(Quoted(key) + ": " + std::to_string(file.RawValue(section, key)->size()) +
                         " hex digits, expected " + std::to_string(size * 2 + 2));
            return false;
        case IniStructState::NotHex:
            findings.Add(Quoted(key) + ": not hexadecimal");
            return false;
        case IniStructState::BadChecksum:
            findings.Add(Quoted(key) + ": checksum does not match");
            return false;
    }
    return false;
}

// A zero anywhere in the field is enough, not just in its last unit. The search stays within
// units, so an unterminated field is not read past its end.
void CheckTerminated(std::string_view owner, std::string_view field, const char16_t* text, std::size_t units,
                     Findings& findings) {
    if (std::find(text, text + units, u'\0') == text + units)
        findings.Add(Quoted(owner) + ": " + std::string(field) + " has no terminating zero");
}

void CheckText(const IniDocument& file, std::string_view key, std::size_t maxUnits, Findings& findings) {
    if (!file.HasKey(kSettingSection, key)) {
        findings.Add("missing key " + Quoted(key));
        return;
    }
    // Callers pass the field size less one, because StoreText keeps the last unit for the ending
    // zero.
    const std::size_t length = file.GetText(kSettingSection, key).size();
    if (length > maxUnits)
        findings.Add(Quoted(key) + ": " + std::to_string(length) + " units, only " +
                     std::to_string(maxUnits) + " are kept");
}

void CheckMacroKeyEntry(const IniDocument& file, int k, Findings& findings) {
    const std::string key = "MacroKeyInfo" + std::to_string(k);
    MacroKeyInfo entry{};
    // The contents are looked at only after the blob has passed; a failed blob has already added
    // its own finding.
    if (!CheckBlob(file, kSettingSection, key, sizeof entry, findings)) return;
    file.GetStruct(kSettingSection, key, &entry, sizeof entry);
    // The entry is tested as stored, before the bounding that ReadProfileFile applies, so a count
    // of 60 is reported here although a load would cut it to 50.
    CheckRange(Quoted(key) + ": EventCount", entry.EventCount, 0, kMaxMacroEvents, findings);
    CheckTerminated(key, "Name", entry.Name, kMacroNameUnits, findings);
    CheckTerminated(key, "ProgramPath", entry.ProgramPath, kProgramPathUnits, findings);
}

void CheckMacroItem(const IniDocument& file, int position, Findings& findings) {
    // Macro items are keyed by their bare position: "0", "1" and so on.
    const std::string key = std::to_string(position);
    MacroItem item{};
    if (!CheckBlob(file, kMacrosSection, key, sizeof item, findings)) return;
    file.GetStruct(kMacrosSection, key, &item, sizeof item);
    CheckRange(Quoted(key) + ": ItemEventCount", item.ItemEventCount, 0, kMaxMacroEvents, findings);
    CheckRange(Quoted(key) + ": ItemRepeatCount", item.ItemRepeatCount, 0, 255, findings);
    CheckTerminated(key, "ItemName", item.ItemName, kMacroItemNameUnits, findings);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // The four-iterator form of std::equal also compares lengths, so "config.ini" does not match
    // "config.ini.bak".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

std::vector<std::string> Prefixed(const std::string& prefix, std::vector<std::string> findings) {
    for (std::string& line : findings) line = prefix + ": " + line;
    return findings;
}

using FileCheck = std::vector<std::string> (*)(const IniDocument&);

// Findings of one file, each prefixed with its path.
std::vector<std::string> CheckFile(const std::filesystem::path& path, FileCheck check,
                                   const char* whenMissing) {
    const IniDocument file = IniDocument::Load(path);
    // A file that is missing or cannot be read gives a single line, since running the check on it
    // would only list its keys as missing.
    switch (file.LoadState()) {
        case IniLoadState::Missing:
            return {path.string() + ": " + whenMissing};
        case IniLoadState::Unreadable:
            return {path.string() + ": cannot be read: " + file.Refusal()};
        case IniLoadState::Loaded:
            break;
    }
    return Prefixed(path.string(), check(file));
}

}  // namespace

SettingsPathKind DetectSettingsPath(const std::filesystem::path& path) {
    std::error_code error;
    // The error_code overload reports a failure through the status, where the other one would
    // throw.
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) return SettingsPathKind::Missing;
    if (std::filesystem::is_directory(status)) return SettingsPathKind::Folder;
    const std::string name = path.filename().string();
    // Names are tested before contents, so a "sequence.dat" that has lost its [Macros] section is
    // still checked as a macro library and the lost section is reported.
    if (EqualsIgnoringCase(name, "config.ini")) return SettingsPathKind::ConfigFile;
    if (EqualsIgnoringCase(name, "sequence.dat")) return SettingsPathKind::MacroLibraryFile;
    if (IniDocument::Load(path).HasSection(kMacrosSection)) return SettingsPathKind::MacroLibraryFile;
    return SettingsPathKind::ProfileFile;
}

std::vector<std::string> CheckProfileFile(const IniDocument& file) {
    Findings findings;
    // One line stands for the whole section; otherwise each key in it would be reported too.
    if (!file.HasSection(kSettingSection)) return {"missing section [Setting]"};
    CheckText(file, "ProFileName", kProfileNameUnits - 1, findings);
    CheckText(file, "GameFile", kGameFileUnits - 1, findings);
    // Only the findings matter here, so the returned values are dropped.
    for (std::string_view key : kProfileIntegerKeys) CheckInteger(file, kSettingSection, key, findings);
    CheckBlob(file, kSettingSection, "standardkey", kKeyMatrixSize, findings);
    CheckBlob(file, kSettingSection, "GKey", sizeof(ProfileBlock::GKey), findings);
    for (int k = 0; k < kMacroEntryCount; ++k) CheckMacroKeyEntry(file, k, findings);
    CheckBlob(file, kSettingSection, "apmLightInfo", sizeof(ProfileBlock::apmLightInfo), findings);
    return findings.Take();
}

std::vector<std::string> CheckConfigFile(const IniDocument& file) {
    Findings findings;
    if (!file.HasSection(kSettingSection)) {
        findings.Add("missing section [Setting]");
    } else {
        // The range is tested only when an integer was read. A stored -1 passes CheckInteger and
        // is then reported as outside 0..3.
        if (auto current = CheckInteger(file, kSettingSection, "CurrentProfile", findings))
            CheckRange("\"CurrentProfile\":", *current, 0, kProfileCount - 1, findings);
        if (auto plugged = CheckInteger(file, kSettingSection, "KeyboardPlugIn", findings))
            CheckRange("\"KeyboardPlugIn\":", *plugged, 0, 1, findings);
    }
    // The copies of the profiles are never read back, but a damaged one is still damage.
    for (int n = 0; n < kProfileCount; ++n) {
        const std::string name = "Default" + std::to_string(n);
        // Section and key share the name. A missing copy is no finding, because LoadAllSettings
        // stores one only for a profile file it could open.
        CheckBlob(file, name, name, sizeof(ProfileBlock), findings, false);
    }
    return findings.Take();
}

std::vector<std::string> CheckMacroLibraryFile(const IniDocument& file) {
    Findings findings;
    if (!file.HasSection(kMacrosSection)) return {"missing section [Macros]"};
    const std::optional<int32_t> number = CheckInteger(file, kMacrosSection, "number", findings);
    if (!number) return findings.Take();
    // A count out of range says the file is damaged; its items are not worth a line each.
    if (*number < 0 || *number > kMaxLibraryMacros) {
        CheckRange("\"number\":", *number, 0, kMaxLibraryMacros, findings);
        return findings.Take();
    }
    // With "number" = 3 the keys "0", "1" and "2" are checked; further keys are not looked at.
    for (int i = 0; i < *number; ++i) CheckMacroItem(file, i, findings);
    return findings.Take();
}

std::vector<std::string> CheckSettingsPath(const std::filesystem::path& path) {
    switch (DetectSettingsPath(path)) {
        case SettingsPathKind::Missing:
            return {path.string() + ": missing"};
        case SettingsPathKind::ConfigFile:
            // Detection has already found the file, so the "missing" text is used only if it
            // disappears before it is loaded.
            return CheckFile(path, CheckConfigFile, "missing");
        case SettingsPathKind::MacroLibraryFile:
            return CheckFile(path, CheckMacroLibraryFile, "missing");
        case SettingsPathKind::ProfileFile:
            return CheckFile(path, CheckProfileFile, "missing");
        case SettingsPathKind::Folder:
            break;
    }
    // The path functions simply append to the folder, so it needs its ending slash first.
    const std::string folder = FolderText(path);
    std::vector<std::string> all = CheckFile(ConfigFilePath(folder), CheckConfigFile, "missing");
    for (int n = 0; n < kProfileCount; ++n) {
        // The wording follows LoadAllSettings, which gives a profile without a file its defaults.
        auto lines = CheckFile(ProfileFilePath(folder, n), CheckProfileFile, "missing, defaults are used");
        all.insert(all.end(), lines.begin(), lines.end());
    }
    // No library yet is normal: the configurator writes it at its first start.
    if (std::filesystem::exists(MacroLibraryPath(folder))) {
        auto lines = CheckFile(MacroLibraryPath(folder), CheckMacroLibraryFile, "missing");
        all.insert(all.end(), lines.begin(), lines.end());
    }
    return all;
}

}  // namespace kestrava
