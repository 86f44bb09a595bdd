// Whole-process start of the configurator: from starting the Varnel program to its window
// "Kestrava" mapped on a private X display (Xvfb, no window manager, so only our time counts) with
// a private session bus, as a desktop has.
// Warm: the monitor already runs. Cold: Varnel starts the monitor itself.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/Messenger.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/Wait.h"

namespace {

using kestrava::testing::DesktopSession;

// Waits for the server's reply. A length of 64 means 64 four-byte units, so at most 256 bytes of
// the name are read. The value has no closing zero, so the string is built from its length. A
// failed request, as for a window already gone, gives an empty name, which matches no title.
std::string WindowName(xcb_connection_t* connection, xcb_window_t window) {
    const auto cookie =
        xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 64);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

// Milliseconds from the start of Varnel to the map of its main window; negative on failure.
double TimeToMappedWindow(DesktopSession& desktop) {
    xcb_connection_t* connection = xcb_connect(desktop.Display().toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection)) return -1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Substructure events on the root report the mapping of its direct children, which top-level
    // windows are without a window manager to reparent them. They are asked for and flushed before
    // Varnel starts, or an early map could go unseen.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    QElapsedTimer clock;
    clock.start();
    desktop.Start(DesktopSession::Bin("Varnel"), {});
    double elapsed = -1;
    while (elapsed < 0 && clock.elapsed() < 20000) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_wait_for_event(connection),
                                                                         &std::free);
        // A null event means the connection has failed; elapsed is still -1, so the caller sees a
        // failure.
        if (!event) break;
        // The top bit marks events sent by another client, so it is masked off before the type is
        // compared.
        if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) continue;
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
        // Maps of windows with other names are passed over. Nanoseconds become milliseconds here:
        // 250,000,000 ns gives 250.
        if (WindowName(connection, map->window) == "Kestrava") elapsed = clock.nsecsElapsed() / 1e6;
    }
    xcb_disconnect(connection);
    return elapsed;
}

// Each pass builds a fresh desktop and drops it at the end, so no pass inherits programs or
// windows from the one before. Only the time handed to SetIterationTime counts; the setup does
// not.
void BM_VarnelProcessToMappedWindow(benchmark::State& state, bool monitorRunning) {
    for (auto _ : state) {
        DesktopSession desktop;
        const QString why = desktop.Start(DesktopSession::WindowManager::None);
        if (!why.isEmpty()) {
            state.SkipWithError(why.toStdString().c_str());
            return;
        }
        if (!desktop.StartSessionBus()) {
            state.SkipWithError("no session bus");
            return;
        }
        desktop.StartKeyboard();
        // The monitor's endpoint is waited for before the clock starts, which keeps the monitor's
        // own start out of the warm figure.
        if (monitorRunning) {
            desktop.Start(DesktopSession::Bin("Ostrum"), {});
            kestrava::test::WaitFor(
                [] { return kestrava::FindEndpoint(QStringLiteral("Kestrava Monitor")); });
        }
        const double ms = TimeToMappedWindow(desktop);
        if (ms < 0) {
            state.SkipWithError("the window was not mapped");
            return;
        }
        // The library takes seconds: 250 ms is passed as 0.25.
        state.SetIterationTime(ms / 1000.0);
    }
}
// The count is fixed at ten because each pass starts a whole desktop, work that the manual time
// does not show.
BENCHMARK_CAPTURE(BM_VarnelProcessToMappedWindow, warm, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_VarnelProcessToMappedWindow, cold, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
