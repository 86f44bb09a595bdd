#pragma once
// The example command records with their checksum bytes written out by hand, under masks other
// than the shipped one, so each side's checksum is held to the same literal bytes rather than to
// the other side or to a recomputation of the formula.

#include <array>
#include <cstdint>

namespace kestrava::test {

struct ChecksumExample {
    const char* name;
    std::array<uint8_t, 8> record;  // code, parameters, reserved byte 7
    uint8_t mask;
    uint8_t checksum;
};

inline constexpr ChecksumExample kChecksumExamples[] = {
    {"SelectProfile 2", {0x01, 0x02, 0, 0, 0, 0, 0, 0}, 0xA5, 0xA6},
    {"LinkStart", {0x02, 0xFF, 0x10, 0x01, 0, 0, 0, 0}, 0xA5, 0xB7},
    {"GetFwVersion", {0x80, 0, 0, 0, 0, 0, 0, 0}, 0xA5, 0x25},
    {"ReadCurProfile", {0x81, 0, 0, 0, 0, 0, 0, 0}, 0xA5, 0x24},
    {"SetKeyMatrix 1", {0x0C, 0x01, 0, 0x0A, 0, 0, 0, 0}, 0xA5, 0xB2},
    {"SetTKeyMacro2KB 1/3", {0x10, 0, 0x09, 0x02, 0, 0, 0, 0}, 0xA5, 0xBE},
    {"SetReportRate 2/1", {0x11, 0, 0x02, 0x01, 0, 0, 0, 0}, 0xA5, 0xB1},
    {"SelectProfile 2, all bits", {0x01, 0x02, 0, 0, 0, 0, 0, 0}, 0xFF, 0xFC},
    {"SelectProfile 2, no mask", {0x01, 0x02, 0, 0, 0, 0, 0, 0}, 0x00, 0x03},
    {"reserved byte counted", {0x01, 0x01, 0, 0, 0, 0, 0, 0xF0}, 0x5A, 0xA8},
    {"sum wraps around", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0xA5, 0x5D},
};

}  // namespace kestrava::test
