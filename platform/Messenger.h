#pragma once
// Messages between and inside our programs. A window is found by its exact title and receives
// posted (message, wParam, lParam) triples, as window messages do on Windows. On Linux each
// endpoint is a Unix datagram socket in the private runtime folder; only datagrams sent by
// processes of the same user are delivered.

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

namespace kestrava {

struct PostedMessage;

// Socket path of the endpoint with this title, empty when the title cannot name one (empty,
// too long for a socket address) or the runtime folder is not private.
QString EndpointPath(const QString& title);

// True when a live endpoint holds the title. An endpoint left behind by a dead process is
// removed and not found.
bool FindEndpoint(const QString& title);

// Posts the message to the endpoint with this title without waiting for it to be handled.
// False when there is no such endpoint or it takes nothing in for two seconds; the message is
// then dropped.
bool Post(const QString& title, uint32_t message, uint64_t wParam, int64_t lParam);

// One window's mailbox. Messages arrive through the Qt event loop of the thread that owns it, in
// the order they were posted; they are taken in while that thread is busy, so none is lost.
class Endpoint : public QObject {
    Q_OBJECT
  public:
    explicit Endpoint(QObject* parent = nullptr);
    ~Endpoint() override;

    // Takes the title (giving up any previous one), like setting a window's title. False when a
    // live endpoint of another window already holds it or no socket can be made.
    bool Open(const QString& title);
    void Close();
    bool IsOpen() const;
    QString Title() const;

  signals:
    void messageReceived(quint32 message, quint64 wParam, qint64 lParam);

  private:
    struct Socket;
    static constexpr int kMaxWaiting = 100000;

    void ReadLoop(Socket* socket, quint64 generation);  // reader thread
    void Deliver(quint64 generation, const PostedMessage& message);

    std::unique_ptr<Socket> socket_;
    QString title_;
    quint64 generation_ = 0;
};

}  // namespace kestrava
