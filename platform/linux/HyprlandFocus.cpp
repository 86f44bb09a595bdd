#include "platform/linux/HyprlandFocus.h"

#include "platform/base/DebugOut.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace kestrava {
namespace {

constexpr int kRetryMs = 3000;
constexpr qsizetype kLongestLine = 1 << 16;
// The active window's description is a few hundred bytes; no answer needs more.
constexpr qsizetype kLongestAnswer = 1 << 16;

}  // namespace

QString HyprlandSocketFolder(const QString& runtimeFolder, const QString& instanceSignature) {
    // Only the user's own runtime folder: the old place under /tmp is open to every user, who
    // could then pick the keyboard's profile. The signature is one name, never a path.
    const bool plainName = !instanceSignature.isEmpty() && !instanceSignature.contains('/') &&
                           instanceSignature != "." && instanceSignature != "..";
    if (runtimeFolder.isEmpty() || !plainName) return {};
    return runtimeFolder + "/hypr/" + instanceSignature;
}

HyprlandFocus::HyprlandFocus(const QString& socketFolder, QObject* parent)
    : FocusSource(parent), folder_(socketFolder) {
    retry_.setInterval(kRetryMs);
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &HyprlandFocus::Connect);
    connect(&events_, &UnixStream::readyRead, this, &HyprlandFocus::ReadEvents);
    connect(&events_, &UnixStream::closed, this, &HyprlandFocus::Gone);
    connect(&request_, &UnixStream::readyRead, this, &HyprlandFocus::TakeAnswer);
    // The request socket answers once and closes: the whole answer is there when it closes.
    connect(&request_, &UnixStream::closed, this, &HyprlandFocus::ReadAnswer);
    Connect();
}

void HyprlandFocus::Connect() {
    eventBuffer_.clear();
    // Tried again and again: Hyprland may start, or make its sockets, after the monitor.
    if (folder_.isEmpty() || !events_.Connect(folder_ + "/.socket2.sock")) {
        Gone();
        return;
    }
    DebugOut("ForegroundProgram: following the focus through Hyprland's sockets in " + folder_.toStdString() +
             "\n");
    AskActiveWindow();
}

void HyprlandFocus::ReadEvents() {
    eventBuffer_ += events_.ReadAll();
    bool activeChanged = false;
    for (qsizetype end; (end = eventBuffer_.indexOf('\n')) >= 0; eventBuffer_.remove(0, end + 1))
        activeChanged = activeChanged || eventBuffer_.startsWith("activewindow>>");
    if (eventBuffer_.size() > kLongestLine) eventBuffer_.clear();
    if (activeChanged) AskActiveWindow();
}

void HyprlandFocus::AskActiveWindow() {
    if (request_.IsOpen()) {
        askAgain_ = true;  // the answer on its way may be older than this event
        return;
    }
    answer_.clear();
    if (!request_.Connect(folder_ + "/.socket.sock")) return;
    request_.Write("j/activewindow");
}

void HyprlandFocus::TakeAnswer() {
    answer_ += request_.ReadAll();
    if (answer_.size() <= kLongestAnswer) return;
    DebugOut("ForegroundProgram: Hyprland's answer is too long; dropped\n");
    request_.Close();
    answer_.clear();
    askAgain_ = false;
}

void HyprlandFocus::ReadAnswer() {
    answer_ += request_.ReadAll();
    // No window in front is answered with an empty object, which has no pid.
    const QJsonObject window = QJsonDocument::fromJson(answer_).object();
    const qint64 pid = window.value("pid").toInteger();
    if (askAgain_) {
        askAgain_ = false;
        QMetaObject::invokeMethod(this, &HyprlandFocus::AskActiveWindow, Qt::QueuedConnection);
        return;
    }
    if (events_.IsOpen()) Report(pid > 0 ? pid : 0);
}

void HyprlandFocus::Gone() {
    events_.Close();
    if (Answering()) DebugOut("ForegroundProgram: Hyprland's event socket went away\n");
    Lost();
    if (!retry_.isActive()) retry_.start();
}

}  // namespace kestrava
