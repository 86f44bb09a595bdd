// One report's round trip through the virtual backend into kestrava-sim's keyboard and back:
// what the virtual keyboard adds to each report of an apply run.

#include "platform/hid/linux/VirtualHidBackend.h"
#include "protocol/KestravaProtocol.h"
#include "sim/Firmware.h"
#include "sim/SimKeyboard.h"
#include "sim/VirtualHidServer.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

using namespace kestrava;

// Runs the server on its own thread and talks to it through a socket in a private folder. The
// order of the constructor matters: the server listens before the backend is given the socket's
// path, and a missing feature collection ends the program.
struct ServedKeyboard {
    ServedKeyboard() {
        char pattern[] = "/tmp/kestrava-bench-sim.XXXXXX";
        folder = mkdtemp(pattern);
        std::string error;
        if (!server.Listen(folder + "/sim.socket", &error)) std::abort();
        thread = std::thread([this] { server.Run(stop); });
        backend = std::make_unique<VirtualHidBackend>(folder + "/sim.socket");
        std::vector<HidCollectionInfo> list;
        backend->Enumerate(list);
        for (const auto& c : list)
            if (c.usagePage == protocol::kFeatureUsagePage)
                feature = backend->Open(c.path, HidAccess::ReadWrite, nullptr);
        if (!feature) std::abort();
    }
    // The device is closed while the server still runs. The thread is then told to stop and
    // joined, since destroying a joinable std::thread ends the program and the thread uses members
    // of this object.
    ~ServedKeyboard() {
        feature.reset();
        stop = true;
        thread.join();
        std::filesystem::remove_all(folder);
    }
    std::string folder;
    // Declared before the server, which is constructed from it; members are built in the order of
    // declaration.
    sim::SimKeyboard keyboard;
    VirtualHidServer server{keyboard};
    std::atomic<bool> stop{false};
    std::thread thread;
    std::unique_ptr<VirtualHidBackend> backend;
    std::unique_ptr<HidDevice> feature;
};

// Builds nine bytes: a leading 0, then the eight that the checksum is computed over, with its own
// place, the last, counted as 0. Report(code, 1, 0x0A) gives 0, code, 1, 0, 0x0A, 0, 0, 0,
// checksum.
std::vector<uint8_t> Report(uint8_t code, uint8_t p1 = 0, uint8_t p3 = 0) {
    std::vector<uint8_t> r{0, code, p1, 0, p3, 0, 0, 0, 0};
    r[8] = sim::Checksum(std::array<uint8_t, 8>{code, p1, 0, p3});
    return r;
}

void BM_CommandRoundTrip(benchmark::State& state) {
    ServedKeyboard k;
    auto select = Report(protocol::kCmdSelectProfile, 1);
    for (auto _ : state) benchmark::DoNotOptimize(k.feature->SetFeature(select));
}
BENCHMARK(BM_CommandRoundTrip);

void BM_QuestionAndAnswer(benchmark::State& state) {
    ServedKeyboard k;
    auto question = Report(protocol::kCmdReadCurProfile);
    std::vector<uint8_t> answer(9);
    for (auto _ : state) {
        k.feature->SetFeature(question);
        // Clears the last answer so that each pass starts from the same buffer; the size stays
        // nine, so nothing is allocated.
        answer.assign(9, 0);
        benchmark::DoNotOptimize(k.feature->GetFeature(answer));
    }
}
BENCHMARK(BM_QuestionAndAnswer);

// A whole key-matrix transfer: header and ten data reports, without the protocol's pauses.
void BM_KeyMatrixTransfer(benchmark::State& state) {
    ServedKeyboard k;
    auto header = Report(protocol::kCmdSetKeyMatrix, 1, 0x0A);
    // A leading 0 and 64 bytes of filler, so the ten writes of a pass carry 640 bytes.
    std::vector<uint8_t> data(65, 0x11);
    data[0] = 0;
    for (auto _ : state) {
        k.feature->SetFeature(header);
        for (int i = 0; i < 10; ++i) k.feature->Write(data);
        k.keyboard.GetFirmware().Reset();  // keep the report log from growing (server idle here)
    }
}
BENCHMARK(BM_KeyMatrixTransfer);

}  // namespace

BENCHMARK_MAIN();
