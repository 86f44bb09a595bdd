// The configurator's start: main window created, settings loaded, shown and painted once.
// Run offscreen; the monitor is not started (its start is the monitor's own cost).

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "configurator/shell/CVarnelDlg.h"
#include "configurator/skin/SkinnedWindow.h"
#include "platform/base/ProgramFolder.h"

namespace {

// An event filter runs before the window handles the event, so the flag goes up just ahead of the
// painting. Returning false passes the event on; true would swallow it and the window would not
// paint.
class FirstPaint : public QObject {
  public:
    bool painted = false;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

void BM_MainWindowToFirstPaint(benchmark::State& state) {
    // The process id in the name keeps runs made at the same time out of each other's folders.
    const auto root =
        std::filesystem::temp_directory_path() / ("kestrava-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "run");
    // A runtime folder is expected to be open to its owner alone, whatever the umask gave it.
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    std::filesystem::create_directories(root / "settings" / "config");
    setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    kestrava::SetProgramFolder(KESTRAVA_BIN_DIR);

    for (auto _ : state) {
        kestrava::VarnelOptions options;
        options.settingsFolder = (root / "settings").string() + "/";
        options.startMonitor = false;
        options.openSharedBlock = false;
        kestrava::CVarnelDlg window(options);
        FirstPaint watcher;
        // Installed before show, so the first paint cannot be missed.
        window.installEventFilter(&watcher);
        window.Initialise();
        window.show();
        while (!watcher.painted) QCoreApplication::processEvents();
        // Hiding is kept out of the figure. The clock runs again before the body ends, so
        // destroying the window is counted.
        state.PauseTiming();
        window.hide();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_MainWindowToFirstPaint)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The last argument, 0, keeps a value already in the environment, so another platform can be
    // chosen from outside.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    std::printf("QApplication created in %lld ms\n", static_cast<long long>(clock.elapsed()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
