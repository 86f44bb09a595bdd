#pragma once
// Pictures, state images, outlines, colours and fonts of skinned windows.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <cstdint>
#include <optional>

#include "configurator/skin/SkinButtonPos.h"

namespace kestrava {

// Loads a BMP, PNG, JPEG or GIF file into target (opaque 32-bit), replacing what it held, and
// returns its size. A missing or undecodable file leaves target empty and gives 0 x 0.
QSize LoadSkinPicture(const QString& path, QImage& target);

// Makes target the part of source inside rect, unscaled; pixels outside source are black.
// Nothing happens when source is empty.
void CutStateBitmap(QPixmap& target, const QImage& source, const QRect& rect);

// The area of every non-white pixel (white: red, green and blue all 255), scanned row by row
// into runs and gathered into regions at most kRegionBatch runs at a time. Nothing for an
// empty mask.
constexpr int kRegionBatch = 2000;
std::optional<QRegion> CreateRegionFromMask(const QImage& mask);

// The entry's rectangle (right and bottom exclusive, as in the skin file).
QRect SkinRect(const SkinButtonPos& entry);
QString SkinName(const SkinButtonPos& entry);
QString SkinText(const SkinButtonPos& entry);

// A colour reference 0x00BBGGRR.
constexpr QRgb RgbFromColorRef(uint32_t colorRef) {
    return qRgb(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}
inline QColor ColorFromRef(uint32_t colorRef) {
    return QColor(RgbFromColorRef(colorRef));
}

// The theme colour of captions, selections and frames.
constexpr uint32_t kThemeColorRef = 0x000A51B2;

// A font made the way the windows name theirs: a positive height is the character cell
// height (ascent + descent), a negative one the em height, 0 the default size; width is the
// average character width (0: natural); weight 100..900 (400 normal, 700 bold).
QFont SkinFont(const QString& face, int height, int weight, int width = 0);

}  // namespace kestrava
