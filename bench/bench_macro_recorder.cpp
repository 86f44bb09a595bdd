// The macro manager while it records: from a key event reaching the dialog to the event list
// rebuilt and repainted, and how far the stored delays are from the pauses between the key
// events' own times when the program handles the events late and in bursts (a busy machine).
// Offscreen; key events carry the times the window system would give them.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "configurator/panels/CDlgMacroMan.h"
#include "configurator/skin/CListBoxEx.h"
#include "platform/base/ProgramFolder.h"

namespace {

using kestrava::CDlgMacroMan;

constexpr quint32 kXA = 38, kXB = 56;

struct Manager {
    Manager() : working(std::make_unique<kestrava::SettingsRecord>()) {
        kestrava::SetProgramFolder(KESTRAVA_BIN_DIR);
        kestrava::MacroRecorder::LastCapturedKey() = {};  // a key from an earlier run would be ignored
        kestrava::AddNamedMacro(library, u"Fire");
        dialog = std::make_unique<CDlgMacroMan>(library, *working, kestrava::MacroKeyInfo{},
                                                [](int, QWidget*) { return true; });
        dialog->show();
        if (dialog->DelayOptionButton()->Checked() == 0) dialog->DelayOptionButton()->click();
        QCoreApplication::processEvents();
    }
    // Stops a recording under way and starts a fresh one.
    void Restart() {
        if (dialog->Recording()) dialog->RecordButton()->click();
        dialog->RecordButton()->click();
    }
    void Send(quint32 xKeycode, bool release, quint64 time) {
        QKeyEvent event(release ? QEvent::KeyRelease : QEvent::KeyPress, 0, Qt::NoModifier, xKeycode, 0, 0);
        event.setTimestamp(time);
        QApplication::sendEvent(dialog.get(), &event);
    }

    kestrava::MacroLibrary library;
    std::unique_ptr<kestrava::SettingsRecord> working;
    std::unique_ptr<CDlgMacroMan> dialog;
};

// One key event (A and B pressed and released in turn) until the event list shows it, painted.
void BM_KeyEventToListRedrawn(benchmark::State& state) {
    Manager m;
    m.Restart();
    quint64 time = 1000;
    int n = 0;
    for (auto _ : state) {
        if (!m.dialog->Recording()) {
            state.PauseTiming();
            m.Restart();
            state.ResumeTiming();
        }
        const int before = m.dialog->Editor().EventCount();
        m.Send((n / 2) % 2 ? kXB : kXA, n % 2 == 1, time += 120);
        ++n;
        QCoreApplication::sendPostedEvents(m.dialog.get());
        m.dialog->EventList()->viewport()->repaint();
        if (m.dialog->Editor().EventCount() != before + 1) {
            state.SkipWithError("the key did not reach the event list");
            break;
        }
    }
    m.dialog->done(CDlgMacroMan::kCancel);
}
BENCHMARK(BM_KeyEventToListRedrawn)->Unit(benchmark::kMicrosecond);

// Ten key events with real pauses of 20..200 ms between them. range(0): 1 when the program is
// busy until the last one (all are handled together afterwards), 0 when each is handled at
// once; range(1): 1 when the events carry their time, 0 when the recorder must read the clock
// as it handles them. Counters: the largest and the mean difference between a stored delay and
// the pause between the events' times.
void BM_RecordingAccuracy(benchmark::State& state) {
    const bool busy = state.range(0) != 0;
    const bool eventTimes = state.range(1) != 0;
    Manager m;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pause(20, 200);
    QElapsedTimer clock;
    clock.start();
    long long worst = 0, total = 0, count = 0;
    for (auto _ : state) {
        m.Restart();
        std::vector<qint64> times;
        for (int i = 0; i < 10; ++i) {
            if (i > 0) QThread::msleep(static_cast<unsigned long>(pause(random)));
            times.push_back(clock.elapsed() + 1);
            m.Send(i % 4 < 2 ? kXA : kXB, i % 2 == 1, eventTimes ? static_cast<quint64>(times.back()) : 0);
            if (!busy) QCoreApplication::sendPostedEvents(m.dialog.get());
        }
        QCoreApplication::sendPostedEvents(m.dialog.get());
        m.dialog->RecordButton()->click();
        const kestrava::MacroItem& item = m.library.At(0);
        if (item.ItemEventCount != 10) {
            state.SkipWithError("events lost");
            break;
        }
        for (int i = 0; i < 9; ++i) {
            const long long error = std::abs(item.ItemEvents[i].Delay - (times[i + 1] - times[i]));
            worst = std::max(worst, error);
            total += error;
            ++count;
        }
    }
    state.counters["max_error_ms"] = static_cast<double>(worst);
    state.counters["mean_error_ms"] = count ? static_cast<double>(total) / static_cast<double>(count) : 0;
    m.dialog->done(CDlgMacroMan::kCancel);
}
BENCHMARK(BM_RecordingAccuracy)
    ->ArgNames({"busy", "event_times"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
