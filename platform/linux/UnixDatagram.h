#pragma once
// Unix datagram sockets that carry posted messages, with the sender's uid checked on receipt.

#include "platform/base/MessageWire.h"

#include <optional>
#include <string>

namespace kestrava::unixdgram {

// Serialises taking over and removing endpoints among the processes sharing the folder of socketPath.
class FolderLock {
  public:
    explicit FolderLock(const std::string& socketPath);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
    int fd_ = -1;
};

enum class Probe { Live, Stale, Absent };

// Whether a socket is bound at path and a process still holds it. Stale sockets are removed.
Probe ProbeEndpoint(const std::string& path);

// A non-blocking datagram socket bound at path that receives the sender's credentials. A stale
// socket at path is replaced; -1 when a live endpoint holds path or the socket cannot be made.
int OpenReceiver(const std::string& path);

enum class Receive { Message, Dropped, Empty };

// Reads one datagram from a receiver socket. Dropped: from another user, without credentials, or
// not a well-formed message.
Receive ReceiveOne(int fd, PostedMessage* message);

enum class Send { Sent, NoEndpoint, Failed };

Send SendTo(const std::string& path, const PostedMessage& message);

}  // namespace kestrava::unixdgram
