#pragma once
// Waiting in tests for what the event loop, another thread or another program brings.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace kestrava::test {

// Runs the Qt event loop until done() holds or limitMs passes; returns done(). The limit only
// keeps a broken build from hanging, so it is generous.
template <typename Done>
bool WaitFor(Done done, int limitMs = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

}  // namespace kestrava::test
