// kestrava-icongen OUTDIR BESIDEFILE
// Draws the product icon: a dark key cap with a "K" in the theme colour. Writes the hicolor set
// (OUTDIR/hicolor/<n>x<n>/apps/kestrava.png) and one larger copy beside the programs for the
// tray and the windows.

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

const QColor kTheme(0xB2, 0x51, 0x0A);  // the theme colour 0x0A51B2 (BGR)

QImage DrawIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // Small sizes keep a wider border and a thicker letter so they stay legible.
    const qreal margin = size <= 24 ? 0.5 : s * 0.06;
    const QRectF cap(margin, margin, s - 2 * margin, s - 2 * margin);
    QLinearGradient body(cap.topLeft(), cap.bottomLeft());
    body.setColorAt(0, QColor(0x2a, 0x2b, 0x30));
    body.setColorAt(1, QColor(0x10, 0x11, 0x14));
    p.setPen(QPen(kTheme, qMax(1.0, s / 24)));
    p.setBrush(body);
    p.drawRoundedRect(cap, s * 0.18, s * 0.18);

    if (size >= 48) {
        // The key cap's dished top.
        const QRectF top = cap.adjusted(s * 0.1, s * 0.08, -s * 0.1, -s * 0.16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1c, 0x1d, 0x21));
        p.drawRoundedRect(top, s * 0.12, s * 0.12);
    }

    const qreal stroke = size <= 24 ? s * 0.16 : s * 0.11;
    const qreal left = s * 0.34, right = s * 0.68, top = s * 0.26, bottom = s * 0.70, mid = s * 0.49;
    QPainterPath letter;
    letter.moveTo(left, top);
    letter.lineTo(left, bottom);
    letter.moveTo(right, top);
    letter.lineTo(left + stroke * 0.3, mid);
    letter.lineTo(right, bottom);
    p.setPen(QPen(kTheme, stroke, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(letter);
    return image;
}

bool Save(const QImage& image, const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (image.save(path, "PNG")) return true;
    std::fprintf(stderr, "kestrava-icongen: cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: kestrava-icongen OUTDIR BESIDEFILE\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString path = QStringLiteral("%1/hicolor/%2x%2/apps/kestrava.png").arg(outDir).arg(size);
        if (!Save(DrawIcon(size), path)) return 1;
    }
    return Save(DrawIcon(128), QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
