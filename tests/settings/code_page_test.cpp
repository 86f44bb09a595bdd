// 8-bit settings files as Windows writes them (the machine's code page, no BOM) are read in the
// code page the user's locale implies.
#include "settings/CodePage.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <optional>
#include <string>

#include "settings/IniFile.h"
#include "settings/SettingsFiles.h"
#include "tests/settings/TempFolder.h"

namespace kestrava {
namespace {

using namespace std::string_literals;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// Sets LC_ALL for one test, as a user's session does.
class LocaleFor {
  public:
    explicit LocaleFor(const char* locale) {
        // The old value is copied because the setenv below may invalidate the pointer getenv
        // returned.
        if (const char* old = getenv("LC_ALL")) old_ = old;
        setenv("LC_ALL", locale, 1);
    }
    ~LocaleFor() {
        if (old_)
            setenv("LC_ALL", old_->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

  private:
    // Empty optional means LC_ALL was not set at all, which the destructor restores by unsetting
    // it; a variable set to an empty text is put back as such.
    std::optional<std::string> old_;
};

TEST(CodePage, ChosenFromTheLocaleAsWineChoosesIt) {
    // The language usually decides, and the character set after the dot does not: ja_JP.eucJP
    // still gives 932. The modifier matters for sr_RS, where @latin turns 1251 into 1250. Chinese
    // splits by region, with CN and SG on 936 and TW and HK on 950. kok_IN guards against matching
    // just the first two letters, which would make it Korean. The rest fall back to 1252.
    struct Case {
        const char* locale;
        int codePage;
    } cases[] = {
        {"ru_RU.UTF-8", 1251}, {"uk_UA.UTF-8", 1251},     {"bg_BG", 1251},
        {"sr_RS", 1251},       {"sr_RS@latin", 1250},     {"pl_PL.UTF-8", 1250},
        {"cs_CZ", 1250},       {"hu_HU", 1250},           {"el_GR.UTF-8", 1253},
        {"tr_TR.UTF-8", 1254}, {"az_AZ", 1254},           {"uz_UZ@cyrillic", 1251},
        {"he_IL.UTF-8", 1255}, {"ar_EG.UTF-8", 1256},     {"fa_IR", 1256},
        {"lt_LT", 1257},       {"lv_LV", 1257},           {"et_EE", 1257},
        {"vi_VN", 1258},       {"th_TH.UTF-8", 874},      {"ja_JP.UTF-8", 932},
        {"ja_JP.eucJP", 932},  {"zh_CN.UTF-8", 936},      {"zh_SG.GBK", 936},
        {"zh_TW.UTF-8", 950},  {"zh_HK.Big5-HKSCS", 950}, {"ko_KR.UTF-8", 949},
        {"kok_IN", 1252},      {"de_DE.UTF-8", 1252},     {"fr_FR@euro", 1252},
        {"C.UTF-8", 1252},     {"POSIX", 1252},           {"", 1252},
    };
    for (const Case& c : cases) EXPECT_EQ(CodePageForLocale(c.locale), c.codePage) << c.locale;
}

struct NameCase {
    const char* locale;
    std::string bytes;    // as that locale's Windows writes the name
    std::u16string name;  // what the user named the profile
};

// Some letters in the byte strings are spelled as hex escapes, like \x64 for d, because a plain d
// after \xF3 would be read as part of that escape.
const NameCase kNames[] = {
    {"ru_RU.UTF-8", "\xCF\xF0\xEE\xF4\xE8\xEB\xFC", u"Профиль"},
    {"ja_JP.UTF-8", "\x90\xDD\x92\xE8\xB1", u"設定ｱ"},  // two double-byte, one half-width
    {"zh_CN.UTF-8", "\xD3\xCE\xCF\xB7 1", u"游戏 1"},
    {"zh_TW.UTF-8", "\xB9\x43\xC0\xB8", u"遊戲"},  // a trail byte in the ASCII range
    {"ko_KR.UTF-8", "\xBC\xB3\xC1\xA4", u"설정"},
    {"el_GR.UTF-8", "\xD1\xFD\xE8\xEC\xE9\xF3\xE7", u"Ρύθμιση"},
    {"pl_PL.UTF-8", "\xA3\xF3\x64\x9F", u"Łódź"},
    {"de_DE.UTF-8", "Caf\xE9 \x80", u"Café €"},
};

// The name goes in as raw bytes, so the file is in whatever code page the caller's bytes are in.
std::string ProfileBytes(const std::string& name) {
    return "[Setting]\r\nProFileName=" + name + "\r\nGameFile=\r\nPollingRate=3\r\n";
}

TEST(CodePage, ProfileNamesReadInTheLocalesCodePage) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.locale);
        // Must come before the load, because the code page is derived from the locale in force,
        // and must last until UserCodePage is called below.
        LocaleFor locale(c.locale);
        TempFolder folder;
        WriteBytes(ProfileFilePath(folder.Folder(), 0), ProfileBytes(c.bytes));
        auto record = std::make_unique<SettingsRecord>();
        LoadAllSettings(*record, folder.Folder());
        EXPECT_EQ(std::u16string(record->Profiles[0].ProFileName), c.name);
        // Decoding the same bytes directly must agree with what the load put into the record.
        EXPECT_EQ(DecodeCodePage(c.bytes, UserCodePage()), c.name);
    }
}

TEST(CodePage, ASaveKeepsAnUnchangedNameByteForByte) {
    // The last case holds a byte its code page leaves unassigned: it cannot be shown right, but
    // it must not be replaced either.
    std::vector<NameCase> cases(std::begin(kNames), std::end(kNames));
    // 0xAA loads as U+FFFD, which has no byte in this code page. Encoding the record's name again
    // could not bring 0xAA back, so the save has to keep the bytes already in the file.
    cases.push_back({"el_GR.UTF-8", "\xD1\xAA", u"Ρ\uFFFD"});
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.locale);
        LocaleFor locale(c.locale);
        TempFolder folder;
        const auto path = ProfileFilePath(folder.Folder(), 1);
        WriteBytes(path, ProfileBytes(c.bytes));
        auto record = std::make_unique<SettingsRecord>();
        LoadAllSettings(*record, folder.Folder());
        ASSERT_TRUE(SaveAllSettings(*record, folder.Folder()));
        const std::string saved = ReadBytes(path);
        // Searching backwards from position 0 can match only at the start, so 0 means the saved
        // file begins with this text.
        EXPECT_EQ(saved.rfind("[Setting]\r\nProFileName=" + c.bytes + "\r\n", 0), 0u) << saved.substr(0, 40);
    }
}

TEST(CodePage, AChangedNameIsWrittenInTheCodePageWhenItFitsElseTheFileBecomesUtf16) {
    struct Case {
        const char* locale;
        std::u16string name;
        std::string expected;  // the start of the saved file
    } cases[] = {
        {"ru_RU.UTF-8", u"Игра", "[Setting]\r\nProFileName=\xC8\xE3\xF0\xE0\r\n"},
        {"ja_JP.UTF-8", u"遊び", "[Setting]\r\nProFileName=\x97\x56\x82\xD1\r\n"},
        {"ru_RU.UTF-8", u"遊び", "\xFF\xFE[\0S\0e\0t\0t\0i\0n\0g\0]\0"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        LocaleFor locale(c.locale);
        TempFolder folder;
        const auto path = ProfileFilePath(folder.Folder(), 0);
        // The file starts with a different one-byte name, so each case is a real change and not
        // the unchanged name that a save keeps as it was.
        WriteBytes(path, ProfileBytes("\xB0"));
        IniDocument file = IniDocument::Load(path);
        file.SetText("Setting", "ProFileName", c.name);
        ASSERT_TRUE(file.Save(path));
        // Only the start is compared, as far as the expected text reaches.
        EXPECT_EQ(ReadBytes(path).substr(0, c.expected.size()), c.expected);
        // Loading again shows that the encoding chosen by the save is also the one recognised on
        // reading.
        EXPECT_EQ(IniDocument::Load(path).GetText("Setting", "ProFileName"), c.name);
    }
}

}  // namespace
}  // namespace kestrava
