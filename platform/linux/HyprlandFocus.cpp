#include "platform/linux/HyprlandFocus.h"

#include "platform/base/DebugOut.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace kestrava {
namespace {

constexpr int kRetryMs = 3000;
constexpr qsizetype kLongestLine = 1 << 16;

}  // namespace

QString HyprlandSocketFolder(const QString& runtimeFolder, const QString& instanceSignature) {
    const QString current = runtimeFolder + "/hypr/" + instanceSignature;
    if (!runtimeFolder.isEmpty() && QFileInfo::exists(current + "/.socket2.sock")) return current;
    return "/tmp/hypr/" + instanceSignature;
}

HyprlandFocus::HyprlandFocus(const QString& socketFolder, QObject* parent) : FocusSource(parent), m_folder(socketFolder) {
    m_retry.setInterval(kRetryMs);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &HyprlandFocus::Connect);
    connect(&m_events, &UnixStream::readyRead, this, &HyprlandFocus::ReadEvents);
    connect(&m_events, &UnixStream::closed, this, &HyprlandFocus::Gone);
    connect(&m_request, &UnixStream::readyRead, this, [this] { m_answer += m_request.ReadAll(); });
    // The request socket answers once and closes: the whole answer is there when it closes.
    connect(&m_request, &UnixStream::closed, this, &HyprlandFocus::ReadAnswer);
    Connect();
}

void HyprlandFocus::Connect() {
    m_eventBuffer.clear();
    if (!m_events.Connect(m_folder + "/.socket2.sock")) {
        Gone();
        return;
    }
    DebugOut("ForegroundProgram: following the focus through Hyprland's sockets in " + m_folder.toStdString() + "\n");
    AskActiveWindow();
}

void HyprlandFocus::ReadEvents() {
    m_eventBuffer += m_events.ReadAll();
    bool activeChanged = false;
    for (qsizetype end; (end = m_eventBuffer.indexOf('\n')) >= 0; m_eventBuffer.remove(0, end + 1))
        activeChanged = activeChanged || m_eventBuffer.startsWith("activewindow>>");
    if (m_eventBuffer.size() > kLongestLine) m_eventBuffer.clear();
    if (activeChanged) AskActiveWindow();
}

void HyprlandFocus::AskActiveWindow() {
    if (m_request.IsOpen()) {
        m_askAgain = true;  // the answer on its way may be older than this event
        return;
    }
    m_answer.clear();
    if (!m_request.Connect(m_folder + "/.socket.sock")) return;
    m_request.Write("j/activewindow");
}

void HyprlandFocus::ReadAnswer() {
    m_answer += m_request.ReadAll();
    // No window in front is answered with an empty object, which has no pid.
    const QJsonObject window = QJsonDocument::fromJson(m_answer).object();
    const qint64 pid = window.value("pid").toInteger();
    if (m_askAgain) {
        m_askAgain = false;
        QMetaObject::invokeMethod(this, &HyprlandFocus::AskActiveWindow, Qt::QueuedConnection);
        return;
    }
    if (m_events.IsOpen()) Report(pid > 0 ? pid : 0);
}

void HyprlandFocus::Gone() {
    m_events.Close();
    if (Answering()) DebugOut("ForegroundProgram: Hyprland's event socket went away\n");
    Lost();
    if (!m_retry.isActive()) m_retry.start();
}

}  // namespace kestrava
