#pragma once
// The keyboard's firmware side of the report protocol: every report checked, questions answered,
// and the state the commands build. Reports it cannot take are refused and counted, never trusted.

#include "protocol/KestravaProtocol.h"
#include "sim/KeyTables.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestrava::sim {

constexpr size_t kKeyMatrixBytes = kCells * 4;
constexpr size_t kDefinedKeyBytes = kDefinedSlots * 4;
constexpr size_t kMacroStreamBytes = 128;
constexpr size_t kMaxRecordedReports = 20000;
constexpr size_t kMaxRecordedErrors = 200;

struct Lighting {
    int level = -1;  // -1 until a SetLightEffect came
    int effect = -1;
};

struct ProfileState {
    std::array<uint8_t, kKeyMatrixBytes> keyMatrix{};
    std::array<uint8_t, kDefinedKeyBytes> definedKeys{};
    std::array<std::array<uint8_t, kMacroStreamBytes>, kMacroKeys> macroStreams{};
    bool keyMatrixReceived = false;
    bool definedKeysReceived = false;
    std::array<bool, kMacroKeys> macroStreamReceived{};
    Lighting lighting;
};

struct KeyboardState {
    int activeProfile = 0;
    uint8_t firmwareMajor = 1;
    uint8_t firmwareMinor = 7;
    int linkStarts = 0;
    int protocolErrors = 0;
    int reportRate = 0;    // as received: 1 = 500 Hz, 2 = 1000 Hz; 0 until set
    int responseTime = 0;  // milliseconds as received; 0 until set
    std::array<ProfileState, kProfiles> profiles;
    std::map<std::string, int> commandCounts;  // by command name, refused ones not counted
    std::deque<std::string> errors;            // the latest protocol errors, oldest first
    int droppedReports = 0;
    int unansweredQuestions = 0;
    int refusedPeers = 0;
};

struct RecordedReport {
    double timeMs = 0;  // since the keyboard started or was reset
    std::string kind;   // "feature", "get", "output", "input"
    std::vector<uint8_t> bytes;
    std::string outcome;  // "ok", "dropped", "unanswered" or "refused: why"
};

struct Faults {
    bool noAnswer = false;  // questions get no answer: the get-feature fails
    int dropCount = 0;      // drop this many received reports...
    int dropSkip = 0;       // ...after letting this many more through
    int unplugAfter = -1;   // unplug once this many more reports were received (-1: never)
};

class Firmware {
  public:
    using Clock = std::function<double()>;  // milliseconds, any origin
    explicit Firmware(Clock clock = {});

    // Feature collection. Both false when the report is refused (or a question stays unanswered).
    bool SetFeature(std::span<const uint8_t> report);
    bool GetFeature(std::span<uint8_t> report);
    // Output report on the feature collection: a data report of a bulk transfer.
    bool WriteOutput(std::span<const uint8_t> report);
    // A report sent to a collection that has no such report: refused and counted.
    bool RefuseOnCollection(const std::string& kind, std::span<const uint8_t> report, const std::string& why);
    // Records an input report the keyboard sends (the profile-switch report).
    void RecordInput(std::span<const uint8_t> report);
    // The input report a press of the profile key sends; a real profile (0-3) becomes the active one.
    // Other numbers only make the report, to try the host with it.
    std::vector<uint8_t> PressProfileKey(uint8_t profile);

    void SetFaults(const Faults& faults) { faults_ = faults; }
    const Faults& GetFaults() const { return faults_; }
    // True once when the unplug fault fired.
    bool TakeUnplugRequest();
    // The keyboard was unplugged: a transfer in progress and a pending answer are lost.
    void DiscardTransfer();
    void CountRefusedPeer() { ++state_.refusedPeers; }

    // Forgets everything received and recorded; faults stay.
    void Reset();

    const KeyboardState& State() const { return state_; }
    const std::deque<RecordedReport>& Reports() const { return reports_; }

  private:
    enum class Payload { KeyMatrix, DefinedKeys, MacroStream };
    struct Transfer {
        Payload kind = Payload::KeyMatrix;
        uint8_t code = 0;
        int profile = 0;
        int macroKey = 0;
        size_t announced = 0;
        size_t received = 0;
        std::vector<uint8_t> bytes;
    };
    struct Answer {
        std::array<uint8_t, 8> record{};
    };

    RecordedReport& Record(const std::string& kind, std::span<const uint8_t> bytes);
    bool Refuse(RecordedReport& report, const std::string& why);
    bool Dropped(RecordedReport& report);
    void CountReceived();
    bool RunCommand(const std::array<uint8_t, 8>& record, std::string* why);
    bool StartTransfer(const std::array<uint8_t, 8>& record, std::string* why);
    void FinishTransfer();
    void NoteError(const std::string& why);
    void AbortTransfer(const std::string& why);

    Clock clock_;
    double origin_ = 0;
    KeyboardState state_;
    std::deque<RecordedReport> reports_;
    Faults faults_;
    std::optional<Transfer> transfer_;
    std::optional<Answer> answer_;
    bool unplugRequested_ = false;
};

// The report checksum: the byte sum of the 8 command bytes, XOR mask.
uint8_t Checksum(std::span<const uint8_t, 8> record, uint8_t mask = protocol::kChecksumMask);
// Lower-case hex of the bytes, no separators.
std::string HexBytes(std::span<const uint8_t> bytes);

}  // namespace kestrava::sim
