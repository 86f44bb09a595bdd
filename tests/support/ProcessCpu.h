#pragma once
// How busy a process is: its CPU time (user + system) from /proc/<pid>/stat over an interval.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <unistd.h>

namespace kestrava::test {

// Clock ticks the process has run so far; -1 when it is gone.
inline long long CpuTicks(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = stat.readAll();
    // The command name may hold blanks: fields are counted after its closing parenthesis.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    return fields[11].toLongLong() + fields[12].toLongLong();  // utime, stime
}

// The share of one core each process used over the next milliseconds (0.25 = 25 %), the test's
// own event loop running meanwhile; -1 for a process that is gone.
inline std::vector<double> CpuShares(const std::vector<qint64>& pids, int milliseconds) {
    std::vector<long long> before;
    for (qint64 pid : pids) before.push_back(CpuTicks(pid));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    const double seconds = clock.elapsed() / 1000.0;
    std::vector<double> shares;
    for (size_t i = 0; i < pids.size(); ++i) {
        const long long after = CpuTicks(pids[i]);
        shares.push_back(after < 0 || before[i] < 0 ? -1.0
                                                    : (after - before[i]) / double(sysconf(_SC_CLK_TCK)) / seconds);
    }
    return shares;
}

}  // namespace kestrava::test
