/*
 * Checks how ParseButtonPos turns a comma-separated value into a name, a rectangle and a text. The
 * last two numbers are a width and a height, so right and bottom are sums: 10,20,30,40 gives right
 * 40 and bottom 60.
 */
#include "configurator/skin/SkinButtonPos.h"

#include <gtest/gtest.h>

#include <QString>

#include <climits>
#include <ostream>

namespace kestrava {
namespace {}  // namespace

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SkinButtonPos and outside the unnamed one.
void PrintTo(const SkinButtonPos& entry, std::ostream* out) {
    *out << '"' << QString::fromStdU16String(entry.name).toStdString() << "\" (" << entry.left << ", "
         << entry.top << ", " << entry.right << ", " << entry.bottom << ") \""
         << QString::fromStdU16String(entry.text).toStdString() << '"';
}

namespace {

struct PosCase {
    const char16_t* value;
    SkinButtonPos expected;
};

class ParseButtonPosTable : public ::testing::TestWithParam<PosCase> {};

TEST_P(ParseButtonPosTable, GivesTheEntry) {
    EXPECT_EQ(ParseButtonPos(GetParam().value), GetParam().expected)
        << std::u16string(GetParam().value).size();
}

// The text is whatever follows the last comma, trimmed; with just four numbers that is the fourth,
// "40". With fewer than four, name and text stay empty but the numbers read so far count. In the
// last row bottom is INT32_MAX plus INT32_MIN, which is -1.
INSTANTIATE_TEST_SUITE_P(
    Values, ParseButtonPosTable,
    ::testing::Values(PosCase{u"Ok,10,20,30,40,Start", {u"Ok", 10, 20, 40, 60, u"Start"}},
                      PosCase{u"Ok,10,20,30,40", {u"Ok", 10, 20, 40, 60, u"40"}},
                      PosCase{u"Ok,10,20,30,40,7,8,  Two words \t", {u"Ok", 10, 20, 40, 60, u"Two words"}},
                      PosCase{u"Ok, 10, -20,+30, 40 ,x", {u"Ok", 10, -20, 40, 20, u"x"}},
                      PosCase{u"Ok,10,20,30,40,", {u"Ok", 10, 20, 40, 60, u""}},
                      // Without a comma the numbers are read from the start and never reach four.
                      PosCase{u"10", {u"", 10, 0, 10, 0, u""}}, PosCase{u"Ok", {u"", 0, 0, 0, 0, u""}},
                      PosCase{u"", {u"", 0, 0, 0, 0, u""}},
                      // A blank before a comma stops the numbers, as "%d,%d" does.
                      PosCase{u"Ok,10 ,20,30,40,t", {u"", 10, 0, 10, 0, u""}},
                      PosCase{u"Ok,10,20,x,40,t", {u"", 10, 20, 10, 20, u""}},
                      PosCase{u"Ok,10,20,30", {u"", 10, 20, 40, 20, u""}},
                      PosCase{u",1,2,3,4,t", {u"", 1, 2, 4, 6, u"t"}},
                      // Out-of-range numbers saturate instead of overflowing.
                      PosCase{u"Big,99999999999,2147483647,5,-99999999999,t",
                              {u"Big", INT32_MAX, INT32_MAX, INT32_MAX, -1, u"t"}}));

TEST(ParseButtonPos, BoundsNameAndText) {
    const std::u16string longName(100, u'n');
    const std::u16string longText(1000, u't');
    const SkinButtonPos entry = ParseButtonPos(longName + u",1,2,3,4," + longText);
    EXPECT_EQ(entry.name, longName.substr(0, SkinButtonPos::kMaxName));
    EXPECT_EQ(entry.text, longText.substr(0, SkinButtonPos::kMaxText));
    // 1 + 3: the numbers after an overlong name are still read.
    EXPECT_EQ(entry.right, 4);
}

}  // namespace
}  // namespace kestrava
