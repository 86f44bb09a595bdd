/*
 * Follows the focused window's process id over sway's IPC socket. Connect asks for the window tree
 * to learn the present focus and subscribes to changes; answers and events share one stream, which
 * ReadMessages cuts into messages for Handle. Failures end in Gone, which starts the timer that
 * leads back to Connect.
 */
#include "platform/linux/SwayFocus.h"

#include "platform/base/DebugOut.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstring>

namespace kestrava {
namespace {

constexpr char kMagic[] = "i3-ipc";
constexpr int kMagicLength = 6;
// The magic, then two 32-bit words, payload length and type: 6 + 8 = 14 bytes.
constexpr int kHeaderLength = kMagicLength + 8;
constexpr quint32 kSubscribe = 2;
constexpr quint32 kGetTree = 4;
constexpr quint32 kEventBit = 0x80000000u;
constexpr quint32 kWorkspaceEvent = kEventBit | 0;
constexpr quint32 kWindowEvent = kEventBit | 3;
constexpr int kRetryMs = 3000;
constexpr quint32 kLargestMessage = 64u << 20;

}  // namespace

qint64 FocusedPidInTree(const QJsonObject& node) {
    // The focused node ends the search with whatever pid it has; an empty workspace has none and
    // gives 0. A 0 from a child means nothing was found there, and the next one is tried.
    if (node.value("focused").toBool()) return node.value("pid").toInteger();
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue child : node.value(children).toArray())
            if (const qint64 pid = FocusedPidInTree(child.toObject()); pid != 0) return pid;
    return 0;
}

SwayFocus::SwayFocus(const QString& socketPath, QObject* parent) : FocusSource(parent), path_(socketPath) {
    retry_.setInterval(kRetryMs);
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &SwayFocus::Connect);
    connect(&socket_, &UnixStream::readyRead, this, &SwayFocus::ReadMessages);
    connect(&socket_, &UnixStream::closed, this, &SwayFocus::Gone);
    // Comes after the timer and signals are set up, because a failed first attempt already starts
    // the timer.
    Connect();
}

void SwayFocus::Connect() {
    // Half a message from the previous connection would put the new stream out of step.
    pending_.clear();
    if (!socket_.Connect(path_)) {
        Gone();
        return;
    }
    DebugOut("ForegroundProgram: following the focus through the sway IPC at " + path_.toStdString() + "\n");
    Send(kGetTree, {});
    Send(kSubscribe, R"(["window","workspace"])");
}

void SwayFocus::Send(quint32 type, const QByteArray& payload) {
    QByteArray message(kMagic, kMagicLength);
    // The length counts the payload only, in native byte order. The subscription's 22 characters
    // make a message of 14 + 22 = 36 bytes.
    const quint32 header[2] = {static_cast<quint32>(payload.size()), type};
    message.append(reinterpret_cast<const char*>(header), sizeof(header));
    socket_.Write(message + payload);
}

void SwayFocus::ReadMessages() {
    pending_ += socket_.ReadAll();
    while (pending_.size() >= kHeaderLength) {
        quint32 header[2];
        std::memcpy(header, pending_.constData() + kMagicLength, sizeof(header));
        // Tested before waiting for the payload, or a garbage length would keep us waiting for
        // bytes that never come.
        if (!pending_.startsWith(kMagic) || header[0] > kLargestMessage) {
            DebugOut("ForegroundProgram: the sway IPC sent something else than its messages\n");
            socket_.Close();
            Gone();
            return;
        }
        // An incomplete message stays in pending_ until more arrives.
        if (pending_.size() < kHeaderLength + static_cast<qsizetype>(header[0])) return;
        Handle(header[1], pending_.mid(kHeaderLength, header[0]));
        pending_.remove(0, kHeaderLength + header[0]);
    }
}

// The answer to the subscription has type 2, matches no branch and is dropped.
void SwayFocus::Handle(quint32 type, const QByteArray& payload) {
    const QJsonObject message = QJsonDocument::fromJson(payload).object();
    if (type == kGetTree) {
        Report(FocusedPidInTree(message));
    } else if (type == kWindowEvent && message.value("change").toString() == "focus") {
        Report(message.value("container").toObject().value("pid").toInteger());
    } else if (type == kWindowEvent || type == kWorkspaceEvent) {
        Send(kGetTree, {});  // a close or a switch to an empty workspace: ask where the focus went
    }
}

void SwayFocus::Gone() {
    socket_.Close();
    if (Answering()) DebugOut("ForegroundProgram: the sway IPC went away\n");
    Lost();
    if (!retry_.isActive()) retry_.start();
}

}  // namespace kestrava
