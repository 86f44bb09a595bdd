/*
 * Checks the tables that map numbers to interface texts. Parse is fed bytes directly to pin down
 * the line format and its limits, while the folder tests write .lang files and let FromFolder
 * choose one by language code. A text that is absent reads as empty in both cases, so Count and
 * Language are what tell a missing entry or file from an empty one.
 */
#include "platform/text/StringTable.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace kestrava {
namespace {

TEST(StringTableParse, ReadsEntriesEscapesAndSkipsNoise) {
    const StringTable table = StringTable::Parse(
        "\xEF\xBB\xBF"
        "# comment\n"
        "\n"
        "101\tMain\r\n"
        "102\tTwo\\nlines\\tand\\\\slash \\x kept\n"
        "103\t\n"
        "104\tFirst\n"
        "104\tSecond\n"
        "109\t\xC3\x9C"
        "bung\n");
    EXPECT_EQ(table.Text(101), "Main");
    // Backslash n, t and a doubled backslash are decoded; an unknown escape such as \x keeps both
    // its characters.
    EXPECT_EQ(table.Text(102), "Two\nlines\tand\\slash \\x kept");
    EXPECT_EQ(table.Text(103), "");
    EXPECT_EQ(table.Text(104), "First");
    // The literal is split because the b of "bung" would otherwise be read as another hex digit of
    // \x9C.
    EXPECT_EQ(table.Text(109), QString::fromUtf8("\xC3\x9C"
                                                 "bung"));
    EXPECT_EQ(table.Text(999), "");
    // Numbers 101, 102, 103, 104 and 109 count: the empty 103 is an entry, the repeated 104 counts
    // once.
    EXPECT_EQ(table.Count(), 5);
    // Both ends of the range are included, and a range that runs backwards gives an empty list.
    EXPECT_EQ(table.Texts(101, 104), QStringList({"Main", "Two\nlines\tand\\slash \\x kept", "", "First"}));
    EXPECT_EQ(table.Texts(5, 4), QStringList());
}

TEST(StringTableParse, RejectsMalformedAndOutOfRangeLines) {
    const StringTable table = StringTable::Parse(
        "65535\tlast\n"
        "65536\ttoo big\n"
        "123456\tsix digits\n"
        "-1\tnegative\n"
        " 7\tleading blank\n"
        "8 no tab\n"
        "\tno number\n"
        "#9\tcommented\n");
    EXPECT_EQ(table.Text(65535), "last");
    EXPECT_EQ(table.Count(), 1);
    EXPECT_EQ(table.Text(-1), "");
}

TEST(StringTableParse, BoundsLineAndTextLength) {
    // With its number and tab the line is two bytes over kMaxLineBytes, so it is dropped whole,
    // while a text that is too long is cut instead.
    QByteArray longLine = "1\t" + QByteArray(StringTable::kMaxLineBytes, 'a') + "\n";
    QByteArray longText = "2\t" + QByteArray(1000, 'b') + "\n";
    const StringTable table = StringTable::Parse(longLine + longText + "3\tafter\n");
    EXPECT_EQ(table.Text(1), "");
    EXPECT_EQ(table.Text(2).size(), StringTable::kMaxTextLength);
    EXPECT_EQ(table.Text(3), "after");
}

class StringTableFolder : public ::testing::Test {
  protected:
    void Write(const QString& name, const QByteArray& content) {
        QFile file(dir_.filePath(name));
        // ASSERT_TRUE returns from this helper only; the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QTemporaryDir dir_;
};

TEST_F(StringTableFolder, PicksTheLanguageElseEnglish) {
    Write("en.lang", "101\tSettings\n102\tOnly English\n");
    Write("de.lang", "101\tEinstellungen\n");
    const StringTable german = StringTable::FromFolder(dir_.path(), "de");
    EXPECT_EQ(german.Language(), "de");
    EXPECT_EQ(german.Text(101), "Einstellungen");
    EXPECT_EQ(german.Text(102), "");  // a missing number is empty, not taken from English

    const StringTable french = StringTable::FromFolder(dir_.path(), "fr");
    EXPECT_EQ(french.Language(), "en");
    EXPECT_EQ(french.Text(101), "Settings");
}

TEST_F(StringTableFolder, RefusesCodesThatAreNotPlainLanguageCodes) {
    Write("en.lang", "1\tEnglish\n");
    // This file exists, so getting English for "x" shows that the code itself was refused, not
    // that its file was missing.
    Write("x.lang", "1\tsneaky\n");
    for (const char* code : {"../x", "x", "DE", "de/../x", ""}) {
        const StringTable table = StringTable::FromFolder(dir_.path(), code);
        EXPECT_EQ(table.Text(1), "English") << code;
    }
}

TEST_F(StringTableFolder, NoFilesGiveEmptyTexts) {
    const StringTable table = StringTable::FromFolder(dir_.path(), "de");
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Language(), "");
    EXPECT_EQ(table.Text(101), "");
}

TEST(StringTableLocale, LanguageCodeOfLocales) {
    EXPECT_EQ(LanguageCode(QLocale(QLocale::German, QLocale::Germany)), "de");
    EXPECT_EQ(LanguageCode(QLocale(QLocale::English, QLocale::UnitedStates)), "en");
    EXPECT_EQ(LanguageCode(QLocale::c()), "en");
}

}  // namespace
}  // namespace kestrava
