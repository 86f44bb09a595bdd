// The language tables: every number the programs use, in every language, fitting its place.

#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QSet>

#include "configurator/skin/SkinButtonPos.h"
#include "configurator/skin/SkinFile.h"
#include "configurator/skin/SkinPicture.h"
#include "platform/text/StringTable.h"
#include "tests/skins/SkinSetExpectations.h"

namespace kestrava::test {
namespace {

const char* const kLanguages[] = {"en", "de"};

std::vector<int> UsedNumbers() {
    const std::pair<int, int> ranges[] = {{101, 117},   {300, 308},   {400, 406},  {500, 526},   {600, 608},
                                          {700, 705},   {800, 812},   {900, 925},  {1000, 1004}, {1100, 1113},
                                          {1300, 1303}, {1400, 1401}, {1410, 1410}, {1500, 1500},
                                          {1600, 1604}, {1700, 1700}, {1800, 1827}, {1850, 1850}};
    std::vector<int> numbers;
    for (auto [first, last] : ranges) {
        for (int n = first; n <= last; ++n) numbers.push_back(n);
    }
    return numbers;
}

QString TablePath(const char* language) {
    return LangFolder() + QString::fromLatin1(language) + QStringLiteral(".lang");
}

class StringTableFile : public ::testing::TestWithParam<const char*> {};

TEST_P(StringTableFile, EveryLineIsANumberedEntryAndNoNumberRepeats) {
    QFile file(TablePath(GetParam()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    static const QRegularExpression entry(QStringLiteral("^([0-9]+)\t(.*)$"));
    QSet<int> seen;
    for (const QString& line : lines) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const auto match = entry.match(line);
        ASSERT_TRUE(match.hasMatch()) << "malformed line: " << line.toStdString();
        const int number = match.captured(1).toInt();
        EXPECT_FALSE(seen.contains(number)) << "number " << number << " twice";
        seen.insert(number);
        EXPECT_FALSE(match.captured(2).trimmed().isEmpty()) << "number " << number;
    }
}

TEST_P(StringTableFile, HoldsEveryNumberThePrograms) {
    const StringTable table = StringTable::FromFile(TablePath(GetParam()));
    for (int number : UsedNumbers()) {
        EXPECT_FALSE(table.Text(number).trimmed().isEmpty()) << "number " << number;
    }
    // Both tables carry the same numbers, so no language falls back to empty texts.
    const StringTable english = StringTable::FromFile(TablePath("en"));
    EXPECT_EQ(table.Count(), english.Count());
}

// ---------------------------------------------------------------------------------------------
// Fit: each text measured with the font its window draws it in.

struct Place {
    int number;
    QRect rect;  // the rectangle, or for a text drawn at a point, the room to its right
    int height;  // font height as the windows name it (character cell)
    int weight;
    bool wrap;
};

// Where windows draw language texts themselves.
const Place kPlaces[] = {
    // key assignment
    {400, Ltrb(7, 33, 302, 57), 17, 800, false},
    {401, Ltrb(25, 90, 210, 112), 17, 800, false},
    {402, Ltrb(25, 112, 285, 134), 15, 400, false},
    // lighting and advanced captions at (73, 100) and (435, 100), up to their card's icon
    {1101, QRect(73, 100, 264, 18), 15, 800, false},
    {1102, QRect(435, 100, 264, 18), 15, 800, false},
    {301, QRect(73, 100, 264, 18), 15, 800, false},
    {303, QRect(435, 100, 264, 18), 15, 800, false},
    // macro key panel title at (39, 15)
    {526, QRect(39, 15, 700, 30), 22, 800, false},
    // macro manager
    {900, Ltrb(2, 12, 386, 57), 24, 800, false},
    {908, Ltrb(290, 155, 368, 311), 15, 400, true},
    // profile manager
    {800, Ltrb(5, 18, 345, 43), 19, 800, true},
    {801, Ltrb(24, 90, 307, 115), 17, 600, true},
    {803, Ltrb(24, 175, 225, 210), 17, 600, true},
    {804, Ltrb(24, 235, 117, 285), 17, 600, true},
    {805, Ltrb(24, 285, 154, 341), 17, 600, true},
    {802, Ltrb(24, 115, 307, 155), 17, 600, true},
    {808, Ltrb(225, 175, 288, 205), 17, 600, true},
    {809, Ltrb(117, 235, 397, 285), 15, 400, true},
    {810, Ltrb(162, 285, 361, 399), 15, 400, true},
    // key combination: labels at points, each up to the next option box or the panel edge
    {600, Ltrb(5, 26, 261, 43), 18, 800, false},  // one line; the rectangle is shorter than the font
    {601, QRect(60, 86, 46, 16), 13, 600, false},
    {602, QRect(130, 86, 34, 16), 13, 600, false},
    {603, QRect(188, 86, 38, 16), 13, 600, false},
    {604, QRect(250, 86, 30, 16), 13, 600, false},
    {605, QRect(58, 157, 120, 16), 13, 600, false},
    {606, QRect(180, 157, 100, 16), 13, 600, false},
    // waiting and warning
    {1400, Ltrb(5, 67, 300, 117), 30, 600, true},
    {1850, Ltrb(5, 140, 305, 158), 14, 400, false},
    {700, Ltrb(8, 9, 255, 25), 19, 800, false},
    {1000, Ltrb(8, 9, 255, 25), 19, 800, false},
    {701, Ltrb(21, 62, 283, 96), 14, 600, true},
    {1001, Ltrb(21, 62, 283, 96), 14, 600, true},
    {704, Ltrb(21, 62, 283, 96), 14, 600, true},
    {705, Ltrb(21, 62, 283, 96), 14, 600, true},
    {1500, Ltrb(21, 62, 283, 96), 14, 600, true},
};

// A word-break caption (text format 0x10) is not centred vertically: its rectangle starts one
// line above the middle when font height x length exceeds the width (so two lines sit around the
// middle), else half a line above it, and ends 5 pixels above the bottom.
bool WordBreakCaptionFits(const QString& text, QSize button, int height, int weight, int width) {
    const QFont font = SkinFont(QStringLiteral("Arial"), height, weight, width);
    const QFontMetricsF metrics(font);
    const int left = 5;
    const int right = button.width() - 5;
    const int lineHeight = QFontMetrics(font).height();
    const bool twoLines = qint64{height} * text.size() > right - left;
    const int top = twoLines ? button.height() / 2 - lineHeight : button.height() / 2 - lineHeight / 2;
    const int bottom = button.height() - 5;
    const QRectF needed =
        metrics.boundingRect(QRectF(0, 0, right - left, 1000), Qt::TextWordWrap | Qt::AlignHCenter, text);
    const bool wraps = needed.height() > lineHeight * 1.5;
    // One short line in two-line mode would sit above the middle: the button must avoid that.
    return top >= 0 && needed.width() <= right - left && top + needed.height() <= bottom && twoLines == wraps;
}

bool Fits(const QString& text, const QRect& rect, int height, int weight, bool wrap, int width = 0) {
    const QFont font = SkinFont(QStringLiteral("Arial"), height, weight, width);
    const QFontMetricsF metrics(font);
    if (!wrap) return metrics.horizontalAdvance(text) <= rect.width();
    const QRectF needed = metrics.boundingRect(QRectF(QPointF(0, 0), QSizeF(rect.size())),
                                               Qt::TextWordWrap | Qt::AlignLeft, text);
    return needed.width() <= rect.width() && needed.height() <= rect.height();
}

TEST_P(StringTableFile, WindowTextsFitTheirRectangles) {
    EnsureGuiApplication();
    const StringTable table = StringTable::FromFile(TablePath(GetParam()));
    for (const Place& place : kPlaces) {
        EXPECT_TRUE(Fits(table.Text(place.number), place.rect, place.height, place.weight, place.wrap))
            << "string " << place.number << " \"" << table.Text(place.number).toStdString() << "\"";
    }
}

// Button captions: measured against the button the skin places, less a margin on each side.
struct Caption {
    const char* file;
    int key;
    std::vector<int> numbers;  // any of these may be shown on the button
    int height = 14;
    int weight = 700;
    int width = 0;
    int indent = 0;
    bool wrap = false;
};

const std::vector<Caption>& Captions() {
    static const std::vector<Caption> captions = {
        {"skin_Config.ini", 1, {101}, 16, 700, 6},
        {"skin_Config.ini", 2, {102}, 16, 700, 6},
        {"skin_Config.ini", 3, {103}, 16, 700, 6},
        {"skin_Config.ini", 4, {116}, 16, 700, 6},
        {"skin_Config.ini", 10, {104}, 20, 700, 8, 0, true},
        {"skin_Config.ini", 15, {110}, 20, 700, 8, 0, true},
        {"skin_Config.ini", 25, {115}},
        {"skin_Config.ini", 6, {105}},
        {"skin_Config.ini", 7, {106}},
        {"skin_Config.ini", 8, {107}},
        {"skin_Config.ini", 9, {108}},
        {"skin_Config.ini", 21, {112}},
        {"skin_Config.ini", 22, {113}},
        {"skin_Config.ini", 20, {111}},
        {"skin_swap_key.ini", 2, {404}},
        {"skin_swap_key.ini", 3, {405}},
        {"skin_swap_key.ini", 5, {403}},
        {"skin_macro_manager.ini", 4, {902}},
        {"skin_macro_manager.ini", 5, {903}},
        {"skin_macro_manager.ini", 7, {906, 907}, 14, 700, 0, 30},
        {"skin_macro_manager.ini", 1, {910}},
        {"skin_macro_manager.ini", 2, {911}},
        {"skin_macro_manager.ini", 12, {904}},
        {"skin_macro_manager.ini", 15, {901}},
        {"skin_macro_manager.ini", 13, {905}},
        {"skin_macro_manager.ini", 14, {909}, 14, 400, 0, 0, true},
        {"skin_Profile.ini", 4, {806}},
        {"skin_Profile.ini", 5, {807}},
        {"skin_Shortcut.ini", 2, {607}},
        {"skin_Shortcut.ini", 3, {608}},
        {"skin_reset_warn.ini", 1, {702, 1002}},
        {"skin_reset_warn.ini", 2, {703, 1003}},
        // the rate buttons: right-aligned, clear of the radio mark on their left and of the bevel
        {"Skin_color_control.ini", 1, {305}, 14, 700, 0, 24},
        {"Skin_color_control.ini", 0, {306}, 14, 700, 0, 24},
        {"Skin_light_control.ini", 0, {1109, 1110, 1111}},
        {"Skin_light_control.ini", 1, {1103, 1106}},
        // macro key captions: the functions of the menus
        {"Skin_Macro_control.ini", 4, {504, 505, 506, 507, 508, 509, 510, 511, 513, 514, 515,
                                       516, 517, 518, 519, 520, 521, 522, 523, 524, 525}},
    };
    return captions;
}

TEST_P(StringTableFile, ButtonCaptionsFitTheirButtons) {
    EnsureGuiApplication();
    const StringTable table = StringTable::FromFile(TablePath(GetParam()));
    for (const Caption& c : Captions()) {
        const SkinFile skin = SkinFile::Load(SkinFolder() + QString::fromLatin1(c.file));
        const QRect button = SkinRect(
            ParseButtonPos(skin.Value(QStringLiteral("BUTTONPOS"), QString::number(c.key)).toStdU16String()));
        ASSERT_FALSE(button.isEmpty()) << c.file << " key " << c.key;
        // Room for the bevel, and for the drop-down chevron on menu buttons.
        const int chevron = QString::fromLatin1(c.file).contains(QLatin1String("light")) ? 27 : 0;
        const QRect room = button.adjusted(6 + c.indent, 2, -6 - chevron, -2);
        for (int number : c.numbers) {
            if (c.wrap && c.file == std::string("skin_Config.ini")) {
                EXPECT_TRUE(
                    WordBreakCaptionFits(table.Text(number), button.size(), c.height, c.weight, c.width))
                    << "key " << c.key << ": string " << number << " \"" << table.Text(number).toStdString()
                    << "\"";
                continue;
            }
            EXPECT_TRUE(Fits(table.Text(number), room, c.height, c.weight, c.wrap, c.width))
                << c.file << " key " << c.key << ": string " << number << " \""
                << table.Text(number).toStdString() << "\"";
        }
    }
    // Profile buttons read "<string 109> <n>".
    const SkinFile main = SkinFile::Load(SkinFolder() + QStringLiteral("skin_Config.ini"));
    const QRect profile3 = SkinRect(
        ParseButtonPos(main.Value(QStringLiteral("BUTTONPOS"), QStringLiteral("13")).toStdU16String()));
    EXPECT_TRUE(
        Fits(table.Text(109) + QStringLiteral(" 3"), profile3.adjusted(14, 2, -14, -2), 14, 700, false));
}

// A language names the Ctrl key one way everywhere (string 601 is the name the captions use),
// and its reset question is confirmed with a button in that language.
TEST_P(StringTableFile, TextsSpeakTheLanguageThroughout) {
    if (GetParam() == std::string("en")) GTEST_SKIP() << "the language the others are compared with";
    const StringTable table = StringTable::FromFile(TablePath(GetParam()));
    const StringTable english = StringTable::FromFile(TablePath("en"));
    if (table.Text(601) != english.Text(601)) {
        for (int number : UsedNumbers())
            EXPECT_FALSE(table.Text(number).contains(english.Text(601))) << "string " << number;
    }
    EXPECT_NE(table.Text(702), english.Text(702)) << "the reset confirm button";
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, StringTableFile, ::testing::ValuesIn(kLanguages));

}  // namespace
}  // namespace kestrava::test
