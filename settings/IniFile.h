#pragma once
// INI files with the semantics of the Windows private-profile functions, so files move between
// platforms unchanged: names matched ignoring case and surrounding blanks (first match wins),
// integers read like GetPrivateProfileInt, struct blobs as upper-case hex plus a checksum byte,
// CR LF line ends. A file is loaded into an IniDocument, changed in memory and saved in one
// pass; a save goes to a temporary file that then replaces the old one.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrava {

class AtomicFileSet;

// How a file's text is stored. Ascii covers new files and files without any non-ASCII byte;
// Ansi is 8-bit text in a Windows code page.
enum class IniEncoding { Ascii, Ansi, Utf8, Utf8Bom, Utf16Le };

// Limits on what is taken from a file.
constexpr std::size_t kMaxIniFileBytes = 16u << 20;  // larger files are not read (nor overwritten)
constexpr std::size_t kMaxIniLineUnits = 1u << 17;   // longer lines are kept but never matched
constexpr std::size_t kIniTextBufferUnits = 8192;    // a text read gives at most 8191 units
// Each name is kept widened beside its line; no name looked up comes near this, so lines with
// longer section or key names are kept but never matched either.
constexpr std::size_t kMaxIniNameUnits = 256;
// Far above the 1002 lines of a full macro library; every line costs memory and every lookup
// walks the lines, so a file of more lines is not read (nor overwritten).
constexpr std::size_t kMaxIniLines = 16384;

enum class IniLoadState { Missing, Loaded, Unreadable };

// Result of a struct blob read, for tools that report what is wrong in a file.
enum class IniStructState { Ok, Missing, WrongLength, NotHex, BadChecksum };

class IniDocument {
  public:
    IniDocument() = default;

    // A missing file gives an empty document; an unreadable or oversized one an empty
    // document that refuses to be saved over the file.
    static IniDocument Load(const std::filesystem::path& path);
    // The same, keeping the bytes read, so they can be stored without reading the file again.
    static IniDocument Load(const std::filesystem::path& path, std::string& bytesRead);
    // 8-bit text is taken in the user's code page, or the one given.
    static IniDocument Parse(std::string_view bytes);
    static IniDocument Parse(std::string_view bytes, int codePage);

    IniLoadState LoadState() const { return loadState_; }
    // Why an unreadable file was refused ("more than 16384 lines"); empty otherwise.
    const std::string& Refusal() const { return refusal_; }
    IniEncoding Encoding() const { return encoding_; }

    // Lookups. Names are UTF-8; they are trimmed and compared ignoring case.
    bool HasSection(std::string_view section) const;
    bool HasKey(std::string_view section, std::string_view key) const;
    // The value as stored (blanks around it removed), or nothing when the key is missing.
    std::optional<std::u16string> RawValue(std::string_view section, std::string_view key) const;
    // Like GetPrivateProfileString into an 8192-unit buffer: quotes around the value removed,
    // at most 8191 units.
    std::u16string GetText(std::string_view section, std::string_view key,
                           std::u16string_view defaultText = {}) const;
    // Like GetPrivateProfileInt: missing or empty value gives the default; else optional sign,
    // decimal or 0x/0o/0b prefixed digits up to the first other character, modulo 2^32.
    int32_t GetInt(std::string_view section, std::string_view key, int32_t defaultValue) const;
    // Like GetPrivateProfileStruct; the destination changes only when the read succeeds.
    bool GetStruct(std::string_view section, std::string_view key, void* data, std::size_t size) const;
    IniStructState CheckStruct(std::string_view section, std::string_view key, std::size_t size) const;

    // Section names in file order (duplicates included) and the key names of the first
    // section matching a name.
    std::vector<std::u16string> SectionNames() const;
    std::vector<std::u16string> KeyNames(std::string_view section) const;

    // Changes. A new section goes to the end of the file, a new key after the last key of its
    // section. Names are written trimmed; a text is cut at its first line break or zero unit so
    // it can never add lines to the file.
    void SetText(std::string_view section, std::string_view key, std::u16string_view text);
    void SetInt(std::string_view section, std::string_view key, int32_t value);
    void SetStruct(std::string_view section, std::string_view key, const void* data, std::size_t size);

    // The bytes a save writes: the file's own encoding where every text fits it, else
    // UTF-16LE with BOM; CR LF after every line.
    std::string Serialize() const;

    IniEncoding EncodingForSave() const;
    // Atomic replace of path; false when nothing was written.
    bool Save(const std::filesystem::path& path) const;
    // The same as one file of a set that is replaced together.
    bool SaveInto(AtomicFileSet& set, const std::filesystem::path& path) const;

  private:
    enum class LineKind { Other, Section, Entry };
    // A line read from an 8-bit file keeps its bytes until it is changed: the long blob lines
    // of a file are then neither widened nor checked again when the file is written back.
    struct Line {
        LineKind kind = LineKind::Other;
        bool narrow = false;
        std::u16string text;         // the line as written (without its line end), unless narrow
        std::string bytes;           // the same for a narrow line
        std::u16string name;         // trimmed section or key name
        std::size_t valueStart = 0;  // trimmed value of an entry, inside text or bytes
        std::size_t valueSize = 0;
        std::u16string Value(int codePage) const;
    };
    static Line EntryLine(std::u16string name, std::u16string_view value);
    static Line ParseLine(std::u16string text);
    static Line ParseNarrowLine(std::string_view bytes, int codePage);
    template <typename Char, typename Widen>
    static void Classify(Line& line, std::basic_string_view<Char> whole, Widen widen);

    // Index of the first section line matching name, or npos.
    std::size_t FindSection(std::u16string_view name) const;
    // Index of the first entry line of that section matching key, or npos.
    std::size_t FindEntry(std::size_t sectionLine, std::u16string_view key) const;
    const Line* FindEntryLine(std::string_view section, std::string_view key) const;
    void SetValue(std::string_view section, std::string_view key, std::u16string value);

    std::vector<Line> lines_;
    IniEncoding encoding_ = IniEncoding::Ascii;
    int codePage_ = 1252;  // of 8-bit text (Ansi)
    IniLoadState loadState_ = IniLoadState::Missing;
    std::string refusal_;
    static IniDocument Refused(std::string why);
    // Why the bytes a save would write could not be read back; empty when they can.
    std::string WhyUnreadable(std::string_view serialized) const;
};

// The private-profile struct form: each byte as two upper-case hex digits, then the checksum
// byte (sum of the bytes modulo 256) the same way.
std::u16string EncodeStruct(const void* data, std::size_t size);
IniStructState DecodeStruct(std::u16string_view text, void* data, std::size_t size);
IniStructState ValidateStruct(std::u16string_view text, std::size_t size);

// Names compared the way the profile functions do: surrounding blanks ignored, case ignored.
bool IniNamesEqual(std::u16string_view a, std::u16string_view b);
std::u16string_view TrimBlanks(std::u16string_view text);
bool IsIniBlank(char16_t unit);

// Text conversions used by the engine and its users.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

class StagedFile;

// Replaces several files so that a crash leaves the old set or the new one: every new file is
// written and synced under its temporary name first, then all are renamed, then their folders
// are synced. A symbolic link is replaced itself, never its target. Refuses (with a debug line)
// to replace what a load would not read: anything but a regular file, or an oversized one.
class AtomicFileSet {
  public:
    AtomicFileSet();
    ~AtomicFileSet();  // drops what was added but not committed
    AtomicFileSet(const AtomicFileSet&) = delete;
    AtomicFileSet& operator=(const AtomicFileSet&) = delete;

    // False when this file cannot be written; the others still can.
    bool Add(const std::filesystem::path& path, std::string_view bytes);
    // False when any added file could not replace its target. With a record path, the list of
    // targets is kept there while the renames run, so that FinishInterruptedSet can complete
    // a set a crash cut short.
    bool Commit(const std::filesystem::path& record = {});

  private:
    std::vector<std::unique_ptr<StagedFile>> staged_;
    std::string record_;  // one SaveRecordEntry per staged file
};

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// The line a commit record keeps for one file of a set: the target with the size and a
// fingerprint of the bytes staged for it, so that only those bytes ever finish the set.
std::string SaveRecordEntry(const std::filesystem::path& target, std::string_view bytes);

// Completes the renames of a set whose commit record a crash left (each of the targets the
// record lists whose temporary file still holds the bytes the record names), then removes the
// record. Temporary files with other bytes are a later writer's, cut short: they are left for
// RemoveStaleTemporaryFile.
void FinishInterruptedSet(const std::filesystem::path& record,
                          const std::vector<std::filesystem::path>& targets);

// What a save killed half-way left under the target's temporary name, unless a live save holds it.
void RemoveStaleTemporaryFile(const std::filesystem::path& target);

// Tests watch which files are written; an empty function removes the observer.
using FileWriteObserver = std::function<void(const std::filesystem::path&)>;
void SetFileWriteObserver(FileWriteObserver observer);

}  // namespace kestrava
