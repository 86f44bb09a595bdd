/*
 * Picks the virtual or the hidapi backend by device kind, and tells whether a virtual keyboard's
 * socket has a listener.
 */
#include "platform/hid/HidBackendFactory.h"

#include "platform/hid/linux/FrameSocket.h"
#include "platform/hid/linux/HidapiBackend.h"
#include "platform/hid/linux/VirtualHidBackend.h"

namespace kestrava {

std::unique_ptr<HidBackend> CreateHidBackend(HidDeviceKind kind, const std::string& socketPath) {
    if (kind == HidDeviceKind::Virtual) return std::make_unique<VirtualHidBackend>(socketPath);
    return std::make_unique<HidapiBackend>();
}

bool VirtualKeyboardServed(const std::string& socketPath) {
    // An empty argument means the default path, which may be empty itself and then counts as not
    // served.
    const std::string path = socketPath.empty() ? wire::DefaultSocketPath() : socketPath;
    return !path.empty() && wire::SocketIsServed(path);
}

}  // namespace kestrava
