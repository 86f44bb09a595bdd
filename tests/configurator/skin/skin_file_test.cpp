/*
 * Checks SkinFile from raw bytes to values looked up by section and key, and ReadSkinValue, which
 * does the same from a path. Lookups ignore case and surrounding blanks, and whatever isn't found
 * gives an empty string.
 */
#include "configurator/skin/SkinFile.h"

#include <gtest/gtest.h>

#include <QStringEncoder>

#include "tests/configurator/skin/SkinTestSupport.h"

namespace kestrava {
namespace {

TEST(SkinFile, ReadsLikePrivateProfileStrings) {
    // The first of two equal names wins, for keys and for sections alike: "Disabled" stands in a
    // second [Screen] and is not found. Quotes come off only as a matching pair. Keys() gives
    // lower-case names in file order, each once.
    const SkinFile file = SkinFile::Parse(
        "; comment\r\n"
        "# another\r\n"
        " [ screen ] \r\n"
        "  MASK =  pics/mask.png  \r\n"
        "Normal=\"quoted value\"\r\n"
        "Over='single'\r\n"
        "Down=\"unbalanced\r\n"
        "Normal=second wins not\r\n"
        "no equals sign\r\n"
        "=no key\r\n"
        "[BUTTONPOS]\n"
        "1=Ok,1,2,3,4,Text\n"
        "[Screen]\n"
        "Disabled=from a later duplicate section\n");
    EXPECT_EQ(file.Value("SCREEN", "Mask"), "pics/mask.png");
    EXPECT_EQ(file.Value(" Screen ", " mask "), "pics/mask.png");
    EXPECT_EQ(file.Value("SCREEN", "Normal"), "quoted value");
    EXPECT_EQ(file.Value("SCREEN", "Over"), "single");
    EXPECT_EQ(file.Value("SCREEN", "Down"), "\"unbalanced");
    EXPECT_EQ(file.Value("SCREEN", "Disabled"), "");
    EXPECT_EQ(file.Value("BUTTONPOS", "1"), "Ok,1,2,3,4,Text");
    EXPECT_EQ(file.Value("BUTTONPOS", "2"), "");
    EXPECT_EQ(file.Value("missing", "1"), "");
    EXPECT_EQ(file.Keys("screen"), QStringList({"mask", "normal", "over", "down"}));
    EXPECT_EQ(file.Keys("none"), QStringList());
}

TEST(SkinFile, DecodesUtf16Utf8AndLatin1) {
    QStringEncoder toUtf16(QStringEncoder::Utf16LE);
    // The byte order mark picks the encoding. The literal is split before "e" because a hex escape
    // would otherwise swallow that letter as another digit.
    const QByteArray utf16 = "\xFF\xFE" + QByteArray(toUtf16(QString::fromUtf8("[S]\r\nK=Gr\xC3\xBC\xC3\x9F"
                                                                               "e\r\n")));
    EXPECT_EQ(SkinFile::Parse(utf16).Value("S", "K"), QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                                                                        "e"));
    EXPECT_EQ(SkinFile::Parse("\xEF\xBB\xBF[S]\nK=\xC3\xBC\n").Value("S", "K"),
              QString::fromUtf8("\xC3\xBC"));
    // Without a mark, a lone 0xFC is not valid UTF-8, so it is read as Latin-1.
    EXPECT_EQ(SkinFile::Parse("[S]\nK=\xFC\n").Value("S", "K"), QString::fromUtf8("\xC3\xBC"));
}

TEST(SkinFile, BoundsValues) {
    const QByteArray value(10000, 'v');
    EXPECT_EQ(SkinFile::Parse("[S]\nK=" + value + "\n").Value("S", "K").size(), kMaxSkinValueLength);
}

TEST(SkinFile, ReadSkinValueReadsTheFile) {
    QTemporaryDir dir;
    test::WriteText(dir.filePath("a.ini"), "[SCREEN]\r\nMask=m.png\r\n");
    EXPECT_EQ(ReadSkinValue(dir.filePath("a.ini"), "SCREEN", "Mask"), "m.png");
    EXPECT_EQ(ReadSkinValue(dir.filePath("a.ini"), "SCREEN", "Normal"), "");
    // An absent file looks the same to the caller as a missing key.
    EXPECT_EQ(ReadSkinValue(dir.filePath("absent.ini"), "SCREEN", "Mask"), "");
}

}  // namespace
}  // namespace kestrava
