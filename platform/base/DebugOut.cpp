/*
 * Hands each debug text to the sink when one is set, otherwise to stderr if output is switched on.
 * One mutex guards the sink and the forced switch and stays held while the text goes out, so texts
 * of two threads do not mix.
 */
#include "platform/base/DebugOut.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace kestrava {
namespace {

// The reader thread writes debug lines too.
std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

DebugSink& Sink() {
    static DebugSink sink;
    return sink;
}

int& Forced() {
    static int forced = -1;  // -1: follow the environment
    return forced;
}

bool Enabled() {
    // Once EnableDebugOutput has run, its choice, on or off, outranks the environment.
    if (Forced() >= 0) return Forced() == 1;
    const char* env = std::getenv("KESTRAVA_DEBUG");
    return env && std::strcmp(env, "1") == 0;
}

}  // namespace

void DebugOut(std::string_view text) {
    std::lock_guard<std::mutex> guard(Lock());
    if (Sink()) {
        // Runs under the lock, so a sink must not call DebugOut itself.
        Sink()(text);
        return;
    }
    if (!Enabled()) return;
    std::fwrite(text.data(), 1, text.size(), stderr);
    if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
}

void EnableDebugOutput(bool on) {
    std::lock_guard<std::mutex> guard(Lock());
    Forced() = on ? 1 : 0;
}

void SetDebugSink(DebugSink sink) {
    std::lock_guard<std::mutex> guard(Lock());
    Sink() = std::move(sink);
}

}  // namespace kestrava
