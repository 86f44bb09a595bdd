#pragma once
// Unix stream sockets carrying the virtual keyboard's frames (see VirtualHidWire.h).

#include "platform/hid/VirtualHidWire.h"

#include <string>

namespace kestrava::wire {

// RuntimeFolder() + "/sim.socket"; empty when the runtime folder is not private.
std::string DefaultSocketPath();

// A connected, close-on-exec stream socket, or -1 (no keyboard process listening, bad path, or
// one run by another user).
int ConnectSocket(const std::string& path);

// Whether any process, of any user, listens on the socket at path.
bool SocketIsServed(const std::string& path);

// Sends one whole frame; false when the peer is gone.
bool SendFrame(int fd, MessageType type, std::span<const uint8_t> payload);

enum class ReceiveStatus { Ok, TimedOut, Cancelled, Closed, Failed };

// Waits up to timeoutMs (-1: no limit) for one frame of at most maxBytes. A byte on cancelFd
// (when not -1) ends the wait before the frame has begun. A longer frame is Failed: the stream
// cannot be trusted after it, so the caller closes the socket.
ReceiveStatus ReceiveFrame(int fd, Frame& frame, int timeoutMs, size_t maxBytes, int cancelFd = -1);

// Whether the process at the other end runs as this process's user.
bool PeerIsSameUser(int fd);

// Sends a control command to the keyboard process and waits for its reply.
// False when no keyboard process answers; *accepted tells whether it carried the command out.
bool SendControl(const std::string& socketPath, const std::string& command, std::string* reply,
                 bool* accepted);

}  // namespace kestrava::wire
