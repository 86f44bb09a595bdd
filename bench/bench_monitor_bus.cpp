// How fast the monitor's session-bus interface answers a property read, idle and while the
// monitor writes the keyboard (an apply of about eight seconds against kestrava-sim). The target
// is an answer within 100 ms even then. Runs the real Ostrum on a private desktop and bus.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "tests/support/DesktopSession.h"
#include "tests/support/Wait.h"

namespace {

using kestrava::testing::DesktopSession;

const QString kService = QStringLiteral("org.kestrava.Monitor");
const QString kPath = QStringLiteral("/org/kestrava/Monitor");
const QString kInterface = QStringLiteral("org.kestrava.Monitor1");

// The constructor stops at the first step that fails and leaves the reason in why, so a benchmark
// must find why empty before it uses bus. As desktop is declared first, it is destroyed last,
// after the connection has been given up.
struct MonitorOnBus {
    DesktopSession desktop;
    // Only a placeholder: a name that was never connected gives an unconnected handle, replaced
    // once the private bus has an address.
    QDBusConnection bus{QStringLiteral("none")};
    QString why;

    MonitorOnBus() {
        why = desktop.Start(DesktopSession::WindowManager::None);
        if (!why.isEmpty()) return;
        if (!desktop.StartSessionBus() || !desktop.StartKeyboard()) {
            why = "no session bus or no virtual keyboard";
            return;
        }
        desktop.Start(DesktopSession::Bin("Ostrum"), {"--device", "virtual"});
        // The address comes from the desktop's environment, not this process's own, so the bench
        // talks to the private bus. It exists only after StartSessionBus.
        const QString address = desktop.Environment().value("DBUS_SESSION_BUS_ADDRESS");
        bus = QDBusConnection::connectToBus(address, QStringLiteral("bench"));
        if (!kestrava::test::WaitFor([&] { return bus.interface()->isServiceRegistered(kService).value(); }))
            why = "the monitor is not on the bus";
    }
    // Qt keeps connections by name and would hand the old one to the next MonitorOnBus, whose bus
    // has another address.
    ~MonitorOnBus() { QDBusConnection::disconnectFromBus(QStringLiteral("bench")); }

    // Milliseconds for one Get of name; *value its answer.
    double TimedGet(const QString& name, QVariant* value) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, "org.freedesktop.DBus.Properties", "Get");
        call << kInterface << name;
        // The clock starts once the message is built, so the figure is the blocking round trip
        // alone. A reply that holds no variant leaves *value invalid, which toBool() reads as
        // false.
        QElapsedTimer clock;
        clock.start();
        const QDBusMessage reply = bus.call(call, QDBus::Block, 30000);
        const double ms = clock.nsecsElapsed() / 1e6;
        *value = qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant();
        return ms;
    }
};

void BM_PropertyReadIdle(benchmark::State& state) {
    MonitorOnBus monitor;
    if (!monitor.why.isEmpty()) return state.SkipWithError(monitor.why.toStdString().c_str());
    QVariant value;
    // TimedGet gives milliseconds and SetIterationTime takes seconds: 2.5 ms is passed as 0.0025.
    for (auto _ : state) state.SetIterationTime(monitor.TimedGet("CurrentProfile", &value) / 1000.0);
}
BENCHMARK(BM_PropertyReadIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// Reads of Applying while an apply runs; the counter tells how many saw it running.
void BM_PropertyReadDuringApply(benchmark::State& state) {
    MonitorOnBus monitor;
    if (!monitor.why.isEmpty()) return state.SkipWithError(monitor.why.toStdString().c_str());
    // Asynchronous, so that properties can be read while the apply runs; the 60 s limit leaves
    // ample room for one of about eight seconds.
    auto startApply = [&] {
        return monitor.bus.asyncCall(QDBusMessage::createMethodCall(kService, kPath, kInterface, "Apply"),
                                     60000);
    };
    QDBusPendingCall apply = startApply();
    QVariant applying;
    // Reads until Applying is first true, so the timed loop does not begin before the apply has.
    kestrava::test::WaitFor([&] {
        monitor.TimedGet("Applying", &applying);
        return applying.toBool();
    });
    double duringApply = 0, worst = 0;
    for (auto _ : state) {
        // A finished apply is followed by another to keep the monitor writing. Reads that fall
        // between two applies still count towards worst, but not towards duringApply.
        if (apply.isFinished()) apply = startApply();
        const double ms = monitor.TimedGet("Applying", &applying);
        if (applying.toBool()) ++duringApply;
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000.0);
        QCoreApplication::processEvents();
    }
    state.counters["reads_during_apply"] = duringApply;
    // The reported time is an average that would hide a single slow answer; this is the value to
    // hold against the 100 ms target.
    state.counters["worst_ms"] = worst;
    // The last apply is answered or times out before monitor is destroyed.
    apply.waitForFinished();
}
BENCHMARK(BM_PropertyReadDuringApply)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
