#pragma once
// The focused window of Hyprland: its event socket says when the active window changes, its
// request socket names that window's process.

#include <QByteArray>
#include <QTimer>

#include "platform/linux/FocusSource.h"
#include "platform/linux/UnixStream.h"

namespace kestrava {

// The folder holding the instance's two sockets in the user's runtime folder (Hyprland 0.40 and
// later); empty when there is no runtime folder or the signature is not a plain name.
QString HyprlandSocketFolder(const QString& runtimeFolder, const QString& instanceSignature);

class HyprlandFocus final : public FocusSource {
    Q_OBJECT
  public:
    explicit HyprlandFocus(const QString& socketFolder, QObject* parent = nullptr);

  private:
    void Connect();
    void ReadEvents();
    void AskActiveWindow();
    void TakeAnswer();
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
