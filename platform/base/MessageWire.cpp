/*
 * Packs a message into a fixed datagram and back, byte by byte with shifts, so neither the
 * machine's byte order nor struct padding affects the layout. Encoder and decoder share the
 * offsets 0, 4, 8 and 16 and must change together.
 */
#include "platform/base/MessageWire.h"

namespace kestrava {
namespace {

constexpr uint32_t kMagic = 0x4D54534B;  // "KSTM"

void Put(uint8_t* out, uint64_t value, int bytes) {
    // Lowest byte first: 0x1234 in 4 bytes becomes 34 12 00 00.
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t Get(const uint8_t* in, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(in[i]) << (8 * i);
    return value;
}

}  // namespace

void EncodeMessage(const PostedMessage& message, std::span<uint8_t, kMessageWireSize> out) {
    Put(out.data(), kMagic, 4);
    Put(out.data() + 4, message.message, 4);
    Put(out.data() + 8, message.wParam, 8);
    Put(out.data() + 16, static_cast<uint64_t>(message.lParam), 8);
}

std::optional<PostedMessage> DecodeMessage(std::span<const uint8_t> datagram) {
    // Comes before any Get, which reads without checking bounds.
    if (datagram.size() != kMessageWireSize) return std::nullopt;
    if (Get(datagram.data(), 4) != kMagic) return std::nullopt;
    PostedMessage message;
    message.message = static_cast<uint32_t>(Get(datagram.data() + 4, 4));
    message.wParam = Get(datagram.data() + 8, 8);
    message.lParam = static_cast<int64_t>(Get(datagram.data() + 16, 8));
    return message;
}

}  // namespace kestrava
