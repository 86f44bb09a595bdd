/*
 * Turns commands into checksummed feature reports and sends them, along with the bulk payloads,
 * through the link's feature device. A plain command ends with its set-feature, a question goes on
 * to read an answer into the same record, and a bulk write follows its header with paced data
 * reports. Failed sends, including those tried with no device open, add to link.failedTransfers,
 * so a caller of the void bulk functions learns of a failure only by watching that counter. A
 * failed get-feature is not counted.
 */
#include "monitor/link/Protocol.h"

#include <algorithm>

#include "monitor/link/DebugFormat.h"
#include "platform/base/DebugOut.h"

namespace kestrava {
namespace {

using namespace protocol;

// Indexes are positions in the record, with the code at 0; positions not named stay zero and still
// enter the checksum.
CommandRecord Record(uint8_t code, std::initializer_list<std::pair<int, uint8_t>> params) {
    CommandRecord record;
    record.bytes[0] = code;
    for (auto [index, value] : params) record.bytes[static_cast<size_t>(index)] = value;
    return record;
}

bool SetFeature(HidLink& link, std::span<const uint8_t> report) {
    // The recorded feature length is always 9: discovery accepts no other.
    const bool sent = link.featureDevice && link.featureDevice->SetFeature(report.first(
                                                std::min<size_t>(report.size(), link.featureReportLength)));
    if (!sent) ++link.failedTransfers;
    return sent;
}

struct BulkLines {
    const char* headerOk;
    const char* headerFailed;
    const char* dataOk;
    const char* dataFailed;
};

constexpr BulkLines kKeymatrixLines{
    "keymatrix HidD_SetFeature 成功\r\n", "keymatrix HidD_SetFeature 失败\r\n",
    "keymatrix WriteFile 写文件成功\r\n", "keymatrix WriteFile 写文件失败\r\n"};
constexpr BulkLines kMacroLines{
    "SetTKeyMacro2KB HidD_SetFeature 成功\r\n", "SetTKeyMacro2KB HidD_SetFeature 失败\r\n",
    "SetTKeyMacro2KB WriteFile 写文件成功\r\n", "SetTKeyMacro2KB WriteFile 写文件失败\r\n"};

// Header, then every data report with its pause; nothing is retried or aborted.
void BulkWrite(HidLink& link, const CommandRecord& header, std::span<const uint8_t> payload, int pauseMs,
               const BulkLines& lines) {
    DebugOut(SetFeature(link, BuildFeatureReport(header)) ? lines.headerOk : lines.headerFailed);
    for (size_t offset = 0; offset < payload.size(); offset += kBulkChunkBytes) {
        // A fresh zeroed report for each chunk keeps byte 0 as report ID 0 and pads a short last
        // chunk with zeros instead of bytes from the chunk before.
        std::array<uint8_t, kBulkReportLength> report{};
        auto chunk = payload.subspan(offset, std::min(kBulkChunkBytes, payload.size() - offset));
        std::copy(chunk.begin(), chunk.end(), report.begin() + 1);
        bool written = link.featureDevice && link.featureDevice->Write(report);
        if (!written) ++link.failedTransfers;
        DebugOut(written ? lines.dataOk : lines.dataFailed);
        // The pause also follows the last report, so whatever the caller sends next is spaced from
        // this write too.
        link.clock.SleepMs(pauseMs);
    }
}

}  // namespace

uint8_t CommandChecksum(const CommandRecord& record, uint8_t mask) {
    uint8_t sum = 0;
    // The sum wraps at 256: bytes adding up to 0x1F0 leave 0xF0, which is then XORed with the
    // mask.
    for (uint8_t b : record.bytes) sum = static_cast<uint8_t>(sum + b);
    return static_cast<uint8_t>(sum ^ mask);
}

FeatureReport BuildFeatureReport(const CommandRecord& record, uint8_t mask) {
    FeatureReport report{};
    // Record byte n lands in report byte n + 1, because byte 0 is the report ID.
    std::copy_n(record.bytes.begin(), 7, report.begin() + 1);
    report[8] = CommandChecksum(record, mask);
    return report;
}

CommandRecord SelectProfileCommand(uint8_t profile) {
    return Record(kCmdSelectProfile, {{1, profile}});
}

CommandRecord LinkStartCommand() {
    return Record(kCmdLinkStart, {{1, 0xFF}, {2, 0x10}, {3, 0x01}});
}

CommandRecord SetLightEffectCommand(uint8_t profile, uint8_t level, uint8_t effect) {
    return Record(kCmdSetLightEffect, {{1, profile}, {3, level}, {5, effect}});
}

CommandRecord SetKeyMatrixHeader(uint8_t profile) {
    return Record(kCmdSetKeyMatrix, {{1, profile}, {3, static_cast<uint8_t>(kKeyMatrixReports)}});
}

CommandRecord SetDefineKeymatrixHeader(uint8_t profile) {
    return Record(kCmdSetDefineKeymatrix, {{1, profile}, {3, static_cast<uint8_t>(kDefinedKeyReports)}});
}

CommandRecord SetTKeyMacro2KBHeader(uint8_t profile, uint8_t macroKey) {
    // Six slots per profile: profile 2, macro key 3 gives slot 15. macroKey must stay in 0 to 5,
    // since key 6 of profile 0 would land on slot 6, which is key 0 of profile 1. The slot travels
    // in byte 2, and byte 1, the profile in the other bulk headers, stays zero.
    auto slot = static_cast<uint8_t>(profile * 6 + macroKey);
    return Record(kCmdSetTKeyMacro2KB, {{2, slot}, {3, static_cast<uint8_t>(kMacroStreamReports)}});
}

CommandRecord SetReportRateCommand(uint8_t pollingRate, uint8_t responseTime) {
    return Record(kCmdSetReportRate, {{2, pollingRate}, {3, responseTime}});
}

CommandRecord QuestionCommand(uint8_t code) {
    return Record(code, {});
}

namespace {

// SendCommand, also telling whether a question was answered.
bool SendCommand(HidLink& link, CommandRecord& record, bool* answered) {
    bool sent = SetFeature(link, BuildFeatureReport(record));
    // Plain commands return here, leaving both the record and answered untouched.
    if (record.bytes[0] < kFirstQuestionCode) return sent;
    FeatureReport answer{};
    bool got = false;
    if (link.featureDevice) {
        std::span<uint8_t> buffer(answer.data(), std::min<size_t>(answer.size(), link.featureReportLength));
        got = link.featureDevice->GetFeature(buffer);
        // Clears anything a failed read left in the buffer, so callers see zeros and not a partial
        // answer.
        if (!got) answer.fill(0);
    }
    if (answered) *answered = got;
    // Skips the report ID and overwrites the whole record, including the question code, so a
    // record must be built anew before it is sent again. Answer byte 2 becomes record byte 1.
    std::copy_n(answer.begin() + 1, record.bytes.size(), record.bytes.begin());
    DebugLine("Buffer[1]:%02x,Buffer[2]:%02x.", answer[1], answer[2]);
    return sent;
}

}  // namespace

bool SendCommand(HidLink& link, CommandRecord& record) {
    return SendCommand(link, record, nullptr);
}

std::string GetFwVersion(HidLink& link) {
    CommandRecord record = QuestionCommand(kCmdGetFwVersion);
    SendCommand(link, record);
    // Both parts print as two hex digits: bytes 0x01 and 0x10 give "01.10".
    DebugLine("GetFwVersion:%02x.%02x\n", record.bytes[1], record.bytes[2]);
    return FormatLine("%02x.%02x", record.bytes[1], record.bytes[2]);
}

int ReadCurProfile(HidLink& link) {
    return AskCurProfile(link).value_or(0);
}

std::optional<int> AskCurProfile(HidLink& link) {
    CommandRecord record = QuestionCommand(kCmdReadCurProfile);
    bool answered = false;
    SendCommand(link, record, &answered);
    DebugLine("ReadCurProfile:%02x\n", record.bytes[1]);
    // The zeros of a missing answer would otherwise read as profile 0, which is a real profile.
    if (!answered) return std::nullopt;
    return record.bytes[1];
}

void SetKeyMatrix(HidLink& link, std::span<const uint8_t, kKeyMatrixBytes> matrix, int profile) {
    DebugLine("SetKeyMatrix KeyMatrixBuffer:44:0x%02x 45:0x%02x 46:0x%02x 47:0x%02x \n", matrix[44],
              matrix[45], matrix[46], matrix[47]);
    BulkWrite(link, SetKeyMatrixHeader(static_cast<uint8_t>(profile)), matrix, kKeyMatrixPauseMs,
              kKeymatrixLines);
}

void SetDefineKeymatrix(HidLink& link, int profile, std::span<const uint8_t, kDefinedKeyBytes> table) {
    DebugLine("SetDefineKeymatrix Profile:%d DefKMBuffer:0x%02x 0x%02x 0x%02x 0x%02x \n", profile, table[0],
              table[1], table[2], table[3]);
    // Shares its result lines with SetKeyMatrix, so in the debug output only the line above tells
    // the two writes apart.
    BulkWrite(link, SetDefineKeymatrixHeader(static_cast<uint8_t>(profile)), table, kSmallBulkPauseMs,
              kKeymatrixLines);
}

// The span's fixed size makes the caller cut the longer built stream down to the part that is
// sent.
void SetTKeyMacro2KB(HidLink& link, int profile, int macroKey,
                     std::span<const uint8_t, kMacroStreamSentBytes> stream) {
    BulkWrite(link, SetTKeyMacro2KBHeader(static_cast<uint8_t>(profile), static_cast<uint8_t>(macroKey)),
              stream, kSmallBulkPauseMs, kMacroLines);
}

}  // namespace kestrava
