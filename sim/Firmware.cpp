/*
 * Plays the device end of the report protocol and builds a KeyboardState from what arrives.
 * SetFeature and WriteOutput log a report first, run it past the injected faults, check it, and
 * only then apply it; a refusal goes into both the log entry and the error list. Bulk data takes
 * two stages: a feature command opens a transfer, and output reports fill it until the announced
 * count is reached and the payload is copied into its profile. Questions also span two calls, the
 * answer waiting until a get-feature fetches it or another well-formed command discards it.
 */
#include "sim/Firmware.h"

#include "protocol/KestravaProtocol.h"

#include <chrono>
#include <cstdio>

namespace kestrava::sim {
namespace {

namespace proto = kestrava::protocol;

double SteadyMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

std::string Hex2(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof(text), "0x%02x", value & 0xFF);
    return text;
}

// Returns null for an unknown code, and callers build a std::string from the result unchecked. A
// command added to RunCommand therefore needs its case here too.
const char* CommandName(uint8_t code) {
    switch (code) {
        case proto::kCmdSelectProfile:
            return "SelectProfile";
        case proto::kCmdLinkStart:
            return "LinkStart";
        case proto::kCmdSetLightEffect:
            return "SetLightEffect";
        case proto::kCmdSetKeyMatrix:
            return "SetKeyMatrix";
        case proto::kCmdSetDefineKeymatrix:
            return "SetDefineKeymatrix";
        case proto::kCmdSetTKeyMacro2KB:
            return "SetTKeyMacro2KB";
        case proto::kCmdSetReportRate:
            return "SetReportRate";
        case proto::kCmdGetFwVersion:
            return "GetFwVersion";
        case proto::kCmdReadCurProfile:
            return "ReadCurProfile";
        default:
            return nullptr;
    }
}

// Parameters a command does not name must be 0; `named` lists record bytes 1-6 that may be set.
bool OthersZero(const std::array<uint8_t, 8>& record, std::initializer_list<int> named, std::string* why) {
    for (int i = 1; i <= 6; ++i) {
        bool isNamed = false;
        for (int n : named) isNamed = isNamed || n == i;
        if (!isNamed && record[i] != 0) {
            *why = std::string(CommandName(record[0])) + ": parameter byte " + std::to_string(i) + " is " +
                   Hex2(record[i]) + ", not 0";
            return false;
        }
    }
    return true;
}

bool InRange(const std::array<uint8_t, 8>& record, int index, int most, const char* what, std::string* why) {
    if (record[index] <= most) return true;
    *why = std::string(CommandName(record[0])) + ": " + what + " " + std::to_string(record[index]) +
           " above " + std::to_string(most);
    return false;
}

}  // namespace

// The sum wraps at 256 before the XOR: bytes adding up to 0x110 with mask 0xff give 0x10 ^ 0xff =
// 0xef.
uint8_t Checksum(std::span<const uint8_t, 8> record, uint8_t mask) {
    uint8_t sum = 0;
    for (uint8_t b : record) sum = uint8_t(sum + b);
    return uint8_t(sum ^ mask);
}

std::string HexBytes(std::span<const uint8_t> bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

Firmware::Firmware(Clock clock) : clock_(clock ? std::move(clock) : Clock(SteadyMs)) {
    origin_ = clock_();
}

// refusedPeers is carried into the fresh state, and an unplug request not yet taken also survives.
// Timestamps start again from zero.
void Firmware::Reset() {
    int refused = state_.refusedPeers;
    state_ = KeyboardState{};
    state_.refusedPeers = refused;
    reports_.clear();
    transfer_.reset();
    answer_.reset();
    origin_ = clock_();
}

// Logs the report as "ok"; callers change the outcome through the returned reference. Adding or
// removing at the ends of a deque leaves references to other elements valid, so it holds until
// this entry itself is pushed out of the log.
RecordedReport& Firmware::Record(const std::string& kind, std::span<const uint8_t> bytes) {
    if (reports_.size() >= kMaxRecordedReports) reports_.pop_front();
    reports_.push_back({clock_() - origin_, kind, {bytes.begin(), bytes.end()}, "ok"});
    return reports_.back();
}

// protocolErrors goes on counting when old texts are discarded, so it can exceed the length of the
// list.
void Firmware::NoteError(const std::string& why) {
    ++state_.protocolErrors;
    if (state_.errors.size() >= kMaxRecordedErrors) state_.errors.pop_front();
    state_.errors.push_back(why);
}

bool Firmware::Refuse(RecordedReport& report, const std::string& why) {
    report.outcome = "refused: " + why;
    NoteError(why);
    return false;
}

// Counts a received report against the drop and unplug faults; true when this one is dropped.
bool Firmware::Dropped(RecordedReport& report) {
    // Counted before the drop decision, so a dropped report still brings the unplug closer. With
    // dropSkip 2 and dropCount 1, two reports pass, the third is lost and the fourth passes.
    CountReceived();
    if (faults_.dropSkip > 0) {
        --faults_.dropSkip;
        return false;
    }
    if (faults_.dropCount <= 0) return false;
    --faults_.dropCount;
    ++state_.droppedReports;
    report.outcome = "dropped";
    return true;
}

// With unplugAfter 3 the third report sets the request; 0 and 1 both fire on the next one. Going
// back to -1 makes the fault fire once.
void Firmware::CountReceived() {
    if (faults_.unplugAfter < 0) return;
    if (faults_.unplugAfter > 0) --faults_.unplugAfter;
    if (faults_.unplugAfter == 0) {
        faults_.unplugAfter = -1;
        unplugRequested_ = true;
    }
}

bool Firmware::TakeUnplugRequest() {
    bool requested = unplugRequested_;
    unplugRequested_ = false;
    return requested;
}

// Ends the transfer silently, where AbortTransfer would count a protocol error.
void Firmware::DiscardTransfer() {
    transfer_.reset();
    answer_.reset();
}

void Firmware::AbortTransfer(const std::string& why) {
    if (!transfer_) return;
    NoteError(std::string(CommandName(transfer_->code)) + " header announced " +
              std::to_string(transfer_->announced) + " data reports, " + std::to_string(transfer_->received) +
              " came before " + why);
    transfer_.reset();
}

bool Firmware::SetFeature(std::span<const uint8_t> report) {
    RecordedReport& recorded = Record("feature", report);
    // The sender of a dropped report still gets true; the loss shows only in the log and in
    // droppedReports.
    if (Dropped(recorded)) return true;
    if (report.size() != proto::kFeatureReportLength)
        return Refuse(recorded, "feature report of " + std::to_string(report.size()) + " bytes, not 9");
    if (report[0] != 0) return Refuse(recorded, "feature report ID " + Hex2(report[0]) + ", not 0");
    std::array<uint8_t, 8> record{};
    // Seven bytes are copied, so record[7] stays 0 and adds nothing to the checksum, which arrives
    // in report[8].
    std::copy(report.begin() + 1, report.begin() + 8, record.begin());
    if (Checksum(record) != report[8])
        return Refuse(recorded, "checksum " + Hex2(report[8]) + ", expected " + Hex2(Checksum(record)));
    // Reached only with a matching checksum, so a corrupt report leaves a pending transfer and
    // answer alone. A well-formed command ends both even if it is then refused, and an interrupted
    // transfer counts as an error of its own.
    AbortTransfer("a command");
    answer_.reset();
    std::string why;
    if (!RunCommand(record, &why)) return Refuse(recorded, why);
    ++state_.commandCounts[CommandName(record[0])];
    return true;
}

// Each case checks its parameters before it changes anything, so a refused command leaves the
// settings as they were.
bool Firmware::RunCommand(const std::array<uint8_t, 8>& r, std::string* why) {
    switch (r[0]) {
        case proto::kCmdSelectProfile:
            if (!InRange(r, 1, 3, "profile", why) || !OthersZero(r, {1}, why)) return false;
            state_.activeProfile = r[1];
            return true;
        case proto::kCmdLinkStart:
            if (r[1] != 0xFF || r[2] != 0x10 || r[3] != 0x01 || !OthersZero(r, {1, 2, 3}, why)) {
                // OthersZero may already have given a more exact reason, which is kept.
                if (why->empty()) *why = "LinkStart: parameters are not ff 10 01";
                return false;
            }
            ++state_.linkStarts;
            return true;
        case proto::kCmdSetLightEffect:
            if (!InRange(r, 1, 3, "profile", why) || !InRange(r, 3, 4, "level", why) ||
                !InRange(r, 5, 2, "effect", why) || !OthersZero(r, {1, 3, 5}, why))
                return false;
            state_.profiles[r[1]].lighting = {r[3], r[5]};
            return true;
        case proto::kCmdSetKeyMatrix:
        case proto::kCmdSetDefineKeymatrix:
        case proto::kCmdSetTKeyMacro2KB:
            return StartTransfer(r, why);
        case proto::kCmdSetReportRate:
            if (!OthersZero(r, {2, 3}, why)) return false;
            state_.reportRate = r[2];
            state_.responseTime = r[3];
            return true;
        case proto::kCmdGetFwVersion:
            if (!OthersZero(r, {}, why)) return false;
            answer_ = Answer{{r[0], state_.firmwareMajor, state_.firmwareMinor, 0, 0, 0, 0, 0}};
            return true;
        case proto::kCmdReadCurProfile:
            if (!OthersZero(r, {}, why)) return false;
            answer_ = Answer{{r[0], uint8_t(state_.activeProfile), 0, 0, 0, 0, 0, 0}};
            return true;
        default:
            *why = "unknown command " + Hex2(r[0]);
            return false;
    }
}

bool Firmware::StartTransfer(const std::array<uint8_t, 8>& r, std::string* why) {
    Transfer t;
    t.code = r[0];
    if (r[0] == proto::kCmdSetTKeyMacro2KB) {
        // Profile and macro key come in one number: with six macro keys, 8 means profile 8 / 6 = 1
        // and key 8 % 6 = 2. The limit keeps both valid as indexes in FinishTransfer.
        if (!InRange(r, 2, int(kProfiles * kMacroKeys - 1), "macro slot", why) || !OthersZero(r, {2, 3}, why))
            return false;
        t.kind = Payload::MacroStream;
        t.profile = r[2] / int(kMacroKeys);
        t.macroKey = r[2] % int(kMacroKeys);
        t.announced = proto::kMacroStreamReports;
    } else {
        if (!InRange(r, 1, 3, "profile", why) || !OthersZero(r, {1, 3}, why)) return false;
        bool matrix = r[0] == proto::kCmdSetKeyMatrix;
        t.kind = matrix ? Payload::KeyMatrix : Payload::DefinedKeys;
        t.profile = r[1];
        t.announced = matrix ? proto::kKeyMatrixReports : proto::kDefinedKeyReports;
    }
    if (r[3] != t.announced) {
        *why = std::string(CommandName(r[0])) + ": header announces " + std::to_string(r[3]) +
               " data reports, not " + std::to_string(t.announced);
        return false;
    }
    transfer_ = std::move(t);
    return true;
}

bool Firmware::GetFeature(std::span<uint8_t> report) {
    // On entry only the ID byte is input and the rest is room for the answer, so at most one byte
    // is logged. A successful answer replaces it with the full report.
    RecordedReport& recorded = Record("get", report.first(std::min<size_t>(report.size(), 1)));
    if (report.size() != proto::kFeatureReportLength)
        return Refuse(recorded, "get-feature of " + std::to_string(report.size()) + " bytes, not 9");
    if (report[0] != 0) return Refuse(recorded, "get-feature report ID " + Hex2(report[0]) + ", not 0");
    if (!answer_) return Refuse(recorded, "get-feature without a question");
    Answer answer = *answer_;
    // Cleared before the noAnswer test, so an unanswered question is used up too and a second
    // get-feature is refused.
    answer_.reset();
    if (faults_.noAnswer) {
        ++state_.unansweredQuestions;
        recorded.outcome = "unanswered";
        return false;
    }
    report[0] = 0;
    // The answers built in RunCommand leave record[7] at 0, so the checksum over eight bytes
    // matches the seven sent.
    std::copy(answer.record.begin(), answer.record.begin() + 7, report.begin() + 1);
    report[8] = Checksum(answer.record);
    recorded.bytes.assign(report.begin(), report.end());
    return true;
}

bool Firmware::WriteOutput(std::span<const uint8_t> report) {
    RecordedReport& recorded = Record("output", report);
    // A dropped data report does not advance `received`, so the transfer stays open, one report
    // short.
    if (Dropped(recorded)) return true;
    // A malformed data report also ends the transfer it was part of; one report, one error.
    if (report.size() != proto::kBulkReportLength) {
        transfer_.reset();
        return Refuse(recorded, "output report of " + std::to_string(report.size()) + " bytes, not 65");
    }
    if (report[0] != 0) {
        transfer_.reset();
        return Refuse(recorded, "output report ID " + Hex2(report[0]) + ", not 0");
    }
    if (!transfer_) return Refuse(recorded, "data report without a header");
    transfer_->bytes.insert(transfer_->bytes.end(), report.begin() + 1, report.end());
    if (++transfer_->received == transfer_->announced) FinishTransfer();
    return true;
}

// Needs a complete transfer_. Key and macro payloads are written only here, so a partial one never
// shows in State(). copy_n checks no lengths: the announced reports must carry at least the bytes
// copied, which for a macro stream of 128 means two reports of 64. Bytes beyond that are ignored.
void Firmware::FinishTransfer() {
    Transfer& t = *transfer_;
    ProfileState& p = state_.profiles[t.profile];
    ++state_.commandCounts[std::string(CommandName(t.code)) + " data"];
    switch (t.kind) {
        case Payload::KeyMatrix:
            std::copy_n(t.bytes.begin(), kKeyMatrixBytes, p.keyMatrix.begin());
            p.keyMatrixReceived = true;
            break;
        case Payload::DefinedKeys:
            std::copy_n(t.bytes.begin(), kDefinedKeyBytes, p.definedKeys.begin());
            p.definedKeysReceived = true;
            break;
        case Payload::MacroStream:
            std::copy_n(t.bytes.begin(), kMacroStreamBytes, p.macroStreams[t.macroKey].begin());
            p.macroStreamReceived[t.macroKey] = true;
            break;
    }
    // Has to come last, because t refers into transfer_.
    transfer_.reset();
}

bool Firmware::RefuseOnCollection(const std::string& kind, std::span<const uint8_t> report,
                                  const std::string& why) {
    // Goes past the drop and unplug counters and leaves a pending transfer open.
    return Refuse(Record(kind, report), why);
}

void Firmware::RecordInput(std::span<const uint8_t> report) {
    Record("input", report);
}

std::vector<uint8_t> Firmware::PressProfileKey(uint8_t profile) {
    // ReadCurProfile answers from the same field, so a host that asks after the press gets the new
    // profile.
    if (profile < kProfiles) state_.activeProfile = profile;
    std::vector<uint8_t> report(proto::kInputReportLength, 0);
    std::copy(std::begin(proto::kProfileSwitchPrefix), std::end(proto::kProfileSwitchPrefix), report.begin());
    report[3] = profile;
    RecordInput(report);
    return report;
}

}  // namespace kestrava::sim
