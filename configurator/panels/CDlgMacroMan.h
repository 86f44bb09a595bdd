#pragma once
// The macro manager: the library's macros, and the selected macro's events, recorded from the
// keyboard, given delays and pointer buttons, edited and deleted. It changes the library as the
// user works; the caller saves it after OK and reloads it otherwise, so Cancel undoes all.

#include <QStringList>

#include <functional>
#include <memory>

#include "configurator/panels/MacroEditorCore.h"
#include "configurator/panels/MacroRecorder.h"
#include "configurator/skin/SkinnedWindow.h"

class QLineEdit;

namespace kestrava {

class CExMenu;
class CListBoxEx;
class KeyCaptureHook;
class StringTable;

class CDlgMacroMan : public SkinnedWindow {
    Q_OBJECT
  public:
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;
    static constexpr int kFirstText = 900;
    static constexpr int kTextCount = 26;
    static constexpr int kMacroListValue = 4096;
    static constexpr int kEventListValue = 4097;
    // Warning modes: confirm a deletion, macro in use, duplicate name, discard this session's changes.
    static constexpr int kConfirmWarning = 1;
    static constexpr int kInUseWarning = 3;
    static constexpr int kDuplicateWarning = 4;
    static constexpr int kDiscardWarning = 5;

    // Shows the warning dialog of mode over owner (none when null); true when confirmed.
    using Warning = std::function<bool(int mode, QWidget* owner)>;

    // working: the profiles whose macro keys may use a macro; lastMenuEntry: the macro key
    // entry whose menu was opened last (its macro is shown first).
    CDlgMacroMan(MacroLibrary& library, const SettingsRecord& working, const MacroKeyInfo& lastMenuEntry,
                 Warning warning, QWidget* owner = nullptr);
    CDlgMacroMan(const StringTable& table, MacroLibrary& library, const SettingsRecord& working,
                 const MacroKeyInfo& lastMenuEntry, Warning warning, QWidget* owner = nullptr);
    ~CDlgMacroMan() override;

    // The event list's menu (ids: MacroMenuCommand); a command chosen from it runs with the
    // list's selection.
    std::unique_ptr<CExMenu> CreateEventListMenu();
    void RunEventListCommand(int id);

    bool Recording() const { return recorder_.Recording(); }
    bool KeysCaptured() const;
    const MacroEditorCore& Editor() const { return editor_; }
    CListBoxEx* MacroList() const { return macroList_; }
    CListBoxEx* EventList() const { return eventList_; }
    QLineEdit* RepeatField() const { return repeatField_; }
    CBitmapBtn* AddButton() const { return add_; }
    CBitmapBtn* DeleteButton() const { return delete_; }
    CBitmapBtn* RecordButton() const { return record_; }
    CBitmapBtn* DelayOptionButton() const { return delayOption_; }
    CBitmapBtn* RepeatOptionButton() const { return repeatOption_; }
    CBitmapBtn* OkButton() const { return ok_; }
    CBitmapBtn* CancelButton() const { return cancel_; }
    CBitmapBtn* CloseButton() const { return close_; }

  public slots:
    // Escape and the window's close: a field is only left, changes are not dropped unasked.
    void reject() override;

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void PaintTexts(QPainter& painter) override;

  private:
    void Create(const StringTable& table);
    void CreateControls();
    CListBoxEx* CreateList(int number, int listValue);
    void ConnectControls();
    void Initialise(const MacroKeyInfo& lastMenuEntry);

    void ShowEditor();
    void ShowEventList();
    void SelectMacroLine(int line);
    void OnAdd();
    void OnNewName(int line);
    void DeleteSelectedMacro();
    void OnRecordButton();
    void StartRecording();
    void StopRecording();
    void OnHookedKey(uint32_t vk, uint32_t flags, uint64_t time);
    void OnRepeatText();
    void ShowEventListMenu();
    QString Text(int number) const { return texts_.value(number - kFirstText); }

    MacroLibrary& library_;
    const SettingsRecord& working_;
    Warning warning_;
    MacroEditorCore editor_;
    MacroRecorder recorder_;
    QStringList texts_;
    KeyCaptureHook* hook_ = nullptr;
    CListBoxEx* macroList_ = nullptr;
    CListBoxEx* eventList_ = nullptr;
    QLineEdit* repeatField_ = nullptr;
    CBitmapBtn* add_ = nullptr;
    CBitmapBtn* delete_ = nullptr;
    CBitmapBtn* record_ = nullptr;
    CBitmapBtn* delayOption_ = nullptr;
    CBitmapBtn* repeatOption_ = nullptr;
    CBitmapBtn* ok_ = nullptr;
    CBitmapBtn* cancel_ = nullptr;
    CBitmapBtn* close_ = nullptr;
    QMetaObject::Connection editEnd_;
};

}  // namespace kestrava
