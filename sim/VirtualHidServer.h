#pragma once
// The keyboard side of the virtual HID socket: kestrava-sim listens here and the virtual backend
// (VirtualHidBackend) and the control commands connect. Peers of another user are refused.

#include "platform/hid/VirtualHidWire.h"

#include <atomic>
#include <map>
#include <string>
#include <string_view>

namespace kestrava {

struct VirtualKeyboardEvent {
    enum class Kind { InputReport, PlugChanged };
    Kind kind = Kind::InputReport;
    std::vector<uint8_t> report;
};

// What the server asks of the emulated keyboard. Called only from the thread running the server.
class VirtualKeyboard {
  public:
    virtual ~VirtualKeyboard() = default;
    virtual bool Plugged() const = 0;
    // Changes on every plug, so paths of an earlier attachment stop working.
    virtual uint32_t Generation() const = 0;
    // Index in the list = collection index in paths.
    virtual std::vector<HidCollectionInfo> Collections() const = 0;
    virtual bool SetFeature(uint8_t collection, std::span<const uint8_t> report) = 0;
    virtual bool GetFeature(uint8_t collection, std::span<uint8_t> report) = 0;
    virtual bool Write(uint8_t collection, std::span<const uint8_t> report) = 0;
    virtual std::string Control(std::string_view command, bool* accepted) = 0;
    // Input reports to push and plug changes since the last call.
    virtual std::vector<VirtualKeyboardEvent> TakeEvents() = 0;
    virtual void PeerRefused() {}
};

class VirtualHidServer {
  public:
    explicit VirtualHidServer(VirtualKeyboard& keyboard) : keyboard_(keyboard) {}
    ~VirtualHidServer();
    VirtualHidServer(const VirtualHidServer&) = delete;
    VirtualHidServer& operator=(const VirtualHidServer&) = delete;

    // Creates the socket (mode 0600). A stale socket file is replaced; a live one, or any other
    // file at the path, is left alone and Listen fails with *error telling why.
    bool Listen(const std::string& path, std::string* error);
    // Serves until stop becomes true (looked at every 100 ms at least), then drops every client.
    void Run(const std::atomic<bool>& stop);

  private:
    enum class Role { Unbound, Device, Watcher };
    struct Client {
        Role role = Role::Unbound;
        uint8_t collection = 0;
        uint32_t generation = 0;
        std::vector<uint8_t> received;
    };

    void Accept();
    bool ReadFrom(int fd, Client& client);
    bool Dispatch(int fd, Client& client, const wire::Frame& frame);
    bool HandleOpen(int fd, Client& client, wire::Reader& r);
    bool HandleDeviceRequest(int fd, Client& client, const wire::Frame& frame);
    void DeliverEvents();
    void Drop(int fd);

    VirtualKeyboard& keyboard_;
    std::string path_;
    int listenFd_ = -1;
    std::map<int, Client> clients_;
};

}  // namespace kestrava
