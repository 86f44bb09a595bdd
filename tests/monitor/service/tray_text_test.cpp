/*
 * Checks that a tooltip is cut to 127 UTF-16 units, or to one less where the cut would fall inside
 * a surrogate pair.
 */
#include <gtest/gtest.h>

#include "monitor/service/TrayText.h"

namespace kestrava::ostrum {
namespace {

TEST(CutTooltip, KeepsAtMost127Characters) {
    const struct {
        qsizetype length;
        qsizetype expected;
    } cases[] = {{0, 0}, {1, 1}, {126, 126}, {127, 127}, {128, 127}, {300, 127}};
    for (const auto& c : cases) {
        QString text;
        // The letters run from a to z and start again, so the comparison below notices a shifted
        // or altered text and not just a wrong length.
        for (qsizetype i = 0; i < c.length; ++i) text += QChar(char16_t(u'a' + i % 26));
        const QString cut = CutTooltip(text);
        EXPECT_EQ(cut.size(), c.expected) << c.length;
        EXPECT_EQ(cut, text.left(c.expected));
    }
}

TEST(CutTooltip, NeverSplitsASurrogatePair) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xAE");  // two UTF-16 units
    // The pair takes units 127 and 128. A plain cut at 127 would keep its first half, so the whole
    // pair is dropped and 126 units remain.
    const QString text = QString(126, u'x') + emoji + "tail";
    EXPECT_EQ(CutTooltip(text), QString(126, u'x'));
    // One unit earlier the pair takes units 126 and 127 and just fits.
    const QString fits = QString(125, u'x') + emoji + "tail";
    EXPECT_EQ(CutTooltip(fits), QString(125, u'x') + emoji);
}

}  // namespace
}  // namespace kestrava::ostrum
