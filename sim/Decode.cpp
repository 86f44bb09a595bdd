/*
 * Turns the raw bytes of a ProfileState back into readable bindings and macro events. Cells and
 * macro keys share one path: take the four bytes of a cell, follow them to a defined-key slot if
 * they point to one, then put the resulting action into words. Macro streams go another way,
 * through a backtracking event parser, with a plain four-byte action as the fallback when no event
 * reading fits.
 */
#include "sim/Decode.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <tuple>

namespace kestrava::sim {
namespace {

Action CellAction(const ProfileState& profile, size_t cell) {
    Action a;
    std::copy_n(profile.keyMatrix.begin() + cell * 4, 4, a.begin());
    return a;
}

Action SlotAction(const ProfileState& profile, size_t slot) {
    Action a;
    std::copy_n(profile.definedKeys.begin() + slot * 4, 4, a.begin());
    return a;
}

// A slot number at or past kDefinedSlots is no reference, so callers can index definedKeys with
// byte 2 without a further check.
bool IsSlotReference(const Action& a) {
    return a[0] == 0x12 && a[1] == 0x03 && a[3] == 0 && a[2] < kDefinedSlots;
}

std::string Format(const char* format, unsigned a, unsigned b = 0, unsigned c = 0) {
    char text[96];
    std::snprintf(text, sizeof(text), format, a, b, c);
    return text;
}

bool IsMacroCell(size_t cell) {
    return std::find(kMacroKeyCells.begin(), kMacroKeyCells.end(), cell) != kMacroKeyCells.end();
}

// Reads the event area of a stream by backtracking over the few ways a byte may be read;
// failures are remembered so the search stays linear in the area's length.
class EventParser {
  public:
    explicit EventParser(std::span<const uint8_t> area) : area_(area) {}

    // The first event must carry a marker, as no earlier event exists to toggle from. The members
    // are not cleared, so each stream needs its own parser.
    bool Parse(std::vector<MacroEvent>& events, bool& truncated) {
        bool ok = Step(0, true, false);
        events = events_;
        truncated = truncated_;
        return ok;
    }

  private:
    bool RestIsZero(size_t pos) const {
        return std::all_of(area_.begin() + std::min(pos, area_.size()), area_.end(),
                           [](uint8_t b) { return b == 0; });
    }

    // pos: next byte; markerDue: the previous event had no delay; lastPress: the previous event's kind.
    bool Step(size_t pos, bool markerDue, bool lastPress) {
        // Trailing zeros are padding and end the stream successfully, so this test has to come
        // before the marker check.
        if (pos >= area_.size() || RestIsZero(pos)) return true;
        auto key = std::make_tuple(pos, markerDue, lastPress);
        if (failed_.count(key)) return false;
        int marked = -1;  // -1: no marker, 1: press, 0: release
        size_t at = pos;
        if (markerDue) {
            if (area_[at] != 0x01 && area_[at] != 0x81) return Fail(key);
            marked = area_[at] == 0x01 ? 1 : 0;
            ++at;
        }
        if (at >= area_.size()) return Truncated(marked != 0, 0, 0);
        uint8_t code = area_[at++];
        if (code == 0) return Fail(key);
        if (at >= area_.size()) return Truncated(marked == -1 ? !lastPress : marked == 1, code, 0);
        // A long delay: 00 03 hi lo rest.
        if (at + 4 < area_.size() + 0 && area_[at] == 0x00 && area_[at + 1] == 0x03) {
            // 00 03 00 0f 80 gives 15 * 100 + 0 = 1500 ms and a press. Below 1270 ms, the most a
            // one-byte delay holds (127 * 10), the long form is not accepted.
            int delay = ((area_[at + 2] << 8) | area_[at + 3]) * 100 + (area_[at + 4] & 0x7F);
            bool press = (area_[at + 4] & 0x80) != 0;
            if (delay >= 1270 && (marked == -1 || marked == int(press)) &&
                Try(at + 5, false, {press, code, delay}))
                return true;
        }
        // No delay: the next event carries a marker.
        bool toggled = marked == -1 ? !lastPress : marked == 1;
        // Tried before the short delay because 01 and 81 fit both: 81 is a release marker for the
        // next event, or a press with a 10 ms delay. The delay reading is used only if the marker
        // reading fails further on.
        if (Try(at, true, {toggled, code, 0})) return true;
        // A short delay: (d / 10) | flag.
        uint8_t b = area_[at];
        bool press = (b & 0x80) != 0;
        // The bytes 01 04 85 04 05 read as a press of code 04 with 50 ms, then, without a marker,
        // its release with 50 ms. A marker, if present, must agree with the flag.
        if ((b & 0x7F) != 0 && (marked == -1 || marked == int(press)) &&
            Try(at + 1, false, {press, code, (b & 0x7F) * 10}))
            return true;
        return Fail(key);
    }

    bool Try(size_t next, bool markerDue, MacroEvent event) {
        events_.push_back(event);
        if (Step(next, markerDue, event.press)) return true;
        events_.pop_back();
        return false;
    }

    // Counts as success, so the search stops here. Code 0 means the area ended right after a
    // marker, and no event is added for it.
    bool Truncated(bool press, uint8_t code, int delay) {
        if (code != 0) events_.push_back({press, code, delay});
        truncated_ = true;
        return true;
    }

    bool Fail(const std::tuple<size_t, bool, bool>& key) {
        failed_.insert(key);
        return false;
    }

    std::span<const uint8_t> area_;
    std::vector<MacroEvent> events_;
    std::set<std::tuple<size_t, bool, bool>> failed_;
    bool truncated_ = false;
};

}  // namespace

// All zeros must be tested first, or it would read as a key with usage 0. Consumer codes are
// stored low byte first: 03 00 e9 00 gives 0x00e9.
std::string DescribeAction(const Action& a) {
    if (a == Action{}) return "nothing";
    if (a[0] == 0x00 && a[1] == 0x00 && a[3] == 0x00)
        return "key " + UsageName(a[2]) + Format(" (usage 0x%02x)", a[2]);
    if (a[0] == 0x03 && a[1] == 0x00) return Format("consumer 0x%04x", unsigned(a[3] << 8 | a[2]));
    if (IsSlotReference(a)) return Format("slot %u", a[2]);
    if (a[0] == 0x0F && a[1] == 0x00 && a[3] == 0x00)
        return Format("macro stream %u (profile %u, macro key %u)", a[2], a[2] / 6u, a[2] % 6u);
    if (a[0] == 0x0F && a[1] == 0x80 && a[3] == 0x00) return Format("macro key %u", a[2]);
    if (a[0] == 0x13 && a[1] == 0x03) return "key " + UsageName(a[3]) + " paired with " + UsageName(a[2]);
    return Format("built-in %02x %02x %02x", a[0], a[1], a[2]) + Format(" %02x", a[3]);
}

std::vector<KeyRemap> DecodeRemaps(const ProfileState& profile) {
    std::vector<KeyRemap> remaps;
    for (size_t cell = 0; cell < kCells; ++cell) {
        if (kCellVirtualKeys[cell] == 0 || IsMacroCell(cell)) continue;
        Action cellAction = CellAction(profile, cell);
        if (cellAction == kDefaultCellActions[cell]) continue;
        KeyRemap r;
        r.cell = int(cell);
        r.virtualKey = kCellVirtualKeys[cell];
        r.key = VirtualKeyName(r.virtualKey);
        r.cellAction = cellAction;
        r.action = cellAction;
        if (IsSlotReference(cellAction)) {
            r.slot = cellAction[2];
            // Only one step is followed: a slot that itself holds a slot reference is described as
            // "slot n".
            r.action = SlotAction(profile, size_t(r.slot));
        }
        r.sends = DescribeAction(r.action);
        remaps.push_back(r);
    }
    return remaps;
}

std::vector<MacroKeyBinding> DecodeMacroKeys(const ProfileState& profile) {
    std::vector<MacroKeyBinding> keys;
    for (size_t i = 0; i < kMacroKeys; ++i) {
        MacroKeyBinding k;
        k.macroKey = int(i);
        k.cell = kMacroKeyCells[i];
        k.action = CellAction(profile, size_t(k.cell));
        if (IsSlotReference(k.action)) {
            k.slot = k.action[2];
            k.action = SlotAction(profile, size_t(k.slot));
        }
        k.sends = DescribeAction(k.action);
        keys.push_back(k);
    }
    return keys;
}

DecodedMacro DecodeMacroStream(std::span<const uint8_t> stream) {
    DecodedMacro m;
    if (stream.size() < 4) return m;
    bool restZero = std::all_of(stream.begin() + 2, stream.end(), [](uint8_t b) { return b == 0; });
    if (stream[0] != 0) {
        m.kind = DecodedMacro::Kind::Action;
        std::copy_n(stream.begin(), 4, m.action.begin());
        return m;
    }
    m.repeat = stream[1];
    if (restZero) return m;
    EventParser parser(stream.subspan(2));
    if (parser.Parse(m.events, m.truncated)) {
        m.kind = DecodedMacro::Kind::Events;
        return m;
    }
    m.events.clear();
    m.truncated = false;
    // A plain key action also starts with 0. In 00 00 04 00 the parser fails because 04 is no
    // marker, and with only zeros behind it the stream is taken as key usage 0x04.
    bool tailZero = std::all_of(stream.begin() + 4, stream.end(), [](uint8_t b) { return b == 0; });
    m.kind = tailZero ? DecodedMacro::Kind::Action : DecodedMacro::Kind::Unreadable;
    std::copy_n(stream.begin(), 4, m.action.begin());
    return m;
}

}  // namespace kestrava::sim
