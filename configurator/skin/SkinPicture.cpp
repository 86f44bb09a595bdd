/*
 * Turns skin data into Qt drawing objects. Loaded pictures are brought to one opaque 32-bit
 * format, from which state images are cut by rectangle; a mask is scanned into horizontal runs
 * that are merged into a region. No state is kept between calls, and a RunCollector serves a
 * single scan.
 */
#include "configurator/skin/SkinPicture.h"

#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace kestrava {

QSize LoadSkinPicture(const QString& path, QImage& target) {
    target = QImage();
    QImageReader reader(path);
    // The content decides the decoder, so a PNG file named .bmp still loads.
    reader.setDecideFormatFromContent(true);
    QImage picture = reader.read();
    if (picture.isNull()) return QSize(0, 0);
    target = picture.convertToFormat(QImage::Format_RGB32);
    return target.size();
}

void CutStateBitmap(QPixmap& target, const QImage& source, const QRect& rect) {
    if (source.isNull()) return;
    // An empty rectangle therefore clears target, whereas an empty source leaves it as it was.
    target = QPixmap();
    if (rect.width() <= 0 || rect.height() <= 0) return;
    QImage part(rect.size(), QImage::Format_RGB32);
    part.fill(Qt::black);
    {
        // The inner scope ends the painter before part is moved from below.
        QPainter painter(&part);
        painter.drawImage(QPoint(0, 0), source, rect);
    }
    target = QPixmap::fromImage(std::move(part));
}

namespace {

// Collects runs and turns them into region pieces kRegionBatch at a time.
class RunCollector {
  public:
    RunCollector() { runs_.reserve(100); }
    void Add(int x0, int y, int x1) {
        if (runs_.size() == runs_.capacity()) runs_.reserve(runs_.size() + 100);
        runs_.emplace_back(x0, y, x1 - x0, 1);
        if (static_cast<int>(runs_.size()) == kRegionBatch) Flush();
    }
    QRegion Finish() {
        Flush();
        return result_;
    }

  private:
    void Flush() {
        if (runs_.empty()) return;
        QRegion piece;
        // setRects needs rectangles sorted by y and then x, without overlaps and of equal height
        // within a row; the row by row, left to right scan delivers them that way.
        piece.setRects(runs_.data(), static_cast<int>(runs_.size()));
        result_ = result_.isEmpty() ? piece : result_.united(piece);
        runs_.clear();
    }
    std::vector<QRect> runs_;
    QRegion result_;
};

}  // namespace

std::optional<QRegion> CreateRegionFromMask(const QImage& mask) {
    if (mask.isNull()) return std::nullopt;
    const QImage pixels = mask.format() == QImage::Format_RGB32 || mask.format() == QImage::Format_ARGB32
                              ? mask
                              : mask.convertToFormat(QImage::Format_RGB32);
    if (pixels.isNull()) return std::nullopt;
    // The top byte is left out of the comparison, so alpha in an ARGB32 mask has no influence.
    constexpr QRgb kWhite = 0x00FFFFFF;
    const int width = pixels.width();
    RunCollector runs;
    for (int y = 0; y < pixels.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        int x = 0;
        while (x < width) {
            while (x < width && (row[x] & kWhite) == kWhite) ++x;
            if (x == width) break;
            const int x0 = x;
            while (x < width && (row[x] & kWhite) != kWhite) ++x;
            // Here x is one past the run: if pixels 3 to 5 are not white, x0 is 3, x is 6 and the
            // width is 3.
            runs.Add(x0, y, x);
        }
    }
    return runs.Finish();
}

QRect SkinRect(const SkinButtonPos& entry) {
    // Saturated entries can be far apart; keep the size inside int.
    const auto size = [](int32_t from, int32_t to) {
        return static_cast<int>(std::clamp<int64_t>(int64_t{to} - from, INT32_MIN, INT32_MAX));
    };
    return QRect(entry.left, entry.top, size(entry.left, entry.right), size(entry.top, entry.bottom));
}

QString SkinName(const SkinButtonPos& entry) {
    return QString::fromStdU16String(entry.name);
}
QString SkinText(const SkinButtonPos& entry) {
    return QString::fromStdU16String(entry.text);
}

QFont SkinFont(const QString& face, int height, int weight, int width) {
    QFont font(face);
    font.setStyleHint(QFont::SansSerif);
    // Zero or a negative weight means normal; the clamp keeps others within the range QFont
    // accepts.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight <= 0 ? 400 : weight, 1, 1000)));
    if (height < 0) {
        font.setPixelSize(-height);
    } else if (height > 0) {
        // This size is only a trial to measure the cell. With height 20 and a measured cell of 25,
        // the size becomes 20 * 20 / 25 = 16 pixels.
        font.setPixelSize(height);
        const QFontMetricsF metrics(font);
        const qreal cell = metrics.ascent() + metrics.descent();
        if (cell > height)
            font.setPixelSize(std::max(1, static_cast<int>(std::lround(height * height / cell))));
    }
    // Measured after the pixel size is final, because the natural width depends on it: a wanted
    // width of 6 against a natural 8 gives a stretch of 75 percent.
    if (width > 0) {
        const QFontMetricsF metrics(font);
        const qreal natural = metrics.averageCharWidth();
        if (natural > 0)
            font.setStretch(std::clamp(static_cast<int>(std::lround(width * 100 / natural)), 1, 4000));
    }
    return font;
}

}  // namespace kestrava
