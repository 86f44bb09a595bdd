/*
 * Pins down how an INI document is parsed, queried, changed and written back, in the manner of the
 * Windows profile functions. A typical test parses a byte string, asks for values by section, key
 * and default, and, where it changes something, compares Serialize() with the exact bytes
 * expected. The later tests go through Load and Save in a temporary folder, where the state left
 * by loading decides whether a save may replace the file. kHandWritten is shared by the tests of
 * lookup, in-place changes and enumeration, so an edit to it shifts expectations in all of them.
 */
#include "settings/IniFile.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "platform/base/DebugOut.h"
#include "tests/settings/TempFolder.h"

namespace kestrava {
namespace {

using testing::TempFolder;
using testing::Utf16LeWithBom;

// A file as the Windows profile functions leave it after a few writes, plus the blanks and
// spellings other tools and people add by hand.
const char kHandWritten[] =
    "; written by hand\r\n"
    "[Setting]\r\n"
    "ProFileName=Arena\r\n"
    "LtFlag =7\r\n"
    "  PollingRate  =  3  \r\n"
    "standardkey=010203\r\n"
    "\r\n"
    "[ other ]\r\n"
    "LtFlag=99\r\n"
    "[SETTING]\r\n"
    "PollingRate=42\r\n";

// Blanks are trimmed on both sides of the comparison, so the stored "LtFlag " answers to the name
// with or without its blank. A later section whose name differs only in case is a duplicate: its
// PollingRate=42 is never reached.
TEST(IniDocument, NamesMatchIgnoringCaseAndBlanksFirstMatchWins) {
    const IniDocument doc = IniDocument::Parse(kHandWritten);
    struct Case {
        const char* section;
        const char* key;
        int32_t expected;
    } cases[] = {
        {"Setting", "LtFlag", 7},       // written "LtFlag " by the profile writer
        {"Setting", "LtFlag ", 7},      // the writer's own spelling
        {" setting ", "LTFLAG", 7},     // blanks and case
        {"Setting", "PollingRate", 3},  // the first [Setting] wins over the later [SETTING]
        {"Other", "ltflag", 99},        // "[ other ]"
        {"Setting", "Missing", -1},     // default
        {"Nowhere", "LtFlag", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc.GetInt(c.section, c.key, -1), c.expected) << c.section << "/" << c.key;
    // The stored 010203 is two data bytes, 01 and 02, followed by their sum 03 as checksum, so two
    // bytes is the destination size that fits.
    uint8_t blob[2] = {0, 0};
    EXPECT_TRUE(doc.GetStruct("setting", "standardKey", blob, sizeof blob));
    EXPECT_EQ(blob[0], 0x01);
    EXPECT_EQ(blob[1], 0x02);
}

// Reading stops at the first character that cannot belong to the number, so 12abc gives 12 and abc
// gives 0. Larger values wrap modulo 2^32 and are then taken as signed: 4294967295 becomes -1, and
// 99999999999 less 23 times 4294967296 leaves 1215752191. The prefixes 0x, 0b and 0o choose the
// base, and enclosing quotes come off before the conversion.
TEST(IniDocument, IntegersReadLikeGetPrivateProfileInt) {
    struct Case {
        const char* value;
        int32_t expected;
    } cases[] = {
        {"5", 5},
        {"-1", -1},
        {"+7", 7},
        {"0x1F", 31},
        {"0b101", 5},
        {"0o17", 15},
        {"12abc", 12},
        {"abc", 0},
        {"-", 0},
        {"\"9\"", 9},
        {"4294967295", -1},
        {"4294967296", 0},
        {"99999999999", 1215752191},
        // only 29 units reach the conversion
        {"1234567890123456789012345678901", 1849262357},
        {"", -5},  // an empty value counts as missing
    };
    for (const Case& c : cases) {
        const IniDocument doc = IniDocument::Parse(std::string("[S]\r\nk=") + c.value + "\r\n");
        // The default of -5 is no other case's result, which tells a value counted as missing from
        // one that converts to 0.
        EXPECT_EQ(doc.GetInt("S", "k", -5), c.expected) << c.value;
    }
}

// Quotes are removed only as a matching pair, so a lone or unclosed quote stays part of the text.
// The line is split at its first equals sign, which lets a=b survive as a value. The 9000-unit
// value comes back one unit short of kIniTextBufferUnits.
TEST(IniDocument, TextsLoseQuotesAndStopAtTheBuffer) {
    struct Case {
        std::string value;
        std::u16string expected;
    } cases[] = {
        {"plain", u"plain"},
        {"\"quoted\"", u"quoted"},
        {"'single'", u"single"},
        {"\"open", u"\"open"},
        {"\"", u"\""},
        {"a=b", u"a=b"},
        {std::string(9000, 'x'), std::u16string(kIniTextBufferUnits - 1, u'x')},
    };
    for (const Case& c : cases) {
        const IniDocument doc = IniDocument::Parse("[S]\r\nk=" + c.value + "\r\n");
        EXPECT_EQ(doc.GetText("S", "k"), c.expected) << c.value.substr(0, 20);
    }
    EXPECT_EQ(IniDocument::Parse("").GetText("S", "k", u"fallback"), u"fallback");
}

// Three data bytes need 2 * (3 + 1) = 8 hex digits, the last two being the low byte of the sum.
// Six, seven or ten digits are therefore a wrong length, while 3AFG013A has the right length and
// fails on its G.
TEST(IniDocument, StructBlobsCheckLengthDigitsAndChecksum) {
    const std::array<uint8_t, 3> data = {0x3A, 0xFF, 0x01};  // sum 0x13A: checksum 3A
    EXPECT_EQ(EncodeStruct(data.data(), data.size()), u"3AFF013A");
    struct Case {
        const char* value;
        IniStructState state;
    } cases[] = {
        {"3AFF013A", IniStructState::Ok},
        {"3aff013a", IniStructState::Ok},  // the Windows reader takes lower case too
        {"3AFF01", IniStructState::WrongLength},
        {"3AFF013A00", IniStructState::WrongLength},
        {"3AFF013", IniStructState::WrongLength},
        {"3AFF013B", IniStructState::BadChecksum},
        {"3AFG013A", IniStructState::NotHex},
    };
    for (const Case& c : cases) {
        const IniDocument doc = IniDocument::Parse(std::string("[S]\r\nb=") + c.value + "\r\n");
        // The sevens differ from every byte of data, so even a partly written destination would
        // show.
        std::array<uint8_t, 3> out = {7, 7, 7};
        EXPECT_EQ(doc.CheckStruct("S", "b", out.size()), c.state) << c.value;
        const bool ok = doc.GetStruct("S", "b", out.data(), out.size());
        EXPECT_EQ(ok, c.state == IniStructState::Ok) << c.value;
        // A failed read leaves the destination as it was.
        EXPECT_EQ(out, ok ? data : (std::array<uint8_t, 3>{7, 7, 7})) << c.value;
    }
    EXPECT_EQ(IniDocument::Parse("").CheckStruct("S", "b", 3), IniStructState::Missing);
}

TEST(IniDocument, WritesWhatTheWindowsFunctionsWrite) {
    IniDocument doc;
    const uint8_t gkey[8] = {0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41};
    doc.SetText("Setting", "ProFileName", u"#1");
    // The blank after the name is dropped on writing, so the line reads LtFlag=1.
    doc.SetInt("Setting", "LtFlag ", 1);
    doc.SetInt("Setting", "MediaOption", -1);
    // The eight bytes 3A to 41 add up to 0x1EC, which is why the expected value ends in the
    // checksum EC.
    doc.SetStruct("Setting", "GKey", gkey, sizeof gkey);
    doc.SetInt("Macros", "number", 0);
    EXPECT_EQ(doc.Serialize(),
              "[Setting]\r\nProFileName=#1\r\nLtFlag=1\r\nMediaOption=-1\r\nGKey=3A3B3C3D3E3F4041EC\r\n"
              "[Macros]\r\nnumber=0\r\n");
    EXPECT_EQ(doc.EncodingForSave(), IniEncoding::Ascii);
}

// Setting an existing key rewrites its whole line as name=value, so "LtFlag =7" loses its blank.
// Untouched lines keep theirs, as PollingRate does. A new key goes in before the blank line that
// closes the section, not after it.
TEST(IniDocument, ChangesKeepTheRestOfTheFileInPlace) {
    IniDocument doc = IniDocument::Parse(kHandWritten);
    doc.SetInt("setting", "LtFlag", 1);         // overwritten where it stands, under its own name
    doc.SetInt("Setting", "LtColor", 2);        // new: after the last key of the first [Setting]
    doc.SetText("FileName", "Profile1", u"x");  // new section at the end
    EXPECT_EQ(doc.Serialize(),
              "; written by hand\r\n"
              "[Setting]\r\n"
              "ProFileName=Arena\r\n"
              "LtFlag=1\r\n"
              "  PollingRate  =  3  \r\n"
              "standardkey=010203\r\n"
              "LtColor=2\r\n"
              "\r\n"
              "[ other ]\r\n"
              "LtFlag=99\r\n"
              "[SETTING]\r\n"
              "PollingRate=42\r\n"
              "[FileName]\r\n"
              "Profile1=x\r\n");
}

TEST(IniDocument, LineEndsAreNormalisedToCrLf) {
    // The last line has no line end: it still counts as a key, and it gains a CR LF when written.
    IniDocument doc = IniDocument::Parse("[S]\na=1\nb=2");
    EXPECT_EQ(doc.GetInt("S", "b", -1), 2);
    EXPECT_EQ(doc.Serialize(), "[S]\r\na=1\r\nb=2\r\n");
}

TEST(IniDocument, ATextCannotAddLinesToTheFile) {
    IniDocument doc;
    // The text is cut at its first line break. Written whole, it would open a second [Setting] and
    // plant a PollingRate on the next load.
    doc.SetText("Setting", "ProFileName", u"evil\r\n[Setting]\r\nPollingRate=9");
    // The explicit length of 3 carries the NUL into the string; built from the bare literal it
    // would already end after the a. The writer then cuts the text at that NUL.
    doc.SetText("Setting", "GameFile", std::u16string(u"a\0b", 3));
    EXPECT_EQ(doc.Serialize(), "[Setting]\r\nProFileName=evil\r\nGameFile=a\r\n");
}

// Without a BOM the bytes themselves decide: pure ASCII, then valid UTF-8, and otherwise 8-bit
// text. In the 1252 case \xC9 is followed by a plain c, which is not a UTF-8 sequence, so the file
// is read as 8-bit and \x80 becomes the euro sign.
TEST(IniDocument, ReadsEveryEncoding) {
    const std::u16string text = u"[Setting]\r\nProFileName=Éclair ж\r\nPollingRate=2\r\n";
    struct Case {
        const char* what;
        // The literals are split before "clair" because c is a hex digit and would otherwise be
        // taken into the preceding \x escape.
        std::string bytes;
        IniEncoding encoding;
        std::u16string name;
    } cases[] = {
        {"UTF-16LE with BOM", Utf16LeWithBom(text), IniEncoding::Utf16Le, u"Éclair ж"},
        {"UTF-8 with BOM",
         "\xEF\xBB\xBF[Setting]\r\nProFileName=\xC3\x89"
         "clair \xD0\xB6\r\nPollingRate=2\r\n",
         IniEncoding::Utf8Bom, u"Éclair ж"},
        {"UTF-8",
         "[Setting]\r\nProFileName=\xC3\x89"
         "clair \xD0\xB6\r\nPollingRate=2\r\n",
         IniEncoding::Utf8, u"Éclair ж"},
        {"8-bit (1252)",
         "[Setting]\r\nProFileName=\xC9"
         "clair \x80\r\nPollingRate=2\r\n",
         IniEncoding::Ansi, u"Éclair €"},
        {"ASCII", "[Setting]\r\nProFileName=plain\r\nPollingRate=2\r\n", IniEncoding::Ascii, u"plain"},
    };
    for (const Case& c : cases) {
        const IniDocument doc = IniDocument::Parse(c.bytes);
        EXPECT_EQ(doc.Encoding(), c.encoding) << c.what;
        EXPECT_EQ(doc.GetText("Setting", "ProFileName"), c.name) << c.what;
        EXPECT_EQ(doc.GetInt("Setting", "PollingRate", -1), 2) << c.what;
        // Rewritten unchanged, a file keeps its bytes (all of them have CR LF already).
        EXPECT_EQ(doc.Serialize(), c.bytes) << c.what;
    }
}

// A file keeps its encoding as long as that can hold the new text. ASCII and 8-bit files move to
// UTF-16LE once a character does not fit, while the Unicode encodings hold everything and stay.
// The \xFF in the 8-bit cases never occurs in UTF-8, so those files cannot be mistaken for it.
TEST(IniDocument, EncodingOnSave) {
    struct Case {
        const char* what;
        std::string original;
        std::u16string name;
        IniEncoding saved;
    } cases[] = {
        {"new file, ASCII text", "", u"#1", IniEncoding::Ascii},
        {"new file, other text", "", u"Profil ü", IniEncoding::Utf16Le},
        {"ASCII file, other text", "[S]\r\n", u"日本", IniEncoding::Utf16Le},
        {"UTF-16 file, ASCII text", Utf16LeWithBom(u"[S]\r\n"), u"#1", IniEncoding::Utf16Le},
        {"UTF-8 file stays UTF-8", "[S]\r\nx=\xC3\xA9\r\n", u"日本", IniEncoding::Utf8},
        {"UTF-8 BOM file stays", "\xEF\xBB\xBF[S]\r\n", u"日本", IniEncoding::Utf8Bom},
        {"8-bit file, text it holds", "[S]\r\nx=\xE9\xFF\r\n", u"Prüfung", IniEncoding::Ansi},
        {"8-bit file, text it cannot hold", "[S]\r\nx=\xE9\xFF\r\n", u"日本", IniEncoding::Utf16Le},
    };
    for (const Case& c : cases) {
        IniDocument doc = IniDocument::Parse(c.original);
        doc.SetText("Setting", "ProFileName", c.name);
        EXPECT_EQ(doc.EncodingForSave(), c.saved) << c.what;
        // Whatever the encoding, the text reads back unchanged.
        const IniDocument back = IniDocument::Parse(doc.Serialize());
        EXPECT_EQ(back.GetText("Setting", "ProFileName"), c.name) << c.what;
    }
}

TEST(IniDocument, NewNonAsciiFileIsUtf16LeWithBom) {
    IniDocument doc;
    doc.SetText("FileName", "Profile1", u"Ångström");
    EXPECT_EQ(doc.Serialize(), Utf16LeWithBom(u"[FileName]\r\nProfile1=Ångström\r\n"));
}

TEST(IniDocument, DamagedInputIsHandled) {
    // Odd byte count in UTF-16, invalid UTF-8 after a BOM, a section header without its end,
    // a line far beyond the limit, keys outside any section.
    const std::string longLine = "big=" + std::string(kMaxIniLineUnits + 10, 'A');
    // The long line is 14 units over the limit: ten from the filler and four from "big=". The key
    // after it must still be found, so one refused line does not end the section.
    const IniDocument doc = IniDocument::Parse("k=1\r\n[Open\r\n[S]\r\n" + longLine + "\r\nsmall=4\r\n");
    EXPECT_EQ(doc.GetInt("S", "small", -1), 4);
    EXPECT_FALSE(doc.HasKey("S", "big"));
    EXPECT_FALSE(doc.HasSection("Open"));
    // An empty section name does not reach keys that stand above the first header; the default
    // comes back.
    EXPECT_EQ(doc.GetInt("", "k", -1), -1);
    IniDocument kept = doc;
    kept.SetInt("S", "small", 5);
    EXPECT_NE(kept.Serialize().find(longLine), std::string::npos);  // kept, just never matched

    // The single extra byte is half a UTF-16 unit, and the lines before it must still be read.
    const IniDocument odd = IniDocument::Parse(Utf16LeWithBom(u"[S]\r\nk=3\r\n") + "\x41");
    EXPECT_EQ(odd.GetInt("S", "k", -1), 3);
    // The BOM settles the encoding, so the two invalid bytes become one replacement character each
    // instead of turning the file into an 8-bit one.
    const IniDocument bad = IniDocument::Parse("\xEF\xBB\xBF[S]\r\nk=\xFF\xFE\r\n");
    EXPECT_EQ(bad.GetText("S", "k"), u"\xFFFD\xFFFD");
}

TEST(IniDocument, EnumeratesSectionsAndKeys) {
    const IniDocument doc = IniDocument::Parse(kHandWritten);
    // Each header is listed as written but without its blanks, repeated sections included. Lookups
    // by name still reach only the first of them.
    EXPECT_EQ(doc.SectionNames(), (std::vector<std::u16string>{u"Setting", u"other", u"SETTING"}));
    // Only the first matching section is listed, so PollingRate appears once although [SETTING]
    // holds another.
    EXPECT_EQ(doc.KeyNames("setting"),
              (std::vector<std::u16string>{u"ProFileName", u"LtFlag", u"PollingRate", u"standardkey"}));
}

// Missing means there is nothing to lose, while Unreadable marks something that exists but could
// not be taken in, and Save must then refuse to overwrite it. A directory, a pipe and a file one
// byte over the limit all count as unreadable.
TEST(IniDocument, LoadDistinguishesMissingFromUnreadable) {
    TempFolder folder;
    EXPECT_EQ(IniDocument::Load(folder / "none.ini").LoadState(), IniLoadState::Missing);
    std::filesystem::create_directory(folder / "dir.ini");
    EXPECT_EQ(IniDocument::Load(folder / "dir.ini").LoadState(), IniLoadState::Unreadable);
    ASSERT_EQ(mkfifo((folder / "pipe.ini").c_str(), 0600), 0);  // opening it would block
    EXPECT_EQ(IniDocument::Load(folder / "pipe.ini").LoadState(), IniLoadState::Unreadable);
    testing::WriteBytes(folder / "big.ini", std::string(kMaxIniFileBytes + 1, 'x'));
    const IniDocument big = IniDocument::Load(folder / "big.ini");
    EXPECT_EQ(big.LoadState(), IniLoadState::Unreadable);
    // A file too big to read is not replaced by what little the document holds.
    IniDocument changed = big;
    changed.SetInt("S", "k", 1);
    EXPECT_FALSE(changed.Save(folder / "big.ini"));
    EXPECT_EQ(std::filesystem::file_size(folder / "big.ini"), kMaxIniFileBytes + 1);
}

// Every line costs memory and every lookup walks the lines: a file of line ends alone (16 MB of
// them read for a minute into gigabytes) is refused, like an oversized one.
TEST(IniDocument, LineCountIsBounded) {
    const std::string lastLines = "[S]\r\nk=1\r\n";
    // The blank lines and the two real ones add up to exactly kMaxIniLines, the largest count
    // accepted.
    const IniDocument most = IniDocument::Parse(std::string(kMaxIniLines - 2, '\n') + lastLines);
    EXPECT_EQ(most.LoadState(), IniLoadState::Loaded);
    EXPECT_EQ(most.GetInt("S", "k", -1), 1);
    // One more line end makes kMaxIniLines + 1 lines, the smallest count refused.
    const IniDocument tooMany = IniDocument::Parse(std::string(kMaxIniLines - 1, '\n') + lastLines);
    EXPECT_EQ(tooMany.LoadState(), IniLoadState::Unreadable);
    EXPECT_NE(tooMany.Refusal().find("16384 lines"), std::string::npos) << tooMany.Refusal();
    // The final k=1 has no line end but counts as a line, so wide text is also one line over.
    const IniDocument wide = IniDocument::Parse(Utf16LeWithBom(std::u16string(kMaxIniLines, u'\n') + u"k=1"));
    EXPECT_EQ(wide.LoadState(), IniLoadState::Unreadable);

    TempFolder folder;
    // The size is exactly the one still allowed, so the refusal can only come from the number of
    // lines.
    const std::string lineEnds(kMaxIniFileBytes, '\n');
    testing::WriteBytes(folder / "ends.ini", lineEnds);
    IniDocument ends = IniDocument::Load(folder / "ends.ini");
    EXPECT_EQ(ends.LoadState(), IniLoadState::Unreadable);
    ends.SetInt("S", "k", 1);
    EXPECT_FALSE(ends.Save(folder / "ends.ini"));
    EXPECT_EQ(std::filesystem::file_size(folder / "ends.ini"), kMaxIniFileBytes);
}

// Names are kept widened beside their lines: their length is bounded like the lines'.
TEST(IniDocument, OverlongNamesAreKeptButNeverMatched) {
    const std::string longest(kMaxIniNameUnits, 'n');
    const std::string tooLong(kMaxIniNameUnits + 1, 'n');
    const std::string text = "[" + longest + "]\r\n" + longest + "=1\r\n" + tooLong + "=2\r\n[" + tooLong +
                             "]\r\n" + longest + "=3\r\n";
    // The same text goes in as 8-bit and as UTF-16LE bytes, so the name limit is checked for
    // narrow and wide input alike.
    for (const std::string& bytes : {text, Utf16LeWithBom(Utf8ToUtf16(text))}) {
        const IniDocument doc = IniDocument::Parse(bytes);
        // The longest allowed name occurs twice, with 1 and later with 3; the first one answers.
        EXPECT_EQ(doc.GetInt(longest, longest, -1), 1);
        EXPECT_FALSE(doc.HasKey(longest, tooLong));
        EXPECT_EQ(doc.SectionNames().size(), 1u) << "a header with too long a name is no section";
        EXPECT_EQ(doc.KeyNames(longest).size(), 2u);
    }
    IniDocument kept = IniDocument::Parse(text);
    kept.SetInt(longest, "k", 4);
    EXPECT_NE(kept.Serialize().find(tooLong + "=2\r\n"), std::string::npos);
}

// A file read with LF line ends grows by a CR a line when saved: past the limit it could never be
// read again, and every later save would refuse to replace it.
TEST(IniDocument, NeverWritesWhatTheReadersRefuse) {
    TempFolder folder;
    const std::size_t lines = 8000;
    // A key line takes at most 7 bytes besides the filler: k, up to four digits, the equals sign
    // and the LF. With the filler 8 short of an even share, each line stays below its share and
    // the text cannot pass the limit.
    const std::string filler(kMaxIniFileBytes / lines - 8, 'A');
    std::string bytes = "[S]\n";
    for (std::size_t i = 1; i < lines; ++i) bytes += "k" + std::to_string(i) + "=" + filler + "\n";
    // The rest is filled with a comment line so that the file has exactly kMaxIniFileBytes: just
    // loadable, and too big as soon as each line gains a CR.
    bytes += std::string(kMaxIniFileBytes - bytes.size(), ';');
    testing::WriteBytes(folder / "lf.ini", bytes);
    IniDocument file = IniDocument::Load(folder / "lf.ini");
    ASSERT_EQ(file.LoadState(), IniLoadState::Loaded);
    ASSERT_GT(file.Serialize().size(), kMaxIniFileBytes);

    std::string said;
    SetDebugSink([&](std::string_view line) { said += line; });
    file.SetInt("S", "k", 1);
    const bool saved = file.Save(folder / "lf.ini");
    // The sink refers to the local string, so it is taken out before the test can return.
    SetDebugSink(nullptr);
    EXPECT_FALSE(saved);
    EXPECT_NE(said.find("too much to be read back"), std::string::npos) << said;
    // Loading again shows that the refused save left the readable file in place.
    EXPECT_EQ(IniDocument::Load(folder / "lf.ini").LoadState(), IniLoadState::Loaded);
}

}  // namespace
}  // namespace kestrava
