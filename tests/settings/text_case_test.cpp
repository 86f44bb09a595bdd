#include "settings/TextCase.h"

#include <gtest/gtest.h>

#include "settings/IniFile.h"

namespace kestrava {
namespace {

TEST(TextCase, NamesEqualIgnoringCaseBeyondAscii) {
    struct Case {
        std::u16string_view a, b;
        bool equal;
    } cases[] = {
        {u"Jump", u"jUMP", true},
        {u"ÉTÉ", u"été", true},
        {u"ŒUVRE", u"œuvre", true},  // Latin Extended-A, in pairs
        {u"ŸES", u"ÿes", true},      // ÿ upcases outside Latin-1
        {u"ĞÜNEŞ", u"ğüneş", true},
        {u"ŁÓDŹ", u"łódź", true},
        {u"СЛОВО ЁЖ", u"слово ёж", true},
        {u"ΣΟΦΊΑ", u"σοφία", true},
        {u"ΟΔΟΣ", u"οδος", true},        // final sigma upcases to Σ too
        {u"ԱՐԵ", u"արե", true},          // Armenian
        {u"ＡＢＣ", u"ａｂｃ", true},    // full width
        {u"ǄEMAL", u"ǆemal", true},      // title-case digraphs share one capital
        {u"STRASSE", u"straße", false},  // ß has no one-unit capital
        {u"été", u"ete", false},         // accents count
        {u"été", u"étés", false},
        {u"I", u"ı", true},  // dotless i upcases to I, as Windows does
        {u"", u"", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EqualIgnoringCase(c.a, c.b), c.equal) << Utf16ToUtf8(c.a) << " / " << Utf16ToUtf8(c.b);
        EXPECT_EQ(EqualIgnoringCase(c.b, c.a), c.equal) << Utf16ToUtf8(c.b) << " / " << Utf16ToUtf8(c.a);
    }
}

TEST(TextCase, IniLookupsIgnoreCaseBeyondAscii) {
    IniDocument file = IniDocument::Parse("\xEF\xBB\xBF[\xC5\x92UVRE]\r\n\xC5\x81\xC3\x93\x44\xC5\xB9=7\r\n");
    EXPECT_EQ(file.GetInt("œuvre", "łódź", -1), 7);
    file.SetInt("ŒUVRE", "ŁÓDŹ", 8);
    EXPECT_EQ(file.KeyNames("œuvre"), std::vector<std::u16string>{u"ŁÓDŹ"});
    EXPECT_EQ(file.GetInt("œuvre", "łódź", -1), 8);
}

}  // namespace
}  // namespace kestrava
