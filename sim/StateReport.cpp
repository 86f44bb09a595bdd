/*
 * Renders a StateView either as text for people or as one JSON object. StateText and StateJson
 * write the keyboard-wide values and then go through the profiles with ProfileText or ProfileJson,
 * which call the decoders of sim/Decode.h for remaps, macro keys and macro streams. The text skips
 * macro streams and remaps that have not arrived, while the JSON keeps its fields and marks them
 * with "received" flags. The JSON is put together by hand, so each writer has to get its own
 * commas, quotes and escapes right. The view is only read.
 */
#include "sim/StateReport.h"

#include "sim/Decode.h"

#include <cstdio>
#include <sstream>

namespace kestrava::sim {
namespace {

// Makes a JSON string with its quotes. Bytes from 0x80 up pass through as they are, so UTF-8 text
// stays intact. The loop variable is unsigned because a signed char would make those bytes
// negative and send them into the control character branch.
std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof(esc), "\\u%04x", c);
            out += esc;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// A stream would print a bool as 1 or 0, and JSON needs the words.
std::string Bool(bool b) {
    return b ? "true" : "false";
}

// The minor number is padded to two digits: 1 and 5 give "1.05".
std::string Version(const KeyboardState& s) {
    char text[16];
    std::snprintf(text, sizeof(text), "%u.%02u", s.firmwareMajor, s.firmwareMinor);
    return text;
}

// Takes the rate code from the state, not a frequency; a code outside 0 to 2 reads "unknown".
std::string RateName(int rate) {
    return rate == 1 ? "500 Hz" : rate == 2 ? "1000 Hz" : rate == 0 ? "not set" : "unknown";
}

const char* KindName(DecodedMacro::Kind kind) {
    switch (kind) {
        case DecodedMacro::Kind::Empty:
            return "empty";
        case DecodedMacro::Kind::Events:
            return "events";
        case DecodedMacro::Kind::Action:
            return "action";
        case DecodedMacro::Kind::Unreadable:
            return "unreadable";
    }
    // Reached only by a value outside the enumeration. With no default label, a compiler can still
    // warn when a new kind is missing above.
    return "unreadable";
}

std::string EventText(const MacroEvent& e) {
    std::string text = (e.press ? "press " : "release ") + UsageName(e.code);
    if (e.delayMs) text += ", " + std::to_string(e.delayMs) + " ms";
    return text;
}

// All kinds but Events return inside the switch. Two events with repeat 2 read "repeat 2: press A,
// 10 ms; release A"; a delay of zero is left out by EventText.
std::string MacroText(const DecodedMacro& m) {
    switch (m.kind) {
        case DecodedMacro::Kind::Empty:
            return "nothing";
        case DecodedMacro::Kind::Action:
            return DescribeAction(m.action);
        case DecodedMacro::Kind::Unreadable:
            return "unreadable";
        case DecodedMacro::Kind::Events:
            break;
    }
    std::string text = "repeat " + std::to_string(m.repeat) + ":";
    for (size_t i = 0; i < m.events.size(); ++i) text += (i ? "; " : " ") + EventText(m.events[i]);
    return m.truncated ? text + " (cut at 128 bytes)" : text;
}

// A negative lighting level stands for "not set". Remaps need only the key matrix, so a profile
// whose defined keys are still missing prints both the "not received" line and its remaps.
void ProfileText(std::ostringstream& out, int index, const ProfileState& p) {
    out << "Profile " << index << ": lighting ";
    if (p.lighting.level < 0)
        out << "not set\n";
    else
        out << "level " << p.lighting.level << " effect " << p.lighting.effect << "\n";
    if (!p.keyMatrixReceived || !p.definedKeysReceived) {
        out << "  key matrix " << (p.keyMatrixReceived ? "received" : "not received") << ", defined keys "
            << (p.definedKeysReceived ? "received" : "not received") << "\n";
    }
    if (p.keyMatrixReceived) {
        for (const KeyRemap& r : DecodeRemaps(p)) {
            out << "  " << r.key << " (cell " << r.cell << ")";
            // A negative slot means the remap uses none, and the line goes straight from the cell
            // to what it sends.
            if (r.slot >= 0) out << " -> slot " << r.slot;
            out << " -> " << r.sends << "\n";
        }
        for (const MacroKeyBinding& k : DecodeMacroKeys(p))
            out << "  macro key " << k.macroKey << " (cell " << k.cell << ") -> slot " << k.slot << " -> "
                << k.sends << "\n";
    }
    for (size_t i = 0; i < kMacroKeys; ++i) {
        if (!p.macroStreamReceived[i]) continue;
        // Streams are numbered across all profiles, six to each: macro key 3 of profile 2 is
        // stream 2 * 6 + 3 = 15. The 6 has to stay equal to kMacroKeys, here and in MacrosJson.
        out << "  macro stream " << index * 6 + int(i) << ": "
            << MacroText(DecodeMacroStream(p.macroStreams[i])) << "\n";
    }
}

// Writes two members, "remaps" and "macro_keys", with no braces around them and no comma after;
// ProfileJson supplies those. Before the key matrix arrives both are empty arrays, so a reader
// finds the members either way.
void RemapsJson(std::ostringstream& out, const ProfileState& p) {
    out << "\"remaps\":[";
    bool first = true;
    for (const KeyRemap& r : p.keyMatrixReceived ? DecodeRemaps(p) : std::vector<KeyRemap>{}) {
        out << (first ? "" : ",") << "{\"cell\":" << r.cell << ",\"key\":" << Quote(r.key)
            << ",\"virtual_key\":" << int(r.virtualKey)
            << ",\"cell_action\":" << Quote(HexBytes(r.cellAction)) << ",\"slot\":" << r.slot
            << ",\"action\":" << Quote(HexBytes(r.action)) << ",\"sends\":" << Quote(r.sends) << "}";
        first = false;
    }
    out << "],\"macro_keys\":[";
    // The flag serves both lists and must be set again, or the second list would open with a
    // comma.
    first = true;
    for (const MacroKeyBinding& k :
         p.keyMatrixReceived ? DecodeMacroKeys(p) : std::vector<MacroKeyBinding>{}) {
        out << (first ? "" : ",") << "{\"macro_key\":" << k.macroKey << ",\"cell\":" << k.cell
            << ",\"slot\":" << k.slot << ",\"action\":" << Quote(HexBytes(k.action))
            << ",\"sends\":" << Quote(k.sends) << "}";
        first = false;
    }
    out << "]";
}

// Unlike ProfileText, this decodes streams that were never received too, so a reader must look at
// "received" before trusting "kind" or "text". "action" is an empty string for event macros, whose
// content is in "events".
void MacrosJson(std::ostringstream& out, int index, const ProfileState& p) {
    out << "\"macros\":[";
    for (size_t i = 0; i < kMacroKeys; ++i) {
        DecodedMacro m = DecodeMacroStream(p.macroStreams[i]);
        out << (i ? "," : "") << "{\"macro_key\":" << i << ",\"stream\":" << index * 6 + int(i)
            << ",\"received\":" << Bool(p.macroStreamReceived[i]) << ",\"kind\":\"" << KindName(m.kind)
            << "\",\"repeat\":" << m.repeat << ",\"truncated\":" << Bool(m.truncated)
            << ",\"action\":" << Quote(m.kind == DecodedMacro::Kind::Events ? "" : HexBytes(m.action))
            << ",\"text\":" << Quote(MacroText(m)) << ",\"events\":[";
        for (size_t e = 0; e < m.events.size(); ++e) {
            const MacroEvent& ev = m.events[e];
            // The int cast keeps a byte-sized code from being streamed as a character.
            out << (e ? "," : "") << "{\"action\":\"" << (ev.press ? "press" : "release")
                << "\",\"code\":" << int(ev.code) << ",\"key\":" << Quote(UsageName(ev.code))
                << ",\"delay_ms\":" << ev.delayMs << "}";
        }
        out << "]}";
    }
    out << "]";
}

// Gives the raw bytes in hex next to the decoded members. The hex goes between quotes without
// Quote, so HexBytes must not produce anything that needs escaping.
void ProfileJson(std::ostringstream& out, int index, const ProfileState& p) {
    out << "{\"index\":" << index << ",\"key_matrix\":\"" << HexBytes(p.keyMatrix)
        << "\",\"key_matrix_received\":" << Bool(p.keyMatrixReceived) << ",\"defined_keys\":\""
        << HexBytes(p.definedKeys) << "\",\"defined_keys_received\":" << Bool(p.definedKeysReceived)
        << ",\"macro_streams\":[";
    for (size_t i = 0; i < kMacroKeys; ++i)
        out << (i ? "," : "") << "\"" << HexBytes(p.macroStreams[i]) << "\"";
    out << "],\"macro_streams_received\":[";
    for (size_t i = 0; i < kMacroKeys; ++i) out << (i ? "," : "") << Bool(p.macroStreamReceived[i]);
    out << "],\"lighting\":{\"level\":" << p.lighting.level << ",\"effect\":" << p.lighting.effect << "},";
    RemapsJson(out, p);
    // RemapsJson ends without a comma and MacrosJson starts without one, so it is added here.
    out << ",";
    MacrosJson(out, index, p);
    out << "}";
}

}  // namespace

// Gives only the number of recorded reports; their contents appear in the JSON alone.
std::string StateText(const StateView& view) {
    const KeyboardState& s = view.firmware.State();
    std::ostringstream out;
    out << "Kestrava virtual keyboard: " << (view.plugged ? "plugged" : "unplugged") << " (attachment "
        << view.attachment << ")\n"
        << "Firmware " << Version(s) << ", active profile " << s.activeProfile << ", LinkStart received "
        << s.linkStarts << " times\n"
        << "Report rate " << s.reportRate << " (" << RateName(s.reportRate) << "), response time "
        << s.responseTime << " ms\n"
        << "Protocol errors " << s.protocolErrors << ", dropped reports " << s.droppedReports
        << ", unanswered questions " << s.unansweredQuestions << ", refused peers " << s.refusedPeers << "\n";
    for (int p = 0; p < int(kProfiles); ++p) ProfileText(out, p, s.profiles[p]);
    for (const std::string& e : s.errors) out << "Error: " << e << "\n";
    out << view.firmware.Reports().size() << " reports recorded (state --json lists them)\n";
    return out.str();
}

// "report_count" is written either way; withReports adds the array itself, which grows with every
// recorded report. The object ends with a newline.
std::string StateJson(const StateView& view, bool withReports) {
    const KeyboardState& s = view.firmware.State();
    const Faults& f = view.firmware.GetFaults();
    std::ostringstream out;
    out << "{\"plugged\":" << Bool(view.plugged) << ",\"attachment\":" << view.attachment
        << ",\"active_profile\":" << s.activeProfile << ",\"firmware_version\":\"" << Version(s)
        << "\",\"link_starts\":" << s.linkStarts << ",\"protocol_errors\":" << s.protocolErrors
        << ",\"report_rate\":" << s.reportRate << ",\"response_time\":" << s.responseTime
        << ",\"dropped_reports\":" << s.droppedReports
        << ",\"unanswered_questions\":" << s.unansweredQuestions << ",\"refused_peers\":" << s.refusedPeers
        << ",\"faults\":{\"no_answer\":" << Bool(f.noAnswer) << ",\"drop\":" << f.dropCount
        << ",\"drop_skip\":" << f.dropSkip << ",\"unplug_after\":" << f.unplugAfter << "},\"commands\":{";
    // Shared by the lists below; each one sets it to true again before its loop.
    bool first = true;
    for (const auto& [name, count] : s.commandCounts) {
        out << (first ? "" : ",") << Quote(name) << ":" << count;
        first = false;
    }
    out << "},\"errors\":[";
    first = true;
    for (const std::string& e : s.errors) {
        out << (first ? "" : ",") << Quote(e);
        first = false;
    }
    out << "],\"profiles\":[";
    for (int p = 0; p < int(kProfiles); ++p) {
        if (p) out << ",";
        ProfileJson(out, p, s.profiles[p]);
    }
    out << "],\"report_count\":" << view.firmware.Reports().size();
    if (withReports) {
        out << ",\"reports\":[";
        first = true;
        char time[32];
        for (const RecordedReport& r : view.firmware.Reports()) {
            // Formatted by snprintf because a stream keeps six significant digits by default:
            // 1234567.891 would come out as 1.23457e+06 and lose its milliseconds.
            std::snprintf(time, sizeof(time), "%.3f", r.timeMs);
            // The kind is written without escaping, so it has to remain a plain word such as
            // "feature" or "get".
            out << (first ? "" : ",") << "{\"t_ms\":" << time << ",\"kind\":\"" << r.kind << "\",\"bytes\":\""
                << HexBytes(r.bytes) << "\",\"outcome\":" << Quote(r.outcome) << "}";
            first = false;
        }
        out << "]";
    }
    out << "}\n";
    return out.str();
}

}  // namespace kestrava::sim
