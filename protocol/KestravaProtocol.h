#pragma once
// Constants of the Kestrava keyboard's vendor protocol, shared by the monitor's link and the
// virtual keyboard. Only constants live here, so the simulator does not see the link's encoders.

#include <cstddef>
#include <cstdint>

namespace kestrava::protocol {

constexpr uint16_t kVendorId = 0x1D57;
constexpr uint16_t kProductId = 0x5E13;

// Input collection (the keyboard's notifications) and feature collection (every command).
constexpr uint16_t kInputUsagePage = 0xFF00;
constexpr uint16_t kFeatureUsagePage = 0xFF01;
constexpr uint16_t kCollectionUsage = 0x0001;

// Report sizes include the report ID byte (always 0 for host-to-keyboard reports).
constexpr size_t kFeatureReportLength = 9;
constexpr size_t kBulkReportLength = 65;
constexpr size_t kBulkChunkBytes = kBulkReportLength - 1;
constexpr size_t kCommandRecordSize = 8;

// XORed into the byte sum of the 8 command bytes. It must equal the firmware's value; it is the
// one place to change when a firmware revision expects another mask.
constexpr uint8_t kChecksumMask = 0x00;

// Command codes; 0x80 and above are questions answered by a get-feature.
constexpr uint8_t kCmdSelectProfile = 0x01;
constexpr uint8_t kCmdLinkStart = 0x02;
constexpr uint8_t kCmdSetLightEffect = 0x07;
constexpr uint8_t kCmdSetKeyMatrix = 0x0C;
constexpr uint8_t kCmdSetDefineKeymatrix = 0x0D;
constexpr uint8_t kCmdSetTKeyMacro2KB = 0x10;
constexpr uint8_t kCmdSetReportRate = 0x11;
constexpr uint8_t kCmdGetFwVersion = 0x80;
constexpr uint8_t kCmdReadCurProfile = 0x81;
constexpr uint8_t kFirstQuestionCode = 0x80;

// Bulk transfers: payload sizes, data report counts and the pause after each data report.
constexpr size_t kKeyMatrixBytes = 640;
constexpr size_t kKeyMatrixReports = 10;
constexpr int kKeyMatrixPauseMs = 100;
constexpr size_t kDefinedKeyBytes = 128;
constexpr size_t kDefinedKeyReports = 2;
constexpr size_t kMacroStreamSentBytes = 128;
constexpr size_t kMacroStreamReports = 2;
constexpr int kSmallBulkPauseMs = 50;

// Input report that announces a profile switch made on the keyboard: 04 05 03 p.
constexpr uint8_t kProfileSwitchPrefix[3] = {0x04, 0x05, 0x03};
constexpr size_t kProfileSwitchLength = 4;

}  // namespace kestrava::protocol
