// How long an Apply keeps the user waiting, with the real programs and the virtual keyboard at
// the protocol's real pauses, for edits of different size after an earlier apply:
// - request to finished: the monitor asked (as the configurator asks, its files saved) until its
//   "finished" arrives;
// - click to dialog gone: the Apply button clicked through XTEST (xdotool's start included) until
//   the configurator says its waiting dialog has ended, on a private X display under openbox.
// Each iteration's edit undoes the previous one, so every apply has exactly that much to write.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/Messenger.h"
#include "protocol/ProgramMessages.h"
#include "settings/SettingsFiles.h"
#include "settings/SettingsRecord.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/Wait.h"

namespace {

using kestrava::testing::DesktopSession;
namespace k = kestrava;

enum class Edit { Nothing, OneKey, OneMacroKey, Lighting, Everything };

void SetMacro(k::MacroKeyInfo& entry, uint8_t code) {
    entry.Kind = k::kKindMacro;
    entry.EventCount = 2;
    entry.RepeatCount = 1;
    entry.Events[0] = {code, 1, 30};
    entry.Events[1] = {code, 2, 0};
}

// The settings of iteration `round`: the edit's part alternates between two values.
void Settings(k::SettingsRecord& record, Edit edit, int round) {
    k::ClearRecord(record);
    k::SetAllProfileDefaults(record);
    record.KeyboardPlugIn = 1;
    const bool odd = round % 2 == 1;
    switch (edit) {
        case Edit::Nothing:
            break;
        case Edit::OneKey:
            if (odd) record.Profiles[1].standardkey[31] = 0x1D;
            break;
        case Edit::OneMacroKey:
            SetMacro(record.Profiles[2].MacroKeyInfo[1], odd ? 0x05 : 0x06);
            break;
        case Edit::Lighting:
            record.Profiles[0].iLtPulsation = odd ? 2 : 4;
            break;
        case Edit::Everything:
            for (int p = 0; p < k::kProfileCount; ++p) {
                record.Profiles[p].standardkey[31] = odd ? 0x1D : 0x1C;
                for (int key = 0; key < k::kMacroKeyCount; ++key)
                    SetMacro(record.Profiles[p].MacroKeyInfo[key], uint8_t((odd ? 0x04 : 0x10) + key));
                record.Profiles[p].iLtPulsation = odd ? 2 : 4;
                record.Profiles[p].PollingRate = odd ? 1 : 2;
            }
            break;
    }
}

bool SaveSettings(DesktopSession& desktop, Edit edit, int round) {
    auto record = std::make_unique<k::SettingsRecord>();
    Settings(*record, edit, round);
    const std::string folder = desktop.SettingsFolder().toStdString();
    return k::CreateSettingsFolders(folder) && k::SaveAllSettings(*record, folder);
}

// A desktop with the virtual keyboard at the real pauses.
QString StartDesktop(DesktopSession& desktop,
                     DesktopSession::WindowManager wm = DesktopSession::WindowManager::None) {
    desktop.Environment().remove("KESTRAVA_SIM_PAUSE_DIVISOR");
    const QString why = desktop.Start(wm);
    if (!why.isEmpty()) return why;
    if (!desktop.StartSessionBus()) return "no session bus";
    if (!desktop.StartKeyboard()) return "the virtual keyboard did not start";
    return {};
}

// Milliseconds from the request to "finished", the bench standing in for the configurator.
double RequestToFinished(DesktopSession& desktop, k::Endpoint& configurator, Edit edit, int round) {
    if (!SaveSettings(desktop, edit, round)) return -1;
    k::MarkApplyPending(desktop.SettingsFolder().toStdString());
    QEventLoop loop;
    QElapsedTimer clock;
    double elapsed = -1;
    const auto connection = QObject::connect(&configurator, &k::Endpoint::messageReceived,
                                             [&](quint32 message, quint64, qint64 lParam) {
                                                 if (message != k::kWmApplyAllSetting || lParam != k::kApplyFinished)
                                                     return;
                                                 elapsed = clock.nsecsElapsed() / 1e6;
                                                 loop.quit();
                                             });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    clock.start();
    if (k::Post(QString::fromLatin1(k::kMonitorTitle), k::kWmApplyAllSetting, k::kApplyNormal, 0)) loop.exec();
    QObject::disconnect(connection);
    return elapsed;
}

void BM_RequestToFinished(benchmark::State& state, Edit edit) {
    DesktopSession desktop;
    const QString why = StartDesktop(desktop);
    if (!why.isEmpty()) {
        state.SkipWithError(why.toStdString().c_str());
        return;
    }
    k::Endpoint configurator;
    configurator.Open(QString::fromLatin1(k::kConfiguratorTitle));
    desktop.Start(DesktopSession::Bin("Ostrum"), {});
    if (!k::test::WaitFor([] { return k::FindEndpoint(QString::fromLatin1(k::kMonitorTitle)); })) {
        state.SkipWithError("the monitor did not start");
        return;
    }
    int round = 0;
    // The first apply of a monitor writes everything.
    if (RequestToFinished(desktop, configurator, edit, round++) < 0) {
        state.SkipWithError("no first apply");
        return;
    }
    for (auto _ : state) {
        const double ms = RequestToFinished(desktop, configurator, edit, round++);
        if (ms < 0) {
            state.SkipWithError("no finished");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

// A configurator started on the files of round, Apply clicked, the milliseconds until it says
// its waiting dialog has ended (polled every 2 ms); the configurator is ended again.
double ClickToDialogGone(DesktopSession& desktop, Edit edit, int round) {
    if (!SaveSettings(desktop, edit, round) || !desktop.StartConfigurator()) return -1;
    const QLatin1String ended("waiting dialog ended");
    // Away from Apply first: a pointer already there makes the click's move wait for nothing.
    desktop.Run(QStringLiteral("xdotool"), {"mousemove", "--sync", "0", "0"});
    const qsizetype before = desktop.ConfiguratorOutput().count(ended);  // earlier rounds' too
    QElapsedTimer clock;
    clock.start();
    double elapsed = -1;
    if (desktop.ClickOn(QStringLiteral("Kestrava"),
                        DesktopSession::SkinButtonCenter(QStringLiteral("skin_Config.ini"), 21))) {
        while (elapsed < 0 && clock.elapsed() < 60000) {
            if (desktop.ConfiguratorOutput().count(ended) > before) elapsed = clock.nsecsElapsed() / 1e6;
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
    }
    k::Post(QString::fromLatin1(k::kConfiguratorTitle), k::kWmQuit, k::kQuitRequested, 0);
    k::test::WaitFor([] { return !k::FindEndpoint(QString::fromLatin1(k::kConfiguratorTitle)); });
    desktop.Configurator()->waitForFinished(10000);
    return elapsed;
}

void BM_ClickToDialogGone(benchmark::State& state, Edit edit) {
    DesktopSession desktop;
    const QString why = StartDesktop(desktop, DesktopSession::WindowManager::Openbox);
    if (!why.isEmpty()) {
        state.SkipWithError(why.toStdString().c_str());
        return;
    }
    // The monitor outlives the configurators started for each round; its first apply writes
    // everything.
    desktop.Start(DesktopSession::Bin("Ostrum"), {});
    int round = 0;
    if (ClickToDialogGone(desktop, edit, round++) < 0) {
        state.SkipWithError("no first apply");
        return;
    }
    for (auto _ : state) {
        const double ms = ClickToDialogGone(desktop, edit, round++);
        if (ms < 0) {
            state.SkipWithError("the waiting dialog was not seen to end");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

#define KESTRAVA_APPLY_BENCH(function, edit, iterations)                                          \
    BENCHMARK_CAPTURE(function, edit, Edit::edit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations)

KESTRAVA_APPLY_BENCH(BM_RequestToFinished, Nothing, 10);
KESTRAVA_APPLY_BENCH(BM_RequestToFinished, OneKey, 5);
KESTRAVA_APPLY_BENCH(BM_RequestToFinished, OneMacroKey, 5);
KESTRAVA_APPLY_BENCH(BM_RequestToFinished, Lighting, 5);
KESTRAVA_APPLY_BENCH(BM_RequestToFinished, Everything, 3);
KESTRAVA_APPLY_BENCH(BM_ClickToDialogGone, Nothing, 5);
KESTRAVA_APPLY_BENCH(BM_ClickToDialogGone, OneKey, 5);
KESTRAVA_APPLY_BENCH(BM_ClickToDialogGone, OneMacroKey, 5);
KESTRAVA_APPLY_BENCH(BM_ClickToDialogGone, Lighting, 5);
KESTRAVA_APPLY_BENCH(BM_ClickToDialogGone, Everything, 3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
