#pragma once
// Shared by the platform tests: a private runtime folder per test binary, a Qt event loop and a
// bounded wait for something the event loop brings.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrava::test {

// Endpoints and locks of other programs running on this machine stay out of the tests.
// Removed again when the test process ends.
inline const std::string& PrivateRuntime() {
    struct Folder {
        std::string path;
        Folder() {
            char pattern[] = "/tmp/kestrava-platform-test.XXXXXX";
            path = mkdtemp(pattern);
            chmod(path.c_str(), 0700);
            setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

inline QCoreApplication* App() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "platform_tests";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    return QCoreApplication::instance();
}

// Runs the event loop until done() holds or a generous limit passes; returns done().
template <typename Done>
bool WaitFor(Done done, int limitMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return done();
}

}  // namespace kestrava::test
