/*
 * Puts the emulated firmware behind the interface the socket server calls. SetFeature, GetFeature
 * and Write check plugged_, hand the report to firmware_ (or to its refusal call when the
 * collection is the input one) and end in Logged. Input reports and plug changes wait in events_
 * until TakeEvents collects them. Control runs text commands against the same plug state, firmware
 * and queue, and "fault" goes on to ControlFault. Nothing is locked, so every call has to come
 * from one thread.
 */
#include "sim/SimKeyboard.h"

#include "protocol/KestravaProtocol.h"
#include "sim/StateReport.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace kestrava::sim {

// The virtual input collection carries the firmware's input reports whole.
static_assert(wire::kVirtualInputReportLength == protocol::kInputReportLength);
namespace {

namespace proto = kestrava::protocol;

std::vector<std::string> Words(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

bool HasWord(const std::vector<std::string>& words, const char* word) {
    for (const auto& w : words)
        if (w == word) return true;
    return false;
}

// Appends to bytes as it goes, so after a failure the pairs before the bad one are already in
// there. Empty text succeeds and adds nothing.
bool ParseHex(const std::string& text, std::vector<uint8_t>* bytes) {
    if (text.size() % 2 != 0) return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        char* end = nullptr;
        std::string pair = text.substr(i, 2);
        long v = std::strtol(pair.c_str(), &end, 16);
        // strtol accepts a leading sign or blank: "+5" would parse to its end as 5, so the first
        // character is checked separately. A bad second character, as in "5g", leaves end short of
        // the terminator.
        if (*end != 0 || !std::isxdigit(static_cast<unsigned char>(pair[0]))) return false;
        bytes->push_back(uint8_t(v));
    }
    return true;
}

}  // namespace

// Nine digits at most keep the number below 1000000000, which fits a 32-bit long, so strtol cannot
// overflow. Signs and blanks fail the digit test. *value is written only on success.
bool ParseCount(const std::string& text, long most, long* value) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > most) return false;
    *value = v;
    return true;
}

SimKeyboard::SimKeyboard(Firmware::Clock clock) : firmware_(std::move(clock)) {}

std::vector<HidCollectionInfo> SimKeyboard::Collections() const {
    HidCollectionInfo input;
    input.vendorId = proto::kVendorId;
    input.productId = proto::kProductId;
    input.versionNumber = wire::kVirtualVersionNumber;
    input.usagePage = proto::kInputUsagePage;
    input.usage = proto::kCollectionUsage;
    input.inputReportLength = wire::kVirtualInputReportLength;
    // Starts as a copy so that both collections show the same ids and version; only usage page and
    // report lengths differ.
    HidCollectionInfo feature = input;
    feature.usagePage = proto::kFeatureUsagePage;
    feature.inputReportLength = 0;
    feature.featureReportLength = uint16_t(proto::kFeatureReportLength);
    feature.outputReportLength = uint16_t(proto::kBulkReportLength);
    return {input, feature};  // indexes wire::kInputCollection, wire::kFeatureCollection
}

// Prints the last report in the firmware's record, so it has to run right after the call whose
// report it should show. The result passes through unchanged, which lets callers return it
// directly.
bool SimKeyboard::Logged(bool result) {
    if (log_ && !firmware_.Reports().empty()) {
        const RecordedReport& r = firmware_.Reports().back();
        char time[32];
        std::snprintf(time, sizeof(time), "%10.3f ms ", r.timeMs);
        *log_ << time << r.kind << " " << HexBytes(r.bytes) << " " << r.outcome << std::endl;
    }
    return result;
}

bool SimKeyboard::SetFeature(uint8_t collection, std::span<const uint8_t> report) {
    if (!plugged_) return false;
    bool ok = collection == wire::kFeatureCollection
                  ? firmware_.SetFeature(report)
                  : firmware_.RefuseOnCollection("feature", report, "feature report on the input collection");
    // Comes after ok is computed: the report that sets off the unplug still gets its own result,
    // and the plug event waits in events_.
    UnplugIfAsked();
    return Logged(ok);
}

bool SimKeyboard::GetFeature(uint8_t collection, std::span<uint8_t> report) {
    if (!plugged_) return false;
    // Only the first byte of the buffer is recorded, as the rest is room for the answer. The min
    // keeps first() within bounds when the buffer is empty.
    if (collection != wire::kFeatureCollection)
        return Logged(firmware_.RefuseOnCollection("get", report.first(std::min<size_t>(1, report.size())),
                                                   "get-feature on the input collection"));
    return Logged(firmware_.GetFeature(report));
}

bool SimKeyboard::Write(uint8_t collection, std::span<const uint8_t> report) {
    if (!plugged_) return false;
    bool ok = collection == wire::kFeatureCollection
                  ? firmware_.WriteOutput(report)
                  : firmware_.RefuseOnCollection("output", report, "output report on the input collection");
    UnplugIfAsked();
    return Logged(ok);
}

void SimKeyboard::UnplugIfAsked() {
    if (firmware_.TakeUnplugRequest()) Unplug();
}

// Does nothing when already unplugged, so one unplug queues one event. The event carries no state;
// the server asks Plugged() and Generation() when it delivers it.
void SimKeyboard::Unplug() {
    if (!plugged_) return;
    plugged_ = false;
    firmware_.DiscardTransfer();
    events_.push_back({VirtualKeyboardEvent::Kind::PlugChanged, {}});
}

void SimKeyboard::Plug() {
    if (plugged_) return;
    plugged_ = true;
    // A new number tells this attachment from the last: after the first unplug and plug it goes
    // from 1 to 2, and a client that opened under 1 no longer matches.
    ++generation_;
    events_.push_back({VirtualKeyboardEvent::Kind::PlugChanged, {}});
}

bool SimKeyboard::SendInput(std::vector<uint8_t> report) {
    if (!plugged_) return false;
    // Record and log first; the report is moved into the queue below and is empty for this
    // function afterwards.
    firmware_.RecordInput(report);
    Logged(true);
    events_.push_back({VirtualKeyboardEvent::Kind::InputReport, std::move(report)});
    return true;
}

std::vector<VirtualKeyboardEvent> SimKeyboard::TakeEvents() {
    std::vector<VirtualKeyboardEvent> taken;
    // The swap leaves events_ empty, so each event is handed over once.
    taken.swap(events_);
    return taken;
}

// Every early return counts as a refusal because *accepted starts out false. A known verb with the
// wrong number of words falls through to "unknown command".
std::string SimKeyboard::Control(std::string_view command, bool* accepted) {
    auto words = Words(command);
    *accepted = false;
    if (words.empty()) return "empty command\n";
    const std::string& verb = words[0];
    StateView view{firmware_, plugged_, generation_};
    if (verb == "state") {
        *accepted = true;
        return HasWord(words, "--json") ? StateJson(view, !HasWord(words, "--no-reports")) : StateText(view);
    }
    if (verb == "press-profile" && words.size() == 2) {
        long profile = 0;
        if (!ParseCount(words[1], 255, &profile)) return "press-profile: N must be 0 to 255\n";
        if (!plugged_) return "the keyboard is unplugged\n";
        std::vector<uint8_t> report = firmware_.PressProfileKey(uint8_t(profile));
        Logged(true);
        events_.push_back({VirtualKeyboardEvent::Kind::InputReport, std::move(report)});
        *accepted = true;
        return "sent profile-switch report for profile " + std::to_string(profile) + "\n";
    }
    if (verb == "send-input" && words.size() <= 2) {
        std::vector<uint8_t> report;
        // Without HEX the report stays empty and is still sent. 64 bytes are 128 hex digits.
        if (words.size() == 2 && (!ParseHex(words[1], &report) || report.size() > 64))
            return "send-input: HEX must be 0 to 64 bytes of hexadecimal\n";
        *accepted = SendInput(std::move(report));
        return *accepted ? "sent input report\n" : "the keyboard is unplugged\n";
    }
    if (verb == "unplug" && words.size() == 1) {
        Unplug();
        *accepted = true;
        return "unplugged\n";
    }
    if (verb == "plug" && words.size() == 1) {
        Plug();
        *accepted = true;
        return "plugged (attachment " + std::to_string(generation_) + ")\n";
    }
    if (verb == "reset" && words.size() == 1) {
        // Only the firmware is reset here; plug state and attachment number stay.
        firmware_.Reset();
        *accepted = true;
        return "state forgotten\n";
    }
    if (verb == "fault") return ControlFault(words, accepted);
    return "unknown command: " + std::string(command) + "\n";
}

// On failure neither i nor faults has changed. Options act in the order given, so "--drop 3
// --clear" ends with the defaults.
bool ApplyFaultOption(const std::vector<std::string>& words, size_t& i, Faults& faults, std::string* error) {
    const std::string& w = words[i];
    long n = 0;
    bool takesCount = w == "--drop" || w == "--drop-skip" || w == "--unplug-after";
    // The bounds test comes first, so words[i + 1] is not read when the option is the last word.
    // The limit of 1000000 keeps the casts to int below exact.
    if (takesCount && (i + 1 >= words.size() || !ParseCount(words[i + 1], 1000000, &n))) {
        *error = w + " needs a count";
        return false;
    }
    // "--unplug-after 0" is stored as -1, while the other two counts keep a zero.
    if (w == "--no-answer")
        faults.noAnswer = true;
    else if (w == "--answer")
        faults.noAnswer = false;
    else if (w == "--clear")
        faults = Faults{};
    else if (w == "--drop")
        faults.dropCount = int(n);
    else if (w == "--drop-skip")
        faults.dropSkip = int(n);
    else if (w == "--unplug-after")
        faults.unplugAfter = n > 0 ? int(n) : -1;
    else {
        *error = "unknown fault option " + w;
        return false;
    }
    // Steps onto the count; the caller's loop then steps past it. For "fault --drop 5", i goes
    // from 1 to 2 here and to 3 in the loop.
    if (takesCount) ++i;
    return true;
}

// Options change a copy that is stored only after all of them parse, so one bad option leaves the
// faults as they were. Settings not mentioned keep their values.
std::string SimKeyboard::ControlFault(const std::vector<std::string>& words, bool* accepted) {
    Faults faults = firmware_.GetFaults();
    std::string error;
    for (size_t i = 1; i < words.size(); ++i)
        if (!ApplyFaultOption(words, i, faults, &error)) return "fault: " + error + "\n";
    firmware_.SetFaults(faults);
    *accepted = true;
    return "faults set\n";
}

}  // namespace kestrava::sim
