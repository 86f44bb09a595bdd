#pragma once
// The focused window of sway (and other compositors speaking its IPC) from its window events.

#include <QByteArray>
#include <QJsonObject>
#include <QTimer>

#include "platform/linux/FocusSource.h"
#include "platform/linux/UnixStream.h"

namespace kestrava {

// The focused node's pid in a get_tree answer, 0 when the focus is on no window.
qint64 FocusedPidInTree(const QJsonObject& node);

class SwayFocus final : public FocusSource {
    Q_OBJECT
  public:
    explicit SwayFocus(const QString& socketPath, QObject* parent = nullptr);

  private:
    void Connect();
    void Send(quint32 type, const QByteArray& payload);
    void ReadMessages();
    void Handle(quint32 type, const QByteArray& payload);
    void Gone();

    QString path_;
    UnixStream socket_;
    QByteArray pending_;
    QTimer retry_;  // a restarted compositor is looked for again now and then, not in a loop
};

}  // namespace kestrava
