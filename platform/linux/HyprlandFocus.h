#pragma once
// The focused window of Hyprland: its event socket says when the active window changes, its
// request socket names that window's process.

#include <QByteArray>
#include <QTimer>

#include "platform/linux/FocusSource.h"
#include "platform/linux/UnixStream.h"

namespace kestrava {

// The folder holding the instance's two sockets: under the runtime folder since Hyprland 0.40,
// under /tmp before.
QString HyprlandSocketFolder(const QString& runtimeFolder, const QString& instanceSignature);

class HyprlandFocus final : public FocusSource {
    Q_OBJECT
  public:
    explicit HyprlandFocus(const QString& socketFolder, QObject* parent = nullptr);

  private:
    void Connect();
    void ReadEvents();
    void AskActiveWindow();
    void ReadAnswer();
    void Gone();

    QString folder_;
    UnixStream events_;
    UnixStream request_;
    QByteArray eventBuffer_;
    QByteArray answer_;
    bool askAgain_ = false;
    QTimer retry_;
};

}  // namespace kestrava
