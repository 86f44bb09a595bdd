// Costs of the platform calls the monitor makes all the time: a posted message's round trip,
// an endpoint look-up, and the foreground look-up of each watcher tick.
#include "platform/ForegroundProgram.h"
#include "platform/Messenger.h"
#include "protocol/ProgramMessages.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Endpoints of programs running on this machine stay out of the figures; removed at exit.
void PrivateRuntime() {
    struct Folder {
        std::string path;
        Folder() {
            char pattern[] = "/tmp/kestrava-bench.XXXXXX";
            path = mkdtemp(pattern);
            setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
}

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "bench_platform";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

void BM_PostAndReceive(benchmark::State& state) {
    PrivateRuntime();
    App();
    kestrava::Endpoint endpoint;
    endpoint.Open("Kestrava");
    int received = 0;
    QObject::connect(&endpoint, &kestrava::Endpoint::messageReceived,
                     [&](quint32, quint64, qint64) { ++received; });
    for (auto _ : state) {
        int before = received;
        kestrava::Post("Kestrava", kestrava::kWmApplyAllSetting, 3, 20);
        while (received == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
BENCHMARK(BM_PostAndReceive);

void BM_FindEndpoint(benchmark::State& state) {
    PrivateRuntime();
    App();
    kestrava::Endpoint endpoint;
    endpoint.Open("Kestrava");
    for (auto _ : state) benchmark::DoNotOptimize(kestrava::FindEndpoint("Kestrava"));
}
BENCHMARK(BM_FindEndpoint);

// Needs DISPLAY with a window manager that keeps _NET_ACTIVE_WINDOW; maps a window of its own,
// with _NET_WM_PID (argument 1) or, as Xt and plain Xlib programs do, without (0).
void BM_ForegroundProgram(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY");
        return;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const char name[] = "_NET_WM_PID";
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof(name) - 1, name), nullptr);
    uint32_t pid = static_cast<uint32_t>(getpid());
    if (state.range(0) != 0)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
    free(atom);
    xcb_map_window(c, window);
    xcb_flush(c);
    for (int i = 0; i < 500 && kestrava::ForegroundProgram().pid != getpid(); ++i) usleep(10000);
    if (kestrava::ForegroundProgram().pid != getpid()) state.SkipWithError("window never became active");
    for (auto _ : state) benchmark::DoNotOptimize(kestrava::ForegroundProgram());
    xcb_disconnect(c);
}
BENCHMARK(BM_ForegroundProgram)->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
