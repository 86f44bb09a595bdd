#pragma once
// The datagram that carries one posted message between processes. Standard library only, so the
// decoder can be fuzzed without Qt.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kestrava {

struct PostedMessage {
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    bool operator==(const PostedMessage&) const = default;
};

// Fixed size: magic, message, wParam, lParam, little-endian.
constexpr size_t kMessageWireSize = 24;

void EncodeMessage(const PostedMessage& message, std::span<uint8_t, kMessageWireSize> out);
// Nothing for a datagram of any other size or without the magic.
std::optional<PostedMessage> DecodeMessage(std::span<const uint8_t> datagram);

}  // namespace kestrava
