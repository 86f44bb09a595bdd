// The datagram decoder of posted messages: any bytes from any local process reach it.
#include "platform/base/MessageWire.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto message = kestrava::DecodeMessage({data, size});
    if (!message) return 0;
    // Whatever is accepted is exactly one encoded message.
    uint8_t again[kestrava::kMessageWireSize];
    kestrava::EncodeMessage(*message, again);
    if (size != sizeof(again) || std::memcmp(again, data, size) != 0) std::abort();
    return 0;
}
