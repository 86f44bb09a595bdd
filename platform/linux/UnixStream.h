#pragma once
// A client of a Unix stream socket in the Qt event loop: what the compositors' IPC needs, without
// pulling in Qt Network.

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <memory>

namespace kestrava {

class UnixStream final : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    ~UnixStream() override;

    // Connects at once (a Unix socket accepts or refuses immediately); false when nobody listens
    // or the listener is another user's process. Received bytes come in pieces of at most 1 MiB.
    bool Connect(const QString& path);
    bool IsOpen() const { return fd_ >= 0; }
    // Small messages only; a write that cannot be done at once closes the stream.
    void Write(const QByteArray& bytes);
    QByteArray ReadAll();
    void Close();  // no closed() signal

  signals:
    void readyRead();
    void closed();  // the other side closed or the stream broke

  private:
    void ReadSome();
    void Broken();

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QByteArray received_;
};

}  // namespace kestrava
