#pragma once
// The framed messages between the virtual HID backend (and kestrava-sim's control commands) and
// the kestrava-sim process, over a Unix stream socket in the user's private runtime folder.
//
// Frame: u32 little-endian length of what follows, u8 message type, then the payload.
// A connection starts unbound and becomes one of three kinds by its first request:
//   Enumerate -> EnumerateReply (then any further request is allowed)
//   Open      -> OpenReply; on success the connection is a device handle: SetFeature/Write ->
//                Result, GetFeature -> GetFeatureReply; the input collection's connection gets
//                InputReport frames pushed; the keyboard closes every device connection on unplug
//   Watch     -> PlugEvent now with the current state, then one PlugEvent on every change
//   Control   -> ControlReply (text in, text out: the kestrava-sim subcommands)
// All integers are little-endian. Payload layouts are given beside each type.

#include "platform/hid/HidBackend.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrava::wire {

enum class MessageType : uint8_t {
    Enumerate = 1,        // empty
    EnumerateReply = 2,   // u8 plugged, u32 generation, u8 count, count x collection (17 bytes)
    Open = 3,             // u32 generation, u8 collection index, u8 access (0 read, 1 read/write)
    OpenReply = 4,        // u8 HidError, then the collection (17 bytes) on success
    SetFeature = 5,       // the report, report ID first
    GetFeature = 6,       // u16 buffer length, u8 report ID
    GetFeatureReply = 7,  // u8 ok, then the report
    Write = 8,            // the output report, report ID first
    Result = 9,           // u8 ok
    InputReport = 10,     // the input report (pushed by the keyboard)
    Watch = 11,           // empty
    PlugEvent = 12,       // u8 plugged, u32 generation
    Control = 13,         // command text
    ControlReply = 14,    // u8 ok, then text
};

constexpr size_t kFrameHeaderBytes = 5;
// What the keyboard accepts from a client; replies to control commands may be far larger.
constexpr size_t kMaxRequestBytes = 4096;
constexpr size_t kMaxReplyBytes = 64u << 20;
constexpr size_t kCollectionBytes = 17;
constexpr size_t kMaxCollections = 16;
// The virtual keyboard's input report length (report ID included).
constexpr uint16_t kVirtualInputReportLength = 9;
constexpr uint16_t kVirtualVersionNumber = 0x0107;
// Collection indexes of the virtual keyboard.
constexpr uint8_t kInputCollection = 0;
constexpr uint8_t kFeatureCollection = 1;

struct Frame {
    MessageType type = MessageType::Enumerate;
    std::vector<uint8_t> payload;
};

// Appends little-endian integers and byte runs to a payload.
class Writer {
  public:
    Writer& U8(uint8_t v) {
        bytes_.push_back(v);
        return *this;
    }
    Writer& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    Writer& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
    Writer& Bytes(std::span<const uint8_t> v) {
        bytes_.insert(bytes_.end(), v.begin(), v.end());
        return *this;
    }
    Writer& Text(std::string_view v) {
        bytes_.insert(bytes_.end(), v.begin(), v.end());
        return *this;
    }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

  private:
    std::vector<uint8_t> bytes_;
};

// Reads a payload with bounds checks: a short payload sets ok() false and yields zeros.
class Reader {
  public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint8_t U8() {
        if (pos_ >= bytes_.size()) {
            ok_ = false;
            return 0;
        }
        return bytes_[pos_++];
    }
    uint16_t U16() {
        uint16_t lo = U8();
        return uint16_t(lo | (U8() << 8));
    }
    uint32_t U32() {
        uint32_t lo = U16();
        return lo | (uint32_t(U16()) << 16);
    }
    std::span<const uint8_t> Rest() {
        auto rest = bytes_.subspan(std::min(pos_, bytes_.size()));
        pos_ = bytes_.size();
        return rest;
    }
    bool ok() const { return ok_; }
    bool AtEnd() const { return pos_ >= bytes_.size(); }

  private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
    bool ok_ = true;
};

inline std::vector<uint8_t> EncodeFrame(MessageType type, std::span<const uint8_t> payload) {
    Writer w;
    w.U32(uint32_t(payload.size() + 1)).U8(uint8_t(type)).Bytes(payload);
    return w.Take();
}

// Collection description as it travels in EnumerateReply (path is made by the backend).
inline void EncodeCollection(Writer& w, uint8_t index, const HidCollectionInfo& c) {
    w.U8(index)
        .U16(c.vendorId)
        .U16(c.productId)
        .U16(c.versionNumber)
        .U16(c.usagePage)
        .U16(c.usage)
        .U16(c.featureReportLength)
        .U16(c.inputReportLength)
        .U16(c.outputReportLength);
}

inline HidCollectionInfo DecodeCollection(Reader& r, uint8_t* index) {
    HidCollectionInfo c;
    *index = r.U8();
    c.vendorId = r.U16();
    c.productId = r.U16();
    c.versionNumber = r.U16();
    c.usagePage = r.U16();
    c.usage = r.U16();
    c.featureReportLength = r.U16();
    c.inputReportLength = r.U16();
    c.outputReportLength = r.U16();
    return c;
}

}  // namespace kestrava::wire
