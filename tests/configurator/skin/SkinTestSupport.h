#pragma once
// Shared by the skin tests: one application object and small fixture skins.

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

namespace kestrava::test {

inline void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "skin_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Declared before any widget member of a fixture, so the application exists first.
struct ApplicationGuard {
    ApplicationGuard() { EnsureApplication(); }
};

inline QImage FilledImage(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

inline void WriteText(const QString& path, const QByteArray& text) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(text);
}

}  // namespace kestrava::test

namespace kestrava::test {

// A 100 x 60 window skin: each state picture one colour, the mask white in its top-left
// 10 x 10 corner, buttons 1 (10,10 30x20 "One"), 2 (50,10 30x20, no text field).
struct FixtureSkin {
    static constexpr QRgb kNormal = 0xFF404040;
    static constexpr QRgb kOver = 0xFF0000C0;
    static constexpr QRgb kDown = 0xFFC00000;
    static constexpr QRgb kDisabled = 0xFF101010;

    explicit FixtureSkin(const QByteArray& disabledKey = "Disabled", const QByteArray& extra = "") {
        folder = dir.path() + "/Skins/";
        QDir().mkpath(folder + "pics");
        FilledImage(100, 60, kNormal).save(folder + "pics/normal.png");
        FilledImage(100, 60, kOver).save(folder + "pics/over.bmp");
        FilledImage(100, 60, kDown).save(folder + "pics/down.png");
        FilledImage(100, 60, kDisabled).save(folder + "pics/disabled.png");
        QImage mask = FilledImage(100, 60, 0xFF000000);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) mask.setPixel(x, y, 0xFFFFFFFF);
        mask.save(folder + "pics/mask.png");
        WriteText(folder + "skin_test.ini",
                  "[SCREEN]\r\nMask=pics\\mask.png\r\nNormal=pics/normal.png\r\nDown=pics/down.png\r\n"
                  "Over=pics/over.bmp\r\n" +
                      disabledKey +
                      "=pics/disabled.png\r\n\r\n"
                      "[BUTTONPOS]\r\n1=One,10,10,30,20,One\r\n2=Two,50,10,30,20\r\n" +
                      extra);
    }
    QString File() const { return folder + "skin_test.ini"; }

    QTemporaryDir dir;
    QString folder;
};

}  // namespace kestrava::test
