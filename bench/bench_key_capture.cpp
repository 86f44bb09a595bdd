// From a key event arriving at the key assignment dialog to the key's name painted in its key
// field: the capture, the translation, the posted WM_HOOKED_KEY and the field's repaint.
// Offscreen, so the window system's own delivery is not part of the figure.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "configurator/panels/CDlgKeyAssi.h"
#include "configurator/skin/SkinnedWindow.h"

namespace {

constexpr quint32 kXA = 38, kXB = 56;

void BM_KeyPressToNamePainted(benchmark::State& state) {
    kestrava::SetProgramFolder(QStringLiteral(KESTRAVA_BIN_DIR "/"));
    kestrava::CDlgKeyAssi dialog(nullptr);
    dialog.SetKeyPosition(45);
    dialog.SetCurrentCode(0x04);
    dialog.show();
    QCoreApplication::processEvents();
    bool b = false;
    for (auto _ : state) {
        b = !b;
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, b ? kXB : kXA, 0, 0);
        QApplication::sendEvent(&dialog, &press);
        QCoreApplication::sendPostedEvents(&dialog);
        if (dialog.FieldText() != (b ? QLatin1String("B") : QLatin1String("A"))) {
            state.SkipWithError("the key did not reach the field");
            break;
        }
    }
    dialog.done(kestrava::CDlgKeyAssi::kCancel);
}
BENCHMARK(BM_KeyPressToNamePainted)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
