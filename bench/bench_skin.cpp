// Loading the main window's skin (pictures, buttons, outline) and computing its outline alone.
// Uses the generated skin set beside the programs when it exists, else a synthetic mask of
// the main window's size with rounded corners.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QPainter>

#include "configurator/skin/SkinPicture.h"
#include "configurator/skin/SkinnedWindow.h"

namespace {

// The path is fixed when the program is built, and its closing slash lets picture names from the
// skin file be appended as they stand.
const QString kSkinFolder = QStringLiteral(KESTRAVA_BIN_DIR "/Skins/");
const QString kMainSkin = kSkinFolder + QStringLiteral("skin_Config.ini");

bool HaveSkinSet() {
    return QFileInfo::exists(kMainSkin);
}

// Draws black on white. The ellipse comes after the black shape and covers x 700 to 730 and y 4 to
// 34, so it turns that part white again; drawn first, it would be painted over. Antialiasing
// leaves grey pixels along the curves, so the mask holds more than two colours.
QImage SyntheticMask() {
    QImage mask(782, 368, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRectF(0, 0, 782, 368), 18, 18);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(700, 4, 30, 30));  // a hole, as a skin's ornaments make
    return mask;
}

QImage MainMask() {
    if (!HaveSkinSet()) return SyntheticMask();
    QImage mask;
    const kestrava::SkinFile skin = kestrava::SkinFile::Load(kMainSkin);
    kestrava::LoadSkinPicture(kSkinFolder + skin.Value("SCREEN", "Mask"), mask);
    return mask;
}

// The mask is made before the loop, so reading or drawing it is not timed. The label records which
// mask was used, as figures from the two are not comparable.
void BM_RegionFromMask(benchmark::State& state) {
    const QImage mask = MainMask();
    for (auto _ : state) {
        benchmark::DoNotOptimize(kestrava::CreateRegionFromMask(mask));
    }
    state.SetLabel(HaveSkinSet() ? "skin set" : "synthetic");
}
BENCHMARK(BM_RegionFromMask)->Unit(benchmark::kMillisecond);

void BM_LoadOnePicture(benchmark::State& state) {
    if (!HaveSkinSet()) {
        state.SkipWithError("no generated skin set in bin/Skins");
        return;
    }
    // The skin file is read once here, so the loop times the picture alone.
    const QString path = kSkinFolder + kestrava::SkinFile::Load(kMainSkin).Value("SCREEN", "Normal");
    QImage picture;
    for (auto _ : state) benchmark::DoNotOptimize(kestrava::LoadSkinPicture(path, picture));
}
BENCHMARK(BM_LoadOnePicture)->Unit(benchmark::kMillisecond);

void BM_LoadMainWindowSkin(benchmark::State& state) {
    if (!HaveSkinSet()) {
        state.SkipWithError("no generated skin set in bin/Skins");
        return;
    }
    const kestrava::SkinFile skin = kestrava::SkinFile::Load(kMainSkin);
    const QStringList keys = skin.Keys("BUTTONPOS");
    // Each pass builds a new window and destroys it, and both count in the figure. The button keys
    // are numbers kept as text, hence toInt.
    for (auto _ : state) {
        kestrava::SkinnedWindow window;
        window.LoadWindowSkinFrom(
            kMainSkin, kSkinFolder,
            [&] {
                for (const QString& key : keys) window.CreateSkinButton(key.toInt());
            },
            QStringLiteral("Disable"));
        benchmark::DoNotOptimize(window.Outline());
    }
    state.SetLabel(QStringLiteral("%1 buttons").arg(keys.size()).toStdString());
}
BENCHMARK(BM_LoadMainWindowSkin)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin while it is constructed. This
    // replaces a value already set in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
