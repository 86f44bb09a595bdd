#pragma once
// The keyboard's report protocol: 8-byte commands sent as 9-byte feature reports, questions
// answered by a get-feature, and bulk writes of 65-byte data reports with their pauses.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "monitor/link/HidLink.h"
#include "protocol/KestravaProtocol.h"

namespace kestrava {

struct CommandRecord {
    std::array<uint8_t, protocol::kCommandRecordSize> bytes{};  // [0] code, [1..6] parameters, [7] reserved
};

using FeatureReport = std::array<uint8_t, protocol::kFeatureReportLength>;

// The byte sum of the 8 record bytes, XOR mask.
uint8_t CommandChecksum(const CommandRecord& record, uint8_t mask = protocol::kChecksumMask);
// Report ID 0, record bytes 0-6, then the checksum (byte 7 is counted but not sent).
FeatureReport BuildFeatureReport(const CommandRecord& record, uint8_t mask = protocol::kChecksumMask);

CommandRecord SelectProfileCommand(uint8_t profile);
CommandRecord LinkStartCommand();
CommandRecord SetLightEffectCommand(uint8_t profile, uint8_t level, uint8_t effect);
CommandRecord SetKeyMatrixHeader(uint8_t profile);
CommandRecord SetDefineKeymatrixHeader(uint8_t profile);
CommandRecord SetTKeyMacro2KBHeader(uint8_t profile, uint8_t macroKey);
CommandRecord SetReportRateCommand(uint8_t pollingRate, uint8_t responseTime);
CommandRecord QuestionCommand(uint8_t code);

// Sends the record; for questions (code >= 0x80) the answer's bytes 1-8 replace the record
// (all zero when the keyboard does not answer). Returns whether the set-feature succeeded.
bool SendCommand(HidLink& link, CommandRecord& record);
// "major.minor" in hex, "00.00" without an answer.
std::string GetFwVersion(HidLink& link);
// The keyboard's active profile; 0 without an answer.
int ReadCurProfile(HidLink& link);
// The same question, telling a missing answer apart: nothing when the get-feature failed.
std::optional<int> AskCurProfile(HidLink& link);

void SetKeyMatrix(HidLink& link, std::span<const uint8_t, protocol::kKeyMatrixBytes> matrix, int profile);
void SetDefineKeymatrix(HidLink& link, int profile,
                        std::span<const uint8_t, protocol::kDefinedKeyBytes> table);
// Sends the first 128 bytes of the stream.
void SetTKeyMacro2KB(HidLink& link, int profile, int macroKey,
                     std::span<const uint8_t, protocol::kMacroStreamSentBytes> stream);

}  // namespace kestrava
