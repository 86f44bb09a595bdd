/*
 * Runs a headless sway as a child process and drives it through `swaymsg`, one short-lived process
 * per request. Start writes the config, launches sway and fills env_ and socket_; StartFoot,
 * Focus, Command and Windows all run with env_, so they need a successful Start first. Command
 * judges sway's answer by exit code, while Windows parses the JSON layout tree into a flat list.
 * The destructor ends the clients before the compositor.
 */
#include "tests/support/SwaySession.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>
#include <functional>

#include <unistd.h>

namespace kestrava::testing {
namespace {

// Serves as both the user and the group id of the second run.
constexpr int kNobody = 65534;

// Polls with the Qt event loop running between checks. done() is asked once more after the limit,
// so a condition that came true during the last sleep still counts.
bool WaitFor(const std::function<bool()>& done, int limitMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

}  // namespace

// Each client is killed and reaped while sway still runs, so none is left behind to outlive the
// session.
SwaySession::~SwaySession() {
    for (auto& client : clients_) {
        client->kill();
        client->waitForFinished();
    }
    Stop();
}

QString SwaySession::Missing() {
    for (const char* program : {"sway", "foot", "swaymsg", "setpriv"})
        if (QStandardPaths::findExecutable(program).isEmpty()) return QString(program) + " is not installed";
    return {};
}

// The child has uid 65534, so the same call made inside it leaves *ran false and the test goes on
// to its real body; that is what ends the recursion after one level.
bool SwaySession::RunAsNobody(const QString& gtestFilter, bool* ran) {
    *ran = getuid() == 0;
    if (!*ran) return false;
    QProcess again;
    again.setProcessChannelMode(QProcess::MergedChannels);
    // The link is resolved here, in this process: passed on as /proc/self/exe it would name
    // setpriv itself by the time setpriv opened it.
    again.start("setpriv",
                {QString("--reuid=%1").arg(kNobody), QString("--regid=%1").arg(kNobody), "--clear-groups",
                 QFileInfo("/proc/self/exe").canonicalFilePath(), "--gtest_filter=" + gtestFilter});
    const bool ended = again.waitForFinished(120000);
    const QByteArray output = again.readAll();
    // The child's merged output is repeated on stdout, so a failure inside it shows in the outer
    // test's log.
    std::fwrite(output.constData(), 1, static_cast<size_t>(output.size()), stdout);
    // A filter that matched nothing passes too: the one test must have run and passed.
    return ended && again.exitStatus() == QProcess::NormalExit && again.exitCode() == 0 &&
           output.contains("[  PASSED  ] 1 test.");
}

// Returns true only once sway's IPC socket and its Wayland socket both exist, since clients need
// the one and swaymsg the other.
bool SwaySession::Start(const QString& runtimeFolder, const QByteArray& extraConfig) {
    QFile config(runtimeFolder + "/sway.config");
    if (!config.open(QIODevice::WriteOnly)) return false;
    config.write(QString("output HEADLESS-1 resolution %1x%2\n").arg(kWidth).arg(kHeight).toLatin1());
    config.write(extraConfig);
    config.close();
    // Built from nothing rather than from the caller's environment, so a DISPLAY or
    // WAYLAND_DISPLAY of the desktop running the tests cannot reach sway or its clients.
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("HOME", runtimeFolder);
    env.insert("XDG_RUNTIME_DIR", runtimeFolder);
    env.insert("WLR_BACKENDS", "headless");
    env.insert("WLR_LIBINPUT_NO_DEVICES", "1");
    env.insert("WLR_RENDERER", "pixman");
    sway_.setProcessEnvironment(env);
    sway_.setStandardOutputFile(QProcess::nullDevice());
    sway_.setStandardErrorFile(QProcess::nullDevice());  // it complains of missing DRM and Xwayland
    sway_.start("sway", {"-c", config.fileName()});
    if (!sway_.waitForStarted()) return false;
    QDir folder(runtimeFolder);
    // QDir::System is needed because Qt lists sockets as system files and leaves them out
    // otherwise.
    auto sockets = [&] { return folder.entryList({"sway-ipc.*.sock"}, QDir::System); };
    if (!WaitFor([&] { return !sockets().isEmpty() && folder.exists("wayland-1"); })) return false;
    socket_ = folder.filePath(sockets().first());
    env_ = env;
    env_.insert("WAYLAND_DISPLAY", "wayland-1");
    env_.insert("SWAYSOCK", socket_);
    env_.insert("XDG_SESSION_TYPE", "wayland");
    env_.insert("XDG_CURRENT_DESKTOP", "sway");
    return true;
}

// May be called before the destructor, which calls it again; killing a process that is not running
// does nothing.
void SwaySession::Stop() {
    sway_.kill();
    sway_.waitForFinished();
}

// The reference stays valid as more clients are added, because the vector holds pointers and only
// those move. The process has started on return, but its window may not be mapped yet.
QProcess& SwaySession::StartFoot(const QString& foot) {
    clients_.push_back(std::make_unique<QProcess>());
    QProcess& client = *clients_.back();
    client.setProcessEnvironment(env_);
    client.setStandardOutputFile(QProcess::nullDevice());
    client.setStandardErrorFile(QProcess::nullDevice());
    client.start(foot.isEmpty() ? "foot" : foot, {"sleep", "60"});
    client.waitForStarted();
    return client;
}

bool SwaySession::Focus(qint64 pid) {
    return Command(QString("[pid=%1] focus").arg(pid));
}

bool SwaySession::Command(const QString& command) {
    QProcess swaymsg;
    swaymsg.setProcessEnvironment(env_);
    swaymsg.start("swaymsg", {command});
    return swaymsg.waitForFinished() && swaymsg.exitCode() == 0;
}

namespace {

QRect RectOf(const QJsonObject& rect) {
    return QRect(rect.value("x").toInt(), rect.value("y").toInt(), rect.value("width").toInt(),
                 rect.value("height").toInt());
}

// Walks the tree depth first and takes the nodes that carry a pid as windows. window_rect is
// relative to the node's rect, so it is shifted to screen coordinates: a rect at (100, 50) with a
// window_rect at (2, 2) gives content at (102, 52), with window_rect's own size.
void CollectWindows(const QJsonObject& node, std::vector<SwaySession::Window>& windows) {
    if (node.contains("pid")) {
        const QRect outer = RectOf(node.value("rect").toObject());
        const QRect inner = RectOf(node.value("window_rect").toObject());
        windows.push_back({node.value("name").toString(), node.value("pid").toInteger(),
                           inner.translated(outer.topLeft()), node.value("focused").toBool()});
    }
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(children).toArray()) CollectWindows(child.toObject(), windows);
}

}  // namespace

// A failed or refused query gives an empty list, the same as a screen without windows.
std::vector<SwaySession::Window> SwaySession::Windows() {
    QProcess swaymsg;
    swaymsg.setProcessEnvironment(env_);
    swaymsg.start("swaymsg", {"-t", "get_tree"});
    std::vector<Window> windows;
    if (!swaymsg.waitForFinished() || swaymsg.exitCode() != 0) return windows;
    CollectWindows(QJsonDocument::fromJson(swaymsg.readAllStandardOutput()).object(), windows);
    return windows;
}

}  // namespace kestrava::testing
