#pragma once
// What the macro manager decides, without widgets: the macro bound to the editor, its working
// copy of events, the lines of the event list, the event list's menu commands, names, the
// repeat count and delays. Every change is written to the library item at once; saving the
// library file is the caller's business.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/KeyboardDelay.h"
#include "settings/KeyboardLayout.h"
#include "settings/MacroLibrary.h"
#include "settings/SettingsRecord.h"

namespace kestrava {

// One line of the event list: its text and its item data ((event + 1) * 65536 + picture).
struct EventLine {
    std::string text;
    uint32_t data = 0;
    friend bool operator==(const EventLine&, const EventLine&) = default;
};

// The event list as it is to be shown: its lines, the line to select (-1 when empty) and the
// line to scroll into view, a little beyond the selection so that what follows is visible.
struct EventListModel {
    std::vector<EventLine> lines;
    int caretLine = -1;
    int scrollLine = -1;
};

// Event list menu command ids.
enum MacroMenuCommand : int {
    kRecordBefore = 1001,
    kRecordAfter = 1002,
    kInsertDelay = 1003,
    kEditDelay = 1004,
    kDeleteEvent = 1005,
    kFirstPointerCommand = 1020,  // 1020 + 3 * button + (0 press, 1 release, 2 click)
    kLastPointerCommand = 1034,
};

class MacroEditorCore {
  public:
    static constexpr int kMaxMacros = 99;
    static constexpr uint16_t kPressPicture = 138;
    static constexpr uint16_t kReleasePicture = 139;
    static constexpr uint16_t kDelayPicture = 140;
    static constexpr uint16_t kPointerPicture = 143;
    static constexpr uint8_t kFirstPointerCode = 0xF0;
    static constexpr uint8_t kPressAction = 1;
    static constexpr uint8_t kReleaseAction = 2;

    explicit MacroEditorCore(MacroLibrary& library, const KeyboardLayout& layout = CurrentKeyboardLayout());

    // The library position the dialog opens on: -1 for an empty library, else the macro the
    // last menu entry (kind 3) names, else 0.
    int InitialPosition(const MacroKeyInfo& lastMenuEntry) const;

    // Binds the editor to the macro at position (none for a missing position) and rebuilds the
    // event list. A macro whose repeat count is below 1 gets 1.
    void Load(int position);
    // Position clamped to the library (-1 when empty), then loaded.
    void LoadClamped(int position);
    bool HasCurrentMacro() const { return current_ != nullptr; }
    int SelectedPosition() const { return selected_; }
    int RepeatValue() const { return repeatValue_; }
    bool RepeatOption() const { return repeatOption_; }

    // The working copy of the current macro's events.
    int EventCount() const { return count_; }
    const MacroEvent& Event(int index) const { return events_[index]; }
    MacroEvent& Event(int index) { return events_[index]; }
    int InsertPosition() const { return insertPosition_; }
    void ClearEvents();
    // At the insert position (the end when -1), which then moves past the new event; nothing
    // at 50 events. False when nothing was inserted.
    bool InsertEvent(MacroEvent event);
    // Writes the working copy into the current macro.
    void CommitEvents();
    const EventListModel& EventList() const { return eventList_; }
    void RebuildEventList();

    // A menu command chosen with the event list's line selected (-1 none).
    enum class MenuOutcome { Nothing, Rebuilt, StartRecording, EditDelay };
    MenuOutcome OnMenuCommand(int id, int line);

    // Names. Lines are the macro list's texts as shown (blanks kept).
    bool CanAddMacro(int lineCount) const { return lineCount < kMaxMacros; }
    enum class NameOutcome { Added, Duplicate, Blank };
    // Line w of lines was entered: added to the library trimmed and loaded, unless another
    // line holds the same name (case ignored) or it is blank.
    NameOutcome OnNewName(const std::vector<std::u16string>& lines, int w);
    // Removes the macro at position and loads the one now at the clamped position.
    void DeleteMacro(int position);

    // The repeat field's text, left or confirmed: the current macro's repeat count becomes the
    // value clamped to 1..255. Returns the text the field must show instead, or "" when it may stay.
    std::string OnRepeatText(std::string_view text);
    // The same while the user types: the count is stored clamped, the text is left alone (it may
    // be empty on the way to another number).
    void OnRepeatTyped(std::string_view text);
    void OnRepeatOption(bool on);

    // A delay typed into the delay line being edited (kEditDelay): its event's delay becomes
    // the value clamped to 10..65535 as the keyboard plays it (306 ms as 300), and the event list
    // is rebuilt with the caret on it.
    void OnNewDelay(std::string_view text);
    int DelayEditEvent() const { return delayEditEvent_; }

    // Whether the library differs from what it was at the last RememberLibrary().
    void RememberLibrary();
    bool LibraryChanged() const;

    static uint16_t EventOfLine(uint32_t data) { return static_cast<uint16_t>(data >> 16); }
    static uint16_t PictureOfLine(uint32_t data) { return static_cast<uint16_t>(data & 0xFFFF); }

  private:
    EventLine KeyLine(int event) const;
    // Clamped to 1..255 and stored into the current macro; true when it had to be clamped.
    bool SetRepeatValue(long long value);
    static EventLine DelayLine(int event, uint16_t delay);
    // selectedEvent: 1-based, 0 when no line is selected.
    MenuOutcome InsertPointerEvents(int id, int selectedEvent);

    MacroLibrary& library_;
    const KeyboardLayout& layout_;
    MacroItem* current_ = nullptr;
    int selected_ = -1;
    MacroEvent events_[kMaxMacroEvents] = {};
    int count_ = 0;
    int insertPosition_ = -1;
    int lastInsertedEvent_ = -1;
    int caretLine_ = -1;
    int delayEditEvent_ = -1;
    int repeatValue_ = 1;
    bool repeatOption_ = false;
    EventListModel eventList_;
    std::vector<MacroItem> remembered_;
};

// True when a macro key entry 0..5 of any profile carries exactly this name (case counts).
// The empty name is nobody's: entries of other kinds carry it.
bool IsMacroBound(const SettingsRecord& record, std::u16string_view name);

}  // namespace kestrava
