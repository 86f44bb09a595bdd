/*
 * Turns SIGTERM and SIGINT into the Qt signal ended. The handler writes a byte to a pipe, and a
 * socket notifier on the other end emits from the event loop, where ordinary code may run.
 */
#include "platform/EndSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/base/DebugOut.h"

namespace kestrava {
namespace {

int wakePipe[2] = {-1, -1};

// Only async-signal-safe calls: one byte into the pipe, read on the main thread.
void OnEndSignal(int) {
    const int saved = errno;
    const char byte = 0;
    // The pipe is non-blocking, so a full one cannot hang the handler; the bytes already in it
    // still wake the reader.
    [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1);
    errno = saved;
}

void Catch(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace

EndSignals::EndSignals(QObject* parent) : QObject(parent) {
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        DebugOut("SIGTERM and SIGINT end the program at once: no pipe for them\n");
        return;
    }
    auto* notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Reads until empty, so several signals in quick succession may give one ended.
        while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
        }
        emit ended();
    });
    Catch(OnEndSignal);
}

EndSignals::~EndSignals() {
    Catch(SIG_DFL);
}

}  // namespace kestrava
