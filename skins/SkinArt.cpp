/*
 * Paints the pictures of a skinned window from its layout with one QPainter. RenderWindow lays
 * down the surface, then the decorations in list order, then the controls, so later items cover
 * earlier ones. Two switches send an item to the helper for its kind or look, and the state passed
 * in reaches the controls alone. The helpers share the painter's pen, brush and font, so one that
 * sets none of its own draws with what the one before it left. RenderMask fills the polygon that
 * also shapes the surface, which keeps picture and mask in step.
 */
#include "skins/SkinArt.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

namespace kestrava::skins {
namespace {

// Palette: dark surfaces, the theme colour (red 0xB2, green 0x51, blue 0x0A) for frames and
// highlights.
const QColor kTheme(0xB2, 0x51, 0x0A);
// Edges and lights of the hover and pressed states use this one; kThemeDeep is the dark end of the
// theme gradients.
const QColor kThemeBright(0xE8, 0x7A, 0x22);
const QColor kThemeDeep(0x7A, 0x36, 0x06);
const QColor kBase(0x0E, 0x10, 0x14);
// Used as the hover fill of the minimise glyph.
const QColor kSurfaceHigh(0x22, 0x26, 0x2E);
const QColor kEdge(0x2E, 0x33, 0x3D);
const QColor kEdgeLight(0x44, 0x4A, 0x56);
const QColor kText(0xFD, 0xFD, 0xFD);
// Fill of sunken places: edit fields, check boxes, radio rings and, partly transparent, wells.
const QColor kWell(0x09, 0x0A, 0x0D);

// Takes the colour by value, so the palette constants stay as they are. Alpha runs from 0
// (invisible) to 255 (opaque); the gradients here end in the same colour at alpha 0, so that they
// fade out without shifting in hue.
QColor WithAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

// The size is in pixels, not points, so the text keeps its size whatever the resolution of the
// paint device. If the family is not installed, Qt substitutes another one and the text widths
// change with it.
QFont SkinTypeface(int pixelSize, bool bold) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// A rectangle with its top-left and bottom-right corners cut at 45 degrees.
QPolygonF Chamfered(const QRectF& r, qreal big, qreal small) {
    // The points run clockwise from the top edge. The top-left and bottom-right corners lose big
    // pixels, the other two small. A 783 x 472 window with 14 and 3 gives (14, 0), (780, 0), (783,
    // 3), (783, 458), (769, 472), (3, 472), (0, 469) and (0, 14).
    return QPolygonF({QPointF(r.left() + big, r.top()), QPointF(r.right() - small, r.top()),
                      QPointF(r.right(), r.top() + small), QPointF(r.right(), r.bottom() - big),
                      QPointF(r.right() - big, r.bottom()), QPointF(r.left() + small, r.bottom()),
                      QPointF(r.left(), r.bottom() - small), QPointF(r.left(), r.top() + big)});
}

// The gradient is tied to the top and bottom of r, not to the shape being filled, so callers pass
// the bounds of the shape. Beyond r the end colours simply continue.
QLinearGradient Vertical(const QRectF& r, const QColor& top, const QColor& bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// Text centred in rect, shrunk until it fits its width.
void DrawFitted(QPainter& p, const QRectF& rect, const QString& text, int pixelSize, bool bold,
                const QColor& colour) {
    // Leaves before the font and pen are touched, so an empty legend changes nothing on the
    // painter.
    if (text.isEmpty()) {
        return;
    }
    QFont font = SkinTypeface(pixelSize, bold);
    // Tries pixelSize first and goes down to 7. If nothing fits, the font stays at 7 and the text
    // may run over the edge. The measurement honours line breaks, so a two-line legend is checked
    // with both its lines. The width keeps 4 pixels free: a 28-pixel key has a face 22 wide, so
    // its legend must fit in 18.
    for (int size = pixelSize; size > 6; --size) {
        font.setPixelSize(size);
        const QRectF needed = QFontMetricsF(font).boundingRect(rect, Qt::AlignCenter, text);
        if (needed.width() <= rect.width() - 4 && needed.height() <= rect.height()) {
            break;
        }
    }
    p.setFont(font);
    p.setPen(colour);
    p.drawText(rect, Qt::AlignCenter, text);
}

// ---------------------------------------------------------------------------------------------
// Window surfaces

QPolygonF WindowOutline(const SkinWindow& w) {
    // Shared by DrawWindowSurface and RenderMask; a change to the shape here moves the painted
    // body and the mask together. Panels are plain rectangles and ignore chamfer.
    const QRectF r(0, 0, w.size.width(), w.size.height());
    if (w.panel) {
        return QPolygonF(r);
    }
    return Chamfered(r, w.chamfer, 3);
}

void DrawWindowSurface(QPainter& p, const SkinWindow& w) {
    const QRectF all(0, 0, w.size.width(), w.size.height());
    // Covers the whole image, because the polygon drawn for a framed window leaves the cut corners
    // free and they keep this colour.
    p.fillRect(all, kBase);
    if (w.panel) {
        p.fillRect(all, Vertical(all, QColor(0x15, 0x18, 0x1D), QColor(0x0F, 0x11, 0x15)));
        // Faint diagonal texture and a warm glow from the top centre.
        p.setPen(QPen(WithAlpha(Qt::white, 6), 1));
        // Each line climbs from the bottom edge to the top while moving right by the window's
        // height, so the first must start that far left of the window to cover the top-left
        // corner. At 781 x 267 the starts run from -267 to 777 in steps of 9.
        for (int x = -w.size.height(); x < w.size.width(); x += 9) {
            p.drawLine(QPointF(x, w.size.height()), QPointF(x + w.size.height(), 0));
        }
        // The radius is a little more than half the width, so the glow is nearly gone at the upper
        // corners: at 781 wide it is 429.55 against a distance of 390.5, which leaves an alpha of
        // about 3 out of 34.
        QRadialGradient glow(QPointF(all.center().x(), 0), all.width() * 0.55);
        glow.setColorAt(0, WithAlpha(kTheme, 34));
        glow.setColorAt(1, WithAlpha(kTheme, 0));
        p.fillRect(all, glow);
        // Panels get no frame, so the code below serves framed windows alone.
        return;
    }
    const QPolygonF outline = WindowOutline(w);
    p.setPen(Qt::NoPen);
    p.setBrush(Vertical(all, QColor(0x1B, 0x1E, 0x24), QColor(0x0D, 0x0F, 0x12)));
    p.drawPolygon(outline);
    p.setBrush(Qt::NoBrush);
    // Theme frame on the cut outline, a dark line inside it.
    p.setRenderHint(QPainter::Antialiasing, false);
    // With antialiasing off a one-pixel pen fills whole pixels and the frame stays sharp. The
    // rectangle ends one pixel early, because a line at x = width would fall outside the image.
    p.setPen(QPen(kTheme, 1));
    p.drawPolygon(Chamfered(all.adjusted(0, 0, -1, -1), w.chamfer, 3));
    p.setPen(QPen(QColor(0, 0, 0), 1));
    // One pixel further in on each side. The big cut shrinks by one as well, so the slanted parts
    // stay parallel to the theme frame instead of crossing it.
    p.drawPolygon(Chamfered(all.adjusted(1, 1, -2, -2), w.chamfer - 1, 2));
    // The decorations and controls drawn afterwards count on smooth edges, so the hint has to be
    // put back.
    p.setRenderHint(QPainter::Antialiasing, true);
}

void DrawHeader(QPainter& p, const SkinWindow& w, const QRect& r) {
    // Takes only the width and height from r and starts at (2, 2), so a header has to sit at the
    // window's top-left corner. The two pixels leave the frame lines visible.
    const QRectF band(2, 2, r.width() - 4, r.height() - 2);
    QPainterPath clip;
    // The same cut outline as the window's, moved in by two pixels. Without this clip the
    // rectangular band would paint over the frame at the cut corner.
    clip.addPolygon(Chamfered(QRectF(2, 2, w.size.width() - 4, w.size.height() - 4), w.chamfer - 2, 1));
    // Limits the clip to the band and its stripes; the edge below is drawn after the restore and
    // is not clipped.
    p.save();
    p.setClipPath(clip);
    p.fillRect(band, Vertical(band, QColor(0x26, 0x2A, 0x33), QColor(0x15, 0x18, 0x1D)));
    // Slanted stripes at the right end of the band.
    p.setPen(QPen(WithAlpha(kTheme, 40), 3));
    for (int i = 0; i < 6; ++i) {
        // Six stripes, 10 pixels apart, the first 150 pixels before the band's right end. In a
        // 783-pixel window they start at x = 631 to 681, and each leans right by 0.6 of the band's
        // height.
        const qreal x = band.right() - 150 + i * 10;
        p.drawLine(QPointF(x, band.bottom()), QPointF(x + band.height() * 0.6, band.top()));
    }
    p.restore();
    // Glowing theme edge under the band.
    const qreal y = r.bottom() + 0.5;
    // The gradient spans the window's width, so the line is brightest between a quarter and three
    // quarters of it and dims towards both ends.
    QLinearGradient edge(QPointF(0, 0), QPointF(w.size.width(), 0));
    edge.setColorAt(0, WithAlpha(kTheme, 40));
    edge.setColorAt(0.25, kThemeBright);
    edge.setColorAt(0.75, kTheme);
    edge.setColorAt(1, WithAlpha(kTheme, 40));
    p.setPen(QPen(QBrush(edge), 2));
    p.drawLine(QPointF(3, y), QPointF(w.size.width() - 3, y));
    p.setPen(QPen(WithAlpha(kTheme, 50), 4));
    // A wide faint line just below the sharp one makes the halo. It reaches about five pixels
    // below the header's rectangle, so items placed there and drawn later cover it.
    p.drawLine(QPointF(3, y + 3), QPointF(w.size.width() - 3, y + 3));
}

// The product mark: two slanted blades and the name.
void DrawBrand(QPainter& p, const QRect& r) {
    // Blades, font and spacing are fractions of the height, so the mark scales with r.height();
    // the width matters for the text box alone.
    const qreal h = r.height();
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 2; ++i) {
        // The second blade starts 0.42 of the height to the right. At a height of 22 that is 9.24
        // pixels, while a blade is 5.94 wide, so a gap stays between them.
        const qreal x = r.left() + i * h * 0.42;
        QPolygonF blade({QPointF(x + h * 0.35, r.top()), QPointF(x + h * 0.62, r.top()),
                         QPointF(x + h * 0.27, r.top() + h), QPointF(x, r.top() + h)});
        p.setBrush(i == 0 ? kThemeBright : kTheme);
        p.drawPolygon(blade);
    }
    // The cast cuts off the fraction: a height of 22 gives 17 pixels, a height of 14 gives 10.
    QFont font = SkinTypeface(static_cast<int>(h * 0.78), true);
    font.setItalic(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, h * 0.12);
    p.setFont(font);
    p.setPen(kText);
    // The box starts right of both blades, which end at 1.04 of the height, and is two pixels
    // taller at the top and bottom to leave room for the letters.
    const QRectF text(r.left() + h * 1.2, r.top() - 2, r.width(), h + 4);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("KESTRAVA"));
}

void DrawWatermark(QPainter& p, const QRect& r) {
    // The rectangle's height is the font size, so a taller rectangle gives larger letters. They
    // are aligned to the bottom right, and an alpha of 10 keeps them barely visible.
    QFont font = SkinTypeface(r.height(), true);
    font.setItalic(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, r.height() * 0.15);
    p.setFont(font);
    p.setPen(WithAlpha(Qt::white, 10));
    p.drawText(r, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("KESTRAVA"));
}

void DrawLeds(QPainter& p, const QRect& r) {
    // Splits the width into three equal cells with a light in the middle of each. A width of 28
    // gives cells of 9.33 and centres 4.67, 14 and 23.33 pixels from the left.
    const qreal step = r.width() / 3.0;
    for (int i = 0; i < 3; ++i) {
        const QPointF centre(r.left() + step * (i + 0.5), r.center().y());
        QRadialGradient glow(centre, 5);
        // The picture is fixed: the first light is drawn as lit and the other two as dark,
        // whatever state the window is rendered in.
        glow.setColorAt(0, WithAlpha(kThemeBright, i == 0 ? 200 : 60));
        glow.setColorAt(1, WithAlpha(kThemeBright, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, 5, 5);
        p.setBrush(i == 0 ? kThemeBright : QColor(0x3A, 0x2A, 0x20));
        p.drawEllipse(centre, 1.8, 1.8);
    }
    p.setBrush(Qt::NoBrush);
}

void DrawCard(QPainter& p, const QRect& r) {
    // Moving the rectangle in by half a pixel puts a one-pixel pen on the centre of the pixel row.
    // With antialiasing on, a line at a whole coordinate would smear over two rows. Most shapes
    // below start with the same step.
    const QRectF c = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPolygonF shape = Chamfered(c, 8, 2);
    p.setPen(QPen(kEdge, 1));
    p.setBrush(Vertical(c, QColor(0x1E, 0x22, 0x29), QColor(0x15, 0x18, 0x1D)));
    p.drawPolygon(shape);
    p.setPen(Qt::NoPen);
    p.setBrush(kTheme);
    // Starts 10 pixels below the top because the corner is cut by 8; a bar over the full height
    // would stick out of the card.
    p.drawRect(QRectF(c.left() + 1, c.top() + 10, 3, c.height() - 20));
    p.setBrush(Qt::NoBrush);
}

void DrawWell(QPainter& p, const QRect& r) {
    const QRectF c = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    // Partly transparent, so the surface under the well still shows through.
    p.setBrush(WithAlpha(kWell, 170));
    p.drawRect(c);
    p.setBrush(Qt::NoBrush);
    // Black at the top and left, a lighter edge at the bottom and right: the reverse of a raised
    // button, which makes the area look sunken.
    p.setPen(QPen(QColor(0, 0, 0), 1));
    p.drawLine(c.topLeft(), c.topRight());
    p.drawLine(c.topLeft(), c.bottomLeft());
    p.setPen(QPen(kEdge, 1));
    p.drawLine(c.bottomLeft(), c.bottomRight());
    p.drawLine(c.topRight(), c.bottomRight());
}

// A sunken frame two pixels around an edit field or list; the control covers the inside.
void DrawFieldFrame(QPainter& p, const QRect& r, bool list) {
    // The frame lies outside r, which stays free for the control. For a field at x = 28 the
    // coloured line runs through pixel column 25 and the black one through column 26, so
    // neighbours need at least three pixels of distance.
    const QRectF outer = QRectF(r).adjusted(-2.5, -2.5, 2.5, 2.5);
    // A list gets a grey edge on black, an edit field a theme-coloured edge on the well colour.
    p.setPen(QPen(list ? kEdgeLight : kTheme, 1));
    p.setBrush(list ? QColor(0, 0, 0) : kWell);
    p.drawRect(outer);
    p.setPen(QPen(QColor(0, 0, 0), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(outer.adjusted(1, 1, -1, -1));
}

void DrawRule(QPainter& p, const QRect& r) {
    // Fades out towards the right, so the rule seems to start at its left end.
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, kThemeBright);
    g.setColorAt(0.6, kTheme);
    g.setColorAt(1, WithAlpha(kTheme, 0));
    p.fillRect(r, g);
}

void DrawBadge(QPainter& p, const QRect& r, const QString& legend) {
    const QRectF c = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(kThemeBright, 1));
    p.setBrush(Vertical(c, kTheme, kThemeDeep));
    p.drawPolygon(Chamfered(c, 8, 2));
    p.setBrush(Qt::NoBrush);
    // 17 pixels is the largest size; a longer legend is shrunk to fit. A badge 44 wide leaves 39
    // pixels for the text.
    DrawFitted(p, c, legend, 17, true, kText);
}

// The unlit track: the waiting dialog lights its segments as the apply goes on.
void DrawProgress(QPainter& p, const QRect& r) {
    const int segments = 12;
    // Code that lights single segments has to use the same count and step. A track 230 wide has
    // steps of 19.17 pixels and segments of 16.17.
    const qreal step = r.width() / qreal(segments);
    p.setPen(Qt::NoPen);
    p.setBrush(WithAlpha(kEdgeLight, 110));
    for (int i = 0; i < segments; ++i) {
        const QRectF seg(r.left() + i * step + 1, r.top(), step - 3, r.height());
        // The top edge is shifted 3 pixels to the right, which slants the segment. This uses up
        // the 3 pixels taken off its width, so the top right corner stands exactly above the start
        // of the next one.
        p.drawPolygon(QPolygonF({seg.topLeft() + QPointF(3, 0), seg.topRight() + QPointF(3, 0),
                                 seg.bottomRight(), seg.bottomLeft()}));
    }
    p.setBrush(Qt::NoBrush);
}

void DrawKeyboardCase(QPainter& p, const QRect& r) {
    const QRectF c = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    // Under-glow beneath the case.
    QRadialGradient glow(QPointF(c.center().x(), c.bottom()), c.width() * 0.5);
    // The strip runs from 30 pixels above the case's bottom to 10 below it. It must be painted
    // before the case, which then hides the upper part and leaves the glow underneath.
    glow.setColorAt(0, WithAlpha(kTheme, 70));
    glow.setColorAt(1, WithAlpha(kTheme, 0));
    p.fillRect(QRectF(c.left(), c.bottom() - 30, c.width(), 40), glow);
    QPainterPath shape;
    shape.addRoundedRect(c, 9, 9);
    p.setPen(QPen(kEdgeLight, 1));
    p.setBrush(Vertical(c, QColor(0x23, 0x27, 0x2E), QColor(0x12, 0x14, 0x18)));
    p.drawPath(shape);
    p.setPen(QPen(WithAlpha(kThemeBright, 160), 1));
    // Begins and ends 12 pixels in, so the line stays on the straight part between the corners of
    // radius 9.
    p.drawLine(QPointF(c.left() + 12, c.bottom() - 0.5), QPointF(c.right() - 12, c.bottom() - 0.5));
    p.setBrush(Qt::NoBrush);
}

void DrawIcon(QPainter& p, const QRect& r, const QString& name) {
    const QRectF c = QRectF(r);
    const QPointF centre = c.center();
    // The branches change the pen, the brush and even the rotation; the restore at the end keeps
    // this from the next item. A name that matches no branch draws nothing.
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kTheme, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (name == QLatin1String("bulb")) {
        p.drawEllipse(centre, c.width() * 0.2, c.width() * 0.2);
        for (int i = 0; i < 8; ++i) {
            // Saved and restored for every ray: rotate adds to the current rotation, so without
            // this the angles 0, 45, 90 would add up instead of giving eight even steps.
            p.save();
            p.translate(centre);
            p.rotate(i * 45);
            p.drawLine(QPointF(0, c.width() * 0.3), QPointF(0, c.width() * 0.45));
            p.restore();
        }
    } else if (name == QLatin1String("level")) {
        for (int i = 0; i < 5; ++i) {
            // The bars grow from 0.2 to 0.84 of the height in steps of 0.16. The first three have
            // the full colour and the last two are dimmed.
            const qreal h = c.height() * (0.2 + 0.16 * i);
            p.fillRect(QRectF(c.left() + i * c.width() / 5 + 1, c.bottom() - h, c.width() / 5 - 3, h),
                       i < 3 ? kTheme : WithAlpha(kTheme, 90));
        }
    } else if (name == QLatin1String("rate")) {
        QPainterPath wave;
        wave.moveTo(c.left(), centre.y());
        for (int i = 0; i < 4; ++i) {
            // One period takes a quarter of the width: a short flat piece, the peak at half the
            // period, the trough at three quarters, then back to the middle. With a width of 34
            // the period is 8.5 pixels and the first peak lies at 4.25.
            const qreal x = c.left() + i * c.width() / 4;
            wave.lineTo(x + c.width() / 16, centre.y());
            wave.lineTo(x + c.width() / 8, c.top() + 4);
            wave.lineTo(x + c.width() * 3 / 16, c.bottom() - 4);
            wave.lineTo(x + c.width() / 4, centre.y());
        }
        p.drawPath(wave);
    } else if (name == QLatin1String("clock")) {
        p.drawEllipse(centre, c.width() * 0.42, c.width() * 0.42);
        // The longer hand points up and the shorter one to the right, which reads as three
        // o'clock.
        p.drawLine(centre, centre + QPointF(0, -c.height() * 0.28));
        p.drawLine(centre, centre + QPointF(c.width() * 0.2, 0));
    } else if (name == QLatin1String("warning")) {
        const QPolygonF tri({QPointF(centre.x(), c.top() + 1), QPointF(c.right() - 1, c.bottom() - 1),
                             QPointF(c.left() + 1, c.bottom() - 1)});
        p.setBrush(kTheme);
        p.setPen(QPen(kThemeBright, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolygon(tri);
        p.setPen(QPen(kText, 2.2, Qt::SolidLine, Qt::RoundCap));
        // The stroke runs from 8 pixels below the top to 8 above the bottom, so the icon must be
        // higher than 16 pixels. At 22 the stroke is 6 long. The round cap turns the single point
        // below it into a dot.
        p.drawLine(QPointF(centre.x(), c.top() + 8), QPointF(centre.x(), c.bottom() - 8));
        p.drawPoint(QPointF(centre.x(), c.bottom() - 4.5));
    }
    p.restore();
}

void DrawDecor(QPainter& p, const SkinWindow& w, const SkinDecor& d) {
    // There is no default branch: a new Decor kind needs its own case, or it is left out of the
    // picture without notice. The legend is text for a badge and the name of the drawing for an
    // icon; the other kinds ignore it.
    switch (d.kind) {
        case Decor::Header:
            DrawHeader(p, w, d.rect);
            break;
        case Decor::Card:
            DrawCard(p, d.rect);
            break;
        case Decor::Well:
            DrawWell(p, d.rect);
            break;
        case Decor::Brand:
            DrawBrand(p, d.rect);
            break;
        case Decor::Badge:
            DrawBadge(p, d.rect, d.legend);
            break;
        case Decor::Progress:
            DrawProgress(p, d.rect);
            break;
        case Decor::Keyboard:
            DrawKeyboardCase(p, d.rect);
            break;
        case Decor::Icon:
            DrawIcon(p, d.rect, d.legend);
            break;
        case Decor::Rule:
            DrawRule(p, d.rect);
            break;
        case Decor::Field:
            DrawFieldFrame(p, d.rect, false);
            break;
        case Decor::Watermark:
            DrawWatermark(p, d.rect);
            break;
        case Decor::Leds:
            DrawLeds(p, d.rect);
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Controls

// The bevelled body shared by push buttons and their variants.
void DrawButtonBody(QPainter& p, const QRect& r, State state, bool accent = false) {
    // Only Normal looks at accent, which swaps the grey edge for a theme-coloured one. In the
    // other states accented and plain buttons look the same.
    const QRectF c = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPolygonF shape = Chamfered(c, 6, 1.5);
    switch (state) {
        case State::Normal:
            p.setPen(QPen(accent ? kTheme : kEdgeLight, 1));
            p.setBrush(Vertical(c, QColor(0x2C, 0x30, 0x38), QColor(0x1A, 0x1D, 0x22)));
            break;
        case State::Over:
            p.setPen(QPen(kThemeBright, 1));
            p.setBrush(Vertical(c, QColor(0x3A, 0x3A, 0x3C), QColor(0x26, 0x22, 0x20)));
            break;
        case State::Down:
            p.setPen(QPen(kThemeBright, 1));
            // Dark at the top and lighter below, so the button looks pressed in.
            p.setBrush(Vertical(c, kThemeDeep, kTheme));
            break;
        case State::Disabled:
            p.setPen(QPen(QColor(0x26, 0x29, 0x2F), 1));
            p.setBrush(QColor(0x16, 0x18, 0x1B));
            break;
    }
    p.drawPolygon(shape);
    p.setBrush(Qt::NoBrush);
    const QRectF inner = c.adjusted(1, 1, -1, -1);
    if (state == State::Normal || state == State::Over) {
        // Light top edge and a dark lower edge give the bevel.
        p.setPen(QPen(WithAlpha(Qt::white, state == State::Over ? 40 : 26), 1));
        // Starts 6 pixels in because the top-left corner is cut by 6; the line along the bottom
        // stops 6 short of the right end for the same reason.
        p.drawLine(QPointF(inner.left() + 6, inner.top()), QPointF(inner.right() - 1, inner.top()));
        p.setPen(QPen(WithAlpha(Qt::black, 120), 1));
        p.drawLine(QPointF(inner.left() + 1, inner.bottom()), QPointF(inner.right() - 6, inner.bottom()));
    }
    if (state == State::Over) {
        // A theme-coloured glow along the bottom.
        QLinearGradient glow(c.bottomLeft(), c.bottomLeft() - QPointF(0, 8));
        glow.setColorAt(0, WithAlpha(kTheme, 110));
        glow.setColorAt(1, WithAlpha(kTheme, 0));
        // The width is 7 less than the inner body, 1 for the left start and 6 for the cut corner,
        // so the glow does not spill past the slanted edge.
        p.fillRect(QRectF(inner.left() + 1, inner.bottom() - 8, inner.width() - 7, 8), glow);
    }
    if (state == State::Down) {
        p.setPen(QPen(WithAlpha(Qt::black, 90), 1));
        // A dark line replaces the light one of the raised states, like a shadow falling into the
        // pressed button.
        p.drawLine(QPointF(inner.left() + 6, inner.top()), QPointF(inner.right() - 1, inner.top()));
    }
}

void DrawTab(QPainter& p, const QRect& r, State state) {
    const QRectF c = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    // A parallelogram that leans 10 pixels to the right. Near its slanted sides the corners of the
    // rectangle stay unpainted and show what is behind.
    const QPolygonF shape({QPointF(c.left() + 10, c.top()), QPointF(c.right(), c.top()),
                           QPointF(c.right() - 10, c.bottom()), QPointF(c.left(), c.bottom())});
    switch (state) {
        case State::Normal:
            p.setPen(QPen(kEdge, 1));
            p.setBrush(Vertical(c, QColor(0x20, 0x23, 0x29), QColor(0x16, 0x18, 0x1C)));
            break;
        case State::Over:
            p.setPen(QPen(kTheme, 1));
            p.setBrush(Vertical(c, QColor(0x2C, 0x2C, 0x2E), QColor(0x1E, 0x1C, 0x1B)));
            break;
        case State::Down:
            p.setPen(QPen(kThemeBright, 1));
            p.setBrush(Vertical(c, kTheme, kThemeDeep));
            break;
        case State::Disabled:
            p.setPen(QPen(QColor(0x22, 0x24, 0x29), 1));
            p.setBrush(QColor(0x14, 0x16, 0x19));
            break;
    }
    p.drawPolygon(shape);
    p.setBrush(Qt::NoBrush);
    // The line is 14 shorter than the tab: 2 at the left and 12 at the right, because the bottom
    // edge ends 10 pixels before the top one.
    if (state == State::Down || state == State::Over) {
        // Underline that ties the tab to the page.
        p.fillRect(QRectF(c.left() + 2, c.bottom() - 2, c.width() - 14, 2),
                   state == State::Down ? kText : kThemeBright);
    }
}

// A profile button: a push button with a small indicator that lights when it is the active one.
void DrawProfile(QPainter& p, const QRect& r, State state) {
    DrawButtonBody(p, r, state);
    const QPointF led(r.left() + 10, r.center().y() + 0.5);
    p.setPen(Qt::NoPen);
    // Down stands for the active profile: a white halo under a white dot. The dot itself is drawn
    // after the branches, so it always lies over the halo.
    if (state == State::Down) {
        QRadialGradient glow(led, 7);
        glow.setColorAt(0, WithAlpha(Qt::white, 220));
        glow.setColorAt(1, WithAlpha(Qt::white, 0));
        p.setBrush(glow);
        p.drawEllipse(led, 7, 7);
        p.setBrush(kText);
    } else {
        p.setBrush(state == State::Over ? kThemeBright : QColor(0x45, 0x4A, 0x55));
    }
    p.drawEllipse(led, 2.5, 2.5);
    p.setBrush(Qt::NoBrush);
}

void DrawKey(QPainter& p, const QRect& r, State state, const QString& legend, bool macro) {
    const QRectF c = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath cap;
    cap.addRoundedRect(c, 4, 4);
    QPainterPath face;
    // The face is inset by 4 at the bottom but 1.5 at the top, so more of the cap shows below it
    // and the key looks raised. A key of 28 x 28 has a face of 22 x 21.5.
    const QRectF top = c.adjusted(2.5, 1.5, -2.5, -4);
    face.addRoundedRect(top, 3, 3);
    // The macro colour lasts only in the Normal state; the other three states overwrite it, and
    // they use the same outline for both sorts of key.
    QColor legendColour = macro ? kThemeBright : QColor(0xE4, 0xE7, 0xEC);
    switch (state) {
        case State::Normal:
            p.fillPath(cap, Vertical(c, QColor(0x26, 0x29, 0x30), QColor(0x10, 0x12, 0x15)));
            p.fillPath(face, Vertical(top, QColor(0x34, 0x38, 0x41), QColor(0x26, 0x29, 0x30)));
            p.setPen(QPen(macro ? kTheme : QColor(0x08, 0x09, 0x0B), 1));
            break;
        case State::Over:
            p.fillPath(cap, Vertical(c, QColor(0x4A, 0x30, 0x1C), QColor(0x1C, 0x14, 0x0E)));
            p.fillPath(face, Vertical(top, QColor(0x48, 0x44, 0x42), QColor(0x33, 0x30, 0x2E)));
            p.setPen(QPen(kThemeBright, 1));
            legendColour = kText;
            break;
        case State::Down:
            p.fillPath(cap, Vertical(c, kThemeDeep, QColor(0x4A, 0x20, 0x03)));
            p.fillPath(face, Vertical(top, kThemeBright, kTheme));
            p.setPen(QPen(QColor(0xFF, 0xA0, 0x50), 1));
            legendColour = kText;
            break;
        case State::Disabled:
            p.fillPath(cap, QColor(0x15, 0x17, 0x1A));
            p.fillPath(face, QColor(0x1A, 0x1C, 0x20));
            p.setPen(QPen(QColor(0x22, 0x25, 0x2A), 1));
            legendColour = QColor(0x4A, 0x4E, 0x56);
            break;
    }
    // The pen was chosen in the switch, but the outline comes last so that it lies over both
    // fills. It relies on the painter having no brush, since fillPath does not change the brush; a
    // brush left set by an earlier helper would paint over the face.
    p.drawPath(cap);
    // "F1" gets 11 pixels, "F10" and the two-line "Prt\nSc" get 9. DrawFitted can still go lower
    // if the face is too narrow.
    const int size = legend.size() <= 2 && !legend.contains(QLatin1Char('\n')) ? 11 : 9;
    DrawFitted(p, top, legend, size, true, legendColour);
}

void DrawCheck(QPainter& p, const QRect& r, State state) {
    const QRectF c = QRectF(r).adjusted(1.5, 1.5, -1.5, -1.5);
    switch (state) {
        case State::Normal:
            p.setPen(QPen(kEdgeLight, 1));
            p.setBrush(kWell);
            break;
        case State::Over:
            p.setPen(QPen(kThemeBright, 1));
            p.setBrush(QColor(0x1E, 0x16, 0x10));
            break;
        case State::Down:
            p.setPen(QPen(kThemeBright, 1));
            p.setBrush(Vertical(c, kThemeBright, kTheme));
            break;
        case State::Disabled:
            p.setPen(QPen(QColor(0x25, 0x28, 0x2D), 1));
            p.setBrush(QColor(0x13, 0x14, 0x17));
            break;
    }
    p.drawRoundedRect(c, 2, 2);
    p.setBrush(Qt::NoBrush);
    // Down stands for ticked. In an 18 x 18 box the tick runs through (5, 9), (7.8, 13) and (13.5,
    // 5), measured from the corner of the box.
    if (state == State::Down) {
        p.setPen(QPen(kText, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(c.left() + 3.5, c.center().y()),
                                  QPointF(c.left() + c.width() * 0.42, c.bottom() - 3.5),
                                  QPointF(c.right() - 3, c.top() + 3.5)}));
    }
}

void DrawRadio(QPainter& p, const QRect& r, State state) {
    // Down stands for the chosen option, not for a button held down, so the body is drawn as
    // Normal with an accented edge. The second outline and the filled dot then mark the choice.
    DrawButtonBody(p, r, state == State::Down ? State::Normal : state, state == State::Down);
    if (state == State::Down) {
        p.setPen(QPen(kThemeBright, 1));
        p.drawPolygon(Chamfered(QRectF(r).adjusted(1.5, 1.5, -1.5, -1.5), 5, 1));
    }
    const QPointF centre(r.left() + 18, r.center().y() + 0.5);
    p.setPen(
        QPen(state == State::Disabled ? kEdge : (state == State::Normal ? kEdgeLight : kThemeBright), 1.5));
    p.setBrush(kWell);
    p.drawEllipse(centre, 7, 7);
    if (state == State::Down) {
        p.setPen(Qt::NoPen);
        p.setBrush(kThemeBright);
        p.drawEllipse(centre, 4, 4);
    }
    p.setBrush(Qt::NoBrush);
}

void DrawChevron(QPainter& p, const QPointF& at, const QColor& colour) {
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The point given is the middle of the arrow, which is 10 wide and 5 high. A polyline is not
    // filled, so the brush does not matter.
    p.drawPolyline(QPolygonF({at + QPointF(-5, -2.5), at + QPointF(0, 2.5), at + QPointF(5, -2.5)}));
}

void DrawDropdown(QPainter& p, const QRect& r, State state) {
    DrawButtonBody(p, r, state);
    // QRect::right() is left + width - 1. A dropdown at x = 73 with a width of 250 has right() =
    // 322, so the separator is at 295.5 and the arrow is centred at 309.
    const qreal x = r.right() - 26.5;
    p.setPen(QPen(state == State::Down ? WithAlpha(Qt::black, 80) : kEdge, 1));
    p.drawLine(QPointF(x, r.top() + 7), QPointF(x, r.bottom() - 6));
    const QColor colour = state == State::Disabled ? kEdgeLight : state == State::Normal ? kTheme : kText;
    DrawChevron(p, QPointF(r.right() - 13, r.center().y() + 1), colour);
}

void DrawRecord(QPainter& p, const QRect& r, State state) {
    DrawButtonBody(p, r, state);
    const QPointF dot(r.left() + 16, r.center().y() + 0.5);
    QColor red(0xD8, 0x32, 0x2A);
    if (state == State::Disabled) {
        red = QColor(0x4A, 0x2A, 0x28);
    }
    // The halo is painted before the dot, which then covers its middle. Disabled never gets here,
    // so its dull red stays.
    if (state == State::Over || state == State::Down) {
        QRadialGradient glow(dot, 10);
        glow.setColorAt(0, WithAlpha(QColor(0xFF, 0x50, 0x40), 170));
        glow.setColorAt(1, WithAlpha(QColor(0xFF, 0x50, 0x40), 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(dot, 10, 10);
        red = QColor(0xFF, 0x44, 0x38);
    }
    p.setPen(QPen(WithAlpha(Qt::black, 140), 1));
    p.setBrush(red);
    p.drawEllipse(dot, 5.5, 5.5);
    p.setBrush(Qt::NoBrush);
}

void DrawBrowse(QPainter& p, const QRect& r, State state) {
    DrawButtonBody(p, r, state);
    const QColor colour = state == State::Disabled ? kEdgeLight
                          : state == State::Normal ? kThemeBright
                                                   : kText;
    const QRectF folder(r.center().x() - 9, r.center().y() - 6, 18, 13);
    // The outline of a folder, clockwise from the bottom left: a tab 6 pixels wide, a short slope
    // down to 2.5 below the top, then the body. The polygon closes itself along the bottom.
    QPolygonF shape({folder.bottomLeft(), folder.topLeft() + QPointF(0, 0), folder.topLeft() + QPointF(6, 0),
                     folder.topLeft() + QPointF(8, 2.5), folder.topRight() + QPointF(0, 2.5),
                     folder.bottomRight()});
    p.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(WithAlpha(colour, 60));
    p.drawPolygon(shape);
    p.setBrush(Qt::NoBrush);
}

void DrawWindowGlyph(QPainter& p, const QRect& r, State state, bool close) {
    const QRectF c = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    // Stays transparent for Normal and Disabled, so the header shows through behind the glyph.
    QColor fill = Qt::transparent;
    QColor glyph = QColor(0xB4, 0xBA, 0xC4);
    if (state == State::Over) {
        fill = close ? QColor(0xC4, 0x32, 0x22) : kSurfaceHigh;
        glyph = kText;
    } else if (state == State::Down) {
        fill = close ? QColor(0x8E, 0x20, 0x16) : kTheme;
        glyph = kText;
    } else if (state == State::Disabled) {
        glyph = kEdgeLight;
    }
    // The other states have no edge: Over and Down stand out by their fill, and Disabled shows
    // just a dimmed glyph.
    p.setPen(state == State::Normal ? QPen(kEdge, 1) : Qt::NoPen);
    p.setBrush(fill);
    p.drawPolygon(Chamfered(c, 5, 1));
    p.setBrush(Qt::NoBrush);
    const QPointF m = c.center();
    p.setPen(QPen(glyph, 2, Qt::SolidLine, Qt::RoundCap));
    if (close) {
        p.drawLine(m + QPointF(-4.5, -4.5), m + QPointF(4.5, 4.5));
        p.drawLine(m + QPointF(-4.5, 4.5), m + QPointF(4.5, -4.5));
    } else {
        p.drawLine(m + QPointF(-5, 4), m + QPointF(5, 4));
    }
}

// Caption strip of a label button: the same in every state, so it never seems clickable.
void DrawLabel(QPainter& p, const QRect& r) {
    const QRectF c(r);
    p.fillRect(c, Vertical(c, QColor(0x1F, 0x23, 0x2A), QColor(0x17, 0x1A, 0x1F)));
    p.fillRect(QRectF(c.left(), c.bottom() - 1, c.width(), 2), kTheme);
}

void DrawControl(QPainter& p, const SkinControl& control, State state) {
    const QRect& r = control.rect;
    // Only the two key looks have their legend painted into the picture; for the other looks the
    // caption is not part of the image. Plain paints nothing, so the surface stays visible in its
    // rectangle. Label, Field and List look the same in every state. There is no default branch,
    // so a new Look needs a case here.
    switch (control.look) {
        case Look::Button:
            DrawButtonBody(p, r, state);
            break;
        case Look::Accent:
            DrawButtonBody(p, r, state, true);
            break;
        case Look::Tab:
            DrawTab(p, r, state);
            break;
        case Look::Profile:
            DrawProfile(p, r, state);
            break;
        case Look::Key:
            DrawKey(p, r, state, control.legend, false);
            break;
        case Look::MacroKey:
            DrawKey(p, r, state, control.legend, true);
            break;
        case Look::Check:
            DrawCheck(p, r, state);
            break;
        case Look::Radio:
            DrawRadio(p, r, state);
            break;
        case Look::Dropdown:
            DrawDropdown(p, r, state);
            break;
        case Look::Record:
            DrawRecord(p, r, state);
            break;
        case Look::Browse:
            DrawBrowse(p, r, state);
            break;
        case Look::Close:
            DrawWindowGlyph(p, r, state, true);
            break;
        case Look::Minimise:
            DrawWindowGlyph(p, r, state, false);
            break;
        case Look::Label:
            DrawLabel(p, r);
            break;
        case Look::Plain:
            break;
        case Look::Field:
            DrawFieldFrame(p, r, false);
            break;
        case Look::List:
            DrawFieldFrame(p, r, true);
            break;
    }
}

}  // namespace

QImage RenderWindow(const SkinWindow& window, State state) {
    // The size must not be empty, as a painter cannot draw on a null image. The format has no
    // transparency; the shape of the window comes from RenderMask instead.
    QImage image(window.size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    DrawWindowSurface(p, window);
    for (const SkinDecor& d : window.decor) {
        DrawDecor(p, window, d);
    }
    for (const SkinControl& c : window.controls) {
        // One state for all controls: a caller that needs several states renders the window once
        // for each and gets pictures of the same size and layout.
        DrawControl(p, c, state);
    }
    return image;
}

QImage RenderMask(const SkinWindow& window) {
    QImage mask(window.size, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter p(&mask);
    // Without smoothing and without a pen the mask holds pure black and white, and no outline
    // widens the shape. For a panel the result is black throughout.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(WindowOutline(window));
    return mask;
}

}  // namespace kestrava::skins
