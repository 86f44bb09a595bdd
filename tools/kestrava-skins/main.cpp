// kestrava-skins SKINFILE [--screenshot OUT.png]
// Opens one skin description file as its window, with every "BUTTONPOS" entry as a button
// captioned with the entry's text, for skin designers. Pictures are taken from the skin
// file's own folder. With --screenshot the window is rendered to a PNG (transparent outside
// its outline) and the program exits.

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cstdio>

#include "configurator/skin/SkinPicture.h"
#include "configurator/skin/SkinnedWindow.h"

namespace {

using kestrava::SkinnedWindow;

// "Disable" is chosen only when it has a value and "Disabled" has none; with both or neither
// filled in, the answer is "Disabled".
QString DisabledKey(const kestrava::SkinFile& skin) {
    // The main window's file names its disabled picture "Disable".
    const QString screen = QStringLiteral("SCREEN");
    if (skin.Value(screen, QStringLiteral("Disabled")).isEmpty() &&
        !skin.Value(screen, QStringLiteral("Disable")).isEmpty())
        return QStringLiteral("Disable");
    return QStringLiteral("Disabled");
}

void PlaceEveryButton(SkinnedWindow& window) {
    QList<int> numbers;
    for (const QString& key : window.Skin().Keys(QStringLiteral("BUTTONPOS"))) {
        bool ok = false;
        const int number = key.toInt(&ok);
        // Keys that are not whole numbers get no button.
        if (ok) numbers.append(number);
    }
    // Sorted as numbers, so 2 comes before 10, and the buttons are created in that order whatever
    // the order of the keys.
    std::sort(numbers.begin(), numbers.end());
    for (int number : numbers) {
        const kestrava::SkinButtonPos entry = window.ButtonPos(number);
        kestrava::CBitmapBtn* button = window.CreateSkinButton(number);
        button->SetCaption(kestrava::SkinText(entry));
        // The name is filled in last, so a "%1" inside it is not mistaken for a place marker.
        button->SetTooltipText(QStringLiteral("%1: %2").arg(number).arg(kestrava::SkinName(entry)));
    }
}

QImage Screenshot(SkinnedWindow& window) {
    QImage shot = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Without an outline the whole rectangle is the picture. An empty region has to leave here as
    // well, because clipping to it would give a fully transparent image.
    if (!window.Outline() || window.Outline()->isEmpty()) return shot;
    QImage shaped(shot.size(), QImage::Format_ARGB32);
    // A QImage made from a size starts with undefined pixels, and those outside the clip are never
    // painted, so they must be cleared first.
    shaped.fill(Qt::transparent);
    QPainter painter(&shaped);
    painter.setClipRegion(*window.Outline());
    painter.drawImage(0, 0, shot);
    return shaped;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrava-skins"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows a Kestrava skin description file as its window."));
    parser.addHelpOption();
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Render the window to a PNG file and exit."),
                                        QStringLiteral("OUT.png"));
    parser.addOption(screenshot);
    parser.addPositionalArgument(QStringLiteral("SKINFILE"),
                                 QStringLiteral("The skin description file (.ini)."));
    // Prints the help or an error and ends the program itself for --help and unknown options, so
    // the code below sees only options that parsed.
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        std::fprintf(stderr, "usage: kestrava-skins SKINFILE [--screenshot OUT.png]\n");
        return 2;
    }
    const QFileInfo file(parser.positionalArguments().first());
    if (!file.isFile() || !file.isReadable()) {
        std::fprintf(stderr, "kestrava-skins: cannot read %s\n", qPrintable(file.filePath()));
        return 1;
    }

    SkinnedWindow window;
    window.setWindowTitle(file.fileName());
    // Loaded here because the name of the disabled key has to be known before the window loads the
    // same file.
    const kestrava::SkinFile skin = kestrava::SkinFile::Load(file.absoluteFilePath());
    // The folder is passed with a closing slash: for /skins/main.ini it is "/skins/". The callback
    // holds the window by reference, so it must not be called after main returns.
    window.LoadWindowSkinFrom(
        file.absoluteFilePath(), file.absolutePath() + u'/', [&window] { PlaceEveryButton(window); },
        DisabledKey(skin));
    // Only a warning: the window still opens, or the screenshot is still written, and the exit
    // status does not change.
    if (window.Background().isNull()) {
        std::fprintf(stderr, "kestrava-skins: %s names no readable Normal picture\n",
                     qPrintable(file.filePath()));
    }

    if (parser.isSet(screenshot)) {
        const QString out = parser.value(screenshot);
        // The format is named outright, so the file is a PNG whatever its extension. The window is
        // never shown on this path, as grab renders a hidden widget too.
        if (!Screenshot(window).save(out, "PNG")) {
            std::fprintf(stderr, "kestrava-skins: cannot write %s\n", qPrintable(out));
            return 1;
        }
        return 0;
    }
    // Blocks until the window is closed; its result is not used, so closing it either way exits
    // with 0.
    window.exec();
    return 0;
}
