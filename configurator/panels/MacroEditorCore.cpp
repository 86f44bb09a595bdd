/*
 * Edits one macro of a library through a working copy of its events. Load copies the events out of
 * the library item and sets up the repeat count; menu commands and InsertEvent change the copy,
 * CommitEvents writes it back, and RebuildEventList derives the shown lines from it. Each line's
 * data carries a 1-based event number, which OnMenuCommand decodes to find the event a command is
 * about. current_ points into the library, so a Load must follow when a macro is added or removed,
 * as in OnNewName and DeleteMacro.
 */
#include "configurator/panels/MacroEditorCore.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "settings/IniFile.h"
#include "settings/KeyCodes.h"
#include "settings/TextCase.h"

namespace kestrava {
namespace {

constexpr uint8_t kMacroKind = 3;
constexpr int kMaxRepeat = 255;
constexpr int kMaxDelay = 65535;

// The name ends at the first zero or, in a full field, after units; the view is valid only as long
// as the field.
std::u16string_view NameOf(const char16_t* field, std::size_t units) {
    return {field, static_cast<std::size_t>(std::find(field, field + units, u'\0') - field)};
}

std::u16string_view ItemNameOf(const MacroItem& item) {
    return NameOf(item.ItemName, kMacroItemNameUnits);
}

bool BeginsIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && EqualIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Event 0 with picture 138 gives 1 * 65536 + 138 = 65674; counting from 1 leaves 0 free to mean no
// event.
uint32_t LineData(int event, uint16_t picture) {
    return (static_cast<uint32_t>(event + 1) << 16) + picture;
}

bool IsPointerKey(uint32_t vk) {
    return vk >= 0xF0 && vk <= 0xF4;
}

// The decimal value at the start of text after blanks (an optional sign, then digits); 0 when
// it has no digits; saturated far beyond any limit used here.
long long LeadingDecimal(std::string_view text) {
    constexpr long long kSaturation = 1'000'000'000'000LL;
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    // Capping at every digit keeps long digit strings from overflowing: at most 10 times the cap
    // plus 9 is formed. "-12x" gives -12.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min(kSaturation, value * 10 + (text[i] - '0'));
    return negative ? -value : value;
}

}  // namespace

MacroEditorCore::MacroEditorCore(MacroLibrary& library, const KeyboardLayout& layout)
    : library_(library), layout_(layout) {}

int MacroEditorCore::InitialPosition(const MacroKeyInfo& lastMenuEntry) const {
    const int count = static_cast<int>(library_.Count());
    if (count == 0) return -1;
    const std::u16string_view name = TrimBlanks(NameOf(lastMenuEntry.Name, kMacroNameUnits));
    if (lastMenuEntry.Kind != kMacroKind || name.empty()) return 0;
    // After line 0, wrapping round; a whole name wins over a name it only begins.
    for (const bool whole : {true, false}) {
        for (int step = 1; step <= count; ++step) {
            const int line = step % count;
            const std::u16string_view candidate = ItemNameOf(library_.At(static_cast<std::size_t>(line)));
            if (whole ? IniNamesEqual(candidate, name) : BeginsIgnoringCase(candidate, name)) return line;
        }
    }
    return 0;
}

void MacroEditorCore::Load(int position) {
    selected_ = position;
    current_ = library_.HasPosition(position) ? &library_.At(static_cast<std::size_t>(position)) : nullptr;
    if (current_) {
        std::copy(std::begin(current_->ItemEvents), std::end(current_->ItemEvents), events_);
        // Shown, and stored at the next change, as the keyboard will play them.
        for (MacroEvent& event : events_) event.Delay = KeyboardDelay(event.Delay);
        count_ = ValidEventCount(*current_);
        repeatValue_ = current_->ItemRepeatCount;
        // Taken from the stored count before SetRepeatValue below raises a 0 to 1.
        repeatOption_ = current_->ItemRepeatCount != 0;
    } else {
        count_ = 0;
        repeatValue_ = 1;
        repeatOption_ = false;
    }
    insertPosition_ = -1;
    caretLine_ = -1;
    // No event has index count_, so the rebuild puts the caret on the last line.
    lastInsertedEvent_ = count_;
    RebuildEventList();
    // Writes the clamped count into the library item, so loading a macro with count 0 already
    // changes the library.
    SetRepeatValue(repeatValue_);
}

void MacroEditorCore::LoadClamped(int position) {
    const int count = static_cast<int>(library_.Count());
    Load(count == 0 ? -1 : std::clamp(position, 0, count - 1));
}

// Touches the working copy only: the library item and the event list keep the old events until
// CommitEvents and RebuildEventList.
void MacroEditorCore::ClearEvents() {
    std::fill(std::begin(events_), std::end(events_), MacroEvent{});
    count_ = 0;
    insertPosition_ = -1;
}

bool MacroEditorCore::InsertEvent(MacroEvent event) {
    if (count_ >= kMaxMacroEvents) return false;
    const int p = insertPosition_ < 0 ? count_ : std::min(insertPosition_, count_);
    // Moves the tail up from its end, as the ranges overlap. The check for a full array above
    // keeps slot count_ inside it.
    std::copy_backward(events_ + p, events_ + count_, events_ + count_ + 1);
    events_[p] = event;
    ++count_;
    // At position 2 the next event goes to 3, so a series keeps its order; -1 stays -1 and keeps
    // appending.
    if (insertPosition_ >= 0) insertPosition_ = p + 1;
    lastInsertedEvent_ = p;
    return true;
}

void MacroEditorCore::CommitEvents() {
    if (!current_) return;
    std::copy(std::begin(events_), std::end(events_), current_->ItemEvents);
    current_->ItemEventCount = count_;
}

EventLine MacroEditorCore::KeyLine(int event) const {
    const MacroEvent& e = events_[event];
    const uint32_t vk = VirtualKeyFromUsage(e.Code, layout_).code;
    std::string text(KeyDisplayName(vk));
    const bool pressed = e.Action == kPressAction;
    if (IsPointerKey(vk)) return {text + (pressed ? " Down" : " Up"), LineData(event, kPointerPicture)};
    return {text, LineData(event, pressed ? kPressPicture : kReleasePicture)};
}

EventLine MacroEditorCore::DelayLine(int event, uint16_t delay) {
    return {std::to_string(delay) + " ms", LineData(event, kDelayPicture)};
}

void MacroEditorCore::RebuildEventList() {
    EventListModel model;
    for (int i = 0; i < count_; ++i) {
        model.lines.push_back(KeyLine(i));
        if (events_[i].Delay != 0) model.lines.push_back(DelayLine(i, events_[i].Delay));
        if (i == lastInsertedEvent_) caretLine_ = static_cast<int>(model.lines.size()) - 1;
    }
    const int n = static_cast<int>(model.lines.size());
    if (n > 0) {
        const int c = caretLine_ < 0 || caretLine_ >= n ? n - 1 : caretLine_;
        model.caretLine = c;
        // With 10 lines, caret 5 scrolls to 7, while caret 7 scrolls to itself; c + 2 stays below
        // n.
        model.scrollLine = c > 3 && c < n - 3 ? c + 2 : c;
    }
    eventList_ = std::move(model);
}

MacroEditorCore::MenuOutcome MacroEditorCore::OnMenuCommand(int id, int line) {
    if (!current_) return MenuOutcome::Nothing;
    const auto& lines = eventList_.lines;
    const bool selected = line >= 0 && line < static_cast<int>(lines.size());
    const int h = selected ? EventOfLine(lines[line].data) : 0;
    const bool delayLine = selected && PictureOfLine(lines[line].data) == kDelayPicture;
    switch (id) {
        case kRecordBefore:
        case kRecordAfter:
            // h counts from 1, so h - 1 is the selected event's own index and h the one after it.
            insertPosition_ = selected ? (id == kRecordBefore ? h - 1 : h) : -1;
            return MenuOutcome::StartRecording;
        case kInsertDelay:
            // The shortest delay the keyboard keeps, after the event before the selected one, for
            // the user to edit.
            if (!selected || delayLine || h < 2 || events_[h - 2].Delay != 0) return MenuOutcome::Nothing;
            events_[h - 2].Delay = kKeyboardDelayStep;
            lastInsertedEvent_ = h - 2;
            caretLine_ = line - 1;
            break;
        case kEditDelay:
            if (!delayLine || h < 1) return MenuOutcome::Nothing;
            delayEditEvent_ = h - 1;
            return MenuOutcome::EditDelay;
        case kDeleteEvent:
            // InsertEvent and ClearEvents do not rebuild the list, so a line can name an event
            // beyond count_.
            if (!selected || h < 1 || h > count_) return MenuOutcome::Nothing;
            if (delayLine) {
                events_[h - 1].Delay = 0;
            } else {
                std::copy(events_ + h, events_ + count_, events_ + h - 1);
                events_[--count_] = MacroEvent{};
            }
            // After the last event is deleted this index matches none, and the rebuild falls back
            // on caretLine_, limited to the last line.
            lastInsertedEvent_ = h - 1;
            caretLine_ = line;
            break;
        default:
            if (id < kFirstPointerCommand || id > kLastPointerCommand) return MenuOutcome::Nothing;
            return InsertPointerEvents(id, selected ? h : 0);
    }
    RebuildEventList();
    CommitEvents();
    return MenuOutcome::Rebuilt;
}

MacroEditorCore::MenuOutcome MacroEditorCore::InsertPointerEvents(int id, int selectedEvent) {
    // Command 1025 is 5 past the first: 5 / 3 = 1 gives code 0xF1, and 5 % 3 = 2 a click.
    const uint8_t code = static_cast<uint8_t>(kFirstPointerCode + (id - kFirstPointerCommand) / 3);
    const int kind = (id - kFirstPointerCommand) % 3;
    const int needed = kind == 2 ? 2 : 1;
    // A click needs two free slots: at 49 of 50 events it is refused, instead of leaving a press
    // without its release.
    if (count_ + needed > kMaxMacroEvents) return MenuOutcome::Nothing;
    insertPosition_ = selectedEvent - 1;  // before the selected event; -1 (the end) without one
    if (kind != 1) InsertEvent({code, kPressAction, 0});
    if (kind != 0) InsertEvent({code, kReleaseAction, 0});
    RebuildEventList();
    CommitEvents();
    return MenuOutcome::Rebuilt;
}

MacroEditorCore::NameOutcome MacroEditorCore::OnNewName(const std::vector<std::u16string>& lines, int w) {
    if (w < 0 || w >= static_cast<int>(lines.size())) return NameOutcome::Blank;
    const std::u16string_view name = TrimBlanks(lines[w]);
    if (name.empty()) return NameOutcome::Blank;
    for (int j = 0; j < static_cast<int>(lines.size()); ++j) {
        if (j != w && IniNamesEqual(lines[j], name)) return NameOutcome::Duplicate;
    }
    AddNamedMacro(library_, name);
    Load(static_cast<int>(library_.Count()) - 1);
    return NameOutcome::Added;
}

void MacroEditorCore::DeleteMacro(int position) {
    RemoveMacroAt(library_, position);
    // selected_ is still the position from before the removal: if position 2 of three macros was
    // selected and removed, position 1 is loaded.
    LoadClamped(selected_);
}

std::string MacroEditorCore::OnRepeatText(std::string_view text) {
    return SetRepeatValue(LeadingDecimal(text)) ? std::to_string(repeatValue_) : std::string();
}

bool MacroEditorCore::SetRepeatValue(long long value) {
    repeatValue_ = static_cast<int>(std::clamp<long long>(value, 1, kMaxRepeat));
    if (current_) current_->ItemRepeatCount = repeatValue_;
    return repeatValue_ != value;
}

void MacroEditorCore::OnRepeatTyped(std::string_view text) {
    SetRepeatValue(LeadingDecimal(text));
}

void MacroEditorCore::OnRepeatOption(bool on) {
    repeatOption_ = on;
    if (current_) current_->ItemRepeatCount = repeatValue_;
}

void MacroEditorCore::OnNewDelay(std::string_view text) {
    // The event may have been deleted since kEditDelay chose it.
    if (delayEditEvent_ < 0 || delayEditEvent_ >= count_) return;
    // Clamped before the cast, as 70000 would otherwise wrap to 4464 in 16 bits.
    events_[delayEditEvent_].Delay = KeyboardDelay(
        static_cast<uint16_t>(std::clamp<long long>(LeadingDecimal(text), kKeyboardDelayStep, kMaxDelay)));
    lastInsertedEvent_ = delayEditEvent_;
    CommitEvents();
    RebuildEventList();
}

void MacroEditorCore::RememberLibrary() {
    remembered_.clear();
    for (std::size_t i = 0; i < library_.Count(); ++i) remembered_.push_back(library_.At(i));
}

bool MacroEditorCore::LibraryChanged() const {
    if (remembered_.size() != library_.Count()) return true;
    for (std::size_t i = 0; i < remembered_.size(); ++i) {
        // Compares raw bytes by position, so another order, or units behind a name's ending zero,
        // also count as a change.
        if (std::memcmp(&remembered_[i], &library_.At(i), sizeof(MacroItem)) != 0) return true;
    }
    return false;
}

bool IsMacroBound(const SettingsRecord& record, std::u16string_view name) {
    if (name.empty()) return false;
    for (const ProfileBlock& profile : record.Profiles) {
        for (int i = 0; i < kMacroKeyCount; ++i) {
            // Kind is not tested: ApplyMenuChoice empties the name when an entry is given
            // something other than a macro.
            if (NameOf(profile.MacroKeyInfo[i].Name, kMacroNameUnits) == name) return true;
        }
    }
    return false;
}

}  // namespace kestrava
