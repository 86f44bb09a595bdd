/*
 * Checks the picture helpers behind a skin: building a window region from a mask, loading picture
 * files, cutting out one state's picture and converting colour references. In a mask, pure white
 * is outside and every other colour is inside. Region results are compared by the area they cover,
 * partly against Qt's own mask conversion, so the way runs are collected and joined may change
 * freely.
 */
#include "configurator/skin/SkinPicture.h"

#include <gtest/gtest.h>

#include <QBitmap>
#include <QPainter>
#include <QRandomGenerator>

#include "tests/configurator/skin/SkinTestSupport.h"

namespace kestrava {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kInk = 0xFF202020;

// What the toolkit itself takes as the non-white area.
QRegion ReferenceRegion(const QImage& mask) {
    return QRegion(QBitmap::fromImage(mask.createMaskFromColor(qRgb(255, 255, 255), Qt::MaskInColor)));
}

// The exclusive-or keeps the pixels that lie in just one of the regions, so it is empty exactly
// when both cover the same area.
bool SameArea(const QRegion& a, const QRegion& b) {
    return (a ^ b).isEmpty();
}

class RegionFromMask : public ::testing::Test {
  protected:
    // The reference goes through QBitmap, a pixmap type, and Qt needs a GUI application for those.
    void SetUp() override { test::EnsureApplication(); }
};

TEST_F(RegionFromMask, NoPictureGivesNoRegion) {
    // No mask means no value at all. An all-white mask is different: it gives a region that exists
    // but is empty.
    EXPECT_FALSE(CreateRegionFromMask(QImage()).has_value());
}

TEST_F(RegionFromMask, AllWhiteIsEmptyAndNoWhiteIsTheWholeRectangle) {
    const auto none = CreateRegionFromMask(test::FilledImage(40, 30, kWhite));
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->isEmpty());
    const auto all = CreateRegionFromMask(test::FilledImage(40, 30, kInk));
    ASSERT_TRUE(all.has_value());
    EXPECT_TRUE(SameArea(*all, QRegion(0, 0, 40, 30)));
}

TEST_F(RegionFromMask, RunsEndAtTheRowsEndAndNearWhiteIsInside) {
    QImage mask = test::FilledImage(10, 3, kWhite);
    for (int x = 6; x < 10; ++x) mask.setPixel(x, 0, kInk);  // run to the row's end
    mask.setPixel(0, 1, qRgb(255, 255, 254));                // not white: no tolerance
    mask.setPixel(9, 2, kInk);                               // last pixel alone
    const auto region = CreateRegionFromMask(mask);
    ASSERT_TRUE(region.has_value());
    // One rectangle for each run: columns 6 to 9 of row 0, then the single pixels (0, 1) and (9,
    // 2).
    const QRegion expected = QRegion(6, 0, 4, 1) + QRegion(0, 1, 1, 1) + QRegion(9, 2, 1, 1);
    EXPECT_TRUE(SameArea(*region, expected));
}

TEST_F(RegionFromMask, ManyRunsGiveTheSameOutlineAsOneRegion) {
    // A checkerboard of 1-pixel runs: far more than one batch.
    QImage mask = test::FilledImage(200, 100, kWhite);
    for (int y = 0; y < mask.height(); ++y)
        for (int x = (y % 2); x < mask.width(); x += 2) mask.setPixel(x, y, kInk);
    // No two inked pixels touch within a row, so there are 200 * 100 / 2 = 10000 runs. The
    // assertion makes sure that a larger kRegionBatch can't quietly turn this into a test of only
    // a few batches.
    ASSERT_GT(mask.width() * mask.height() / 2, 4 * kRegionBatch);
    const auto region = CreateRegionFromMask(mask);
    ASSERT_TRUE(region.has_value());
    EXPECT_TRUE(SameArea(*region, ReferenceRegion(mask)));
}

TEST_F(RegionFromMask, MatchesTheToolkitOnRandomShapesAndOtherFormats) {
    // A fixed seed, so that each run draws the same shapes.
    QRandomGenerator random(42);
    QImage mask = test::FilledImage(300, 120, kWhite);
    QPainter painter(&mask);
    for (int i = 0; i < 40; ++i) {
        // Blue stays below 200, so no ellipse can come out white and drop out of the expected
        // area.
        painter.setBrush(QColor(random.bounded(256), random.bounded(256), random.bounded(200)));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(random.bounded(300), random.bounded(120), random.bounded(80), random.bounded(60));
    }
    painter.end();
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_RGB888, QImage::Format_Indexed8}) {
        const QImage converted = mask.convertToFormat(format);
        const auto region = CreateRegionFromMask(converted);
        ASSERT_TRUE(region.has_value());
        // The reference is built from the original mask, not the converted one, so white and other
        // colours must stay apart through the conversion too.
        EXPECT_TRUE(SameArea(*region, ReferenceRegion(mask))) << format;
    }
}

class SkinPictures : public ::testing::Test {
  protected:
    void SetUp() override { test::EnsureApplication(); }
    QTemporaryDir dir_;
};

TEST_F(SkinPictures, LoadsEveryFormatAsOpaqueImages) {
    const QImage source = test::FilledImage(12, 7, qRgb(10, 200, 30));
    for (const char* format : {"BMP", "PNG", "JPEG"}) {
        const QString path = dir_.filePath(QStringLiteral("pic.%1").arg(format));
        ASSERT_TRUE(source.save(path, format)) << format;
        QImage loaded;
        // Only size and format are compared, as JPEG may change the colours slightly.
        EXPECT_EQ(LoadSkinPicture(path, loaded), QSize(12, 7)) << format;
        EXPECT_EQ(loaded.format(), QImage::Format_RGB32) << format;
    }
}

TEST_F(SkinPictures, LoadsGif) {
    // The toolkit reads GIF but cannot write it: a 1 x 1 picture by hand.
    static const char gif[] =
        "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00"
        ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;";
    // The length is passed because the data contains zero bytes; the - 1 drops the terminator that
    // the compiler adds to the literal.
    test::WriteText(dir_.filePath("pic.gif"), QByteArray(gif, sizeof(gif) - 1));
    QImage loaded;
    EXPECT_EQ(LoadSkinPicture(dir_.filePath("pic.gif"), loaded), QSize(1, 1));
}

TEST_F(SkinPictures, DecodesByContentNotName) {
    const QString path = dir_.filePath("really_png.bmp");
    // Writes PNG data under a .bmp name, so a loader that went by the extension would fail.
    ASSERT_TRUE(test::FilledImage(3, 4, kInk).save(path, "PNG"));
    QImage loaded;
    EXPECT_EQ(LoadSkinPicture(path, loaded), QSize(3, 4));
}

TEST_F(SkinPictures, MissingOrBrokenFilesLeaveAnEmptyPicture) {
    // Starts out filled, so that the null check shows a failed load clears the old picture. It is
    // filled again before the next load for the same reason.
    QImage target = test::FilledImage(5, 5, kInk);
    EXPECT_EQ(LoadSkinPicture(dir_.filePath("absent.png"), target), QSize(0, 0));
    EXPECT_TRUE(target.isNull());
    test::WriteText(dir_.filePath("broken.png"), "\x89PNG not really");
    target = test::FilledImage(5, 5, kInk);
    EXPECT_EQ(LoadSkinPicture(dir_.filePath("broken.png"), target), QSize(0, 0));
    EXPECT_TRUE(target.isNull());
    EXPECT_EQ(LoadSkinPicture(dir_.path() + "/", target), QSize(0, 0));  // a folder
}

TEST_F(SkinPictures, CutTakesTheRectangleUnscaledAndBlackOutside) {
    QImage source = test::FilledImage(20, 10, kWhite);
    source.setPixel(5, 3, qRgb(1, 2, 3));
    QPixmap target;
    CutStateBitmap(target, source, QRect(5, 3, 4, 2));
    ASSERT_EQ(target.size(), QSize(4, 2));
    EXPECT_EQ(target.toImage().pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_EQ(target.toImage().pixel(1, 0), qRgb(255, 255, 255));

    // Only 2 x 2 pixels of this rectangle lie inside the 20 x 10 source. Target pixel (1, 1) comes
    // from (19, 9) and is white; (3, 3) would come from (21, 11) and is filled with black.
    CutStateBitmap(target, source, QRect(18, 8, 4, 4));
    ASSERT_EQ(target.size(), QSize(4, 4));
    EXPECT_EQ(target.toImage().pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(target.toImage().pixel(3, 3), qRgb(0, 0, 0));

    CutStateBitmap(target, QImage(), QRect(0, 0, 2, 2));  // no source: target unchanged
    EXPECT_EQ(target.size(), QSize(4, 4));
}

TEST(SkinColours, ColourReferencesAreBlueGreenRed) {
    // Red is in the lowest byte: 0xB2 is red, 0x51 above it green and 0x0A above that blue, the
    // reverse of QRgb.
    EXPECT_EQ(ColorFromRef(kThemeColorRef), QColor(0xB2, 0x51, 0x0A));
    EXPECT_EQ(ColorFromRef(0x00121212), QColor(0x12, 0x12, 0x12));
}

}  // namespace
}  // namespace kestrava
