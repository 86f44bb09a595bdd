/*
 * Edits the macro library in place: macros are added, named, deleted, and their events recorded or
 * changed. The editor holds the selected macro and the lines that describe its events, the
 * recorder passes hooked keys on to it, and the lists and fields are refilled from the editor
 * after a change. Rows of the macro list match positions in the library, apart from a new line
 * whose name is still being typed. A recording lasts from StartRecording() to StopRecording(),
 * with the hook installed and the controls that could end the dialog or change the macro selection
 * disabled.
 */
#include "configurator/panels/CDlgMacroMan.h"

#include <QCloseEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

#include <memory>
#include <vector>

#include "configurator/panels/KeyCaptureHook.h"
#include "configurator/panels/PanelColours.h"
#include "configurator/skin/CExMenu.h"
#include "configurator/skin/CListBoxEx.h"
#include "configurator/skin/LanguageStrings.h"
#include "configurator/skin/SkinPicture.h"
#include "configurator/skin/WindowMessage.h"
#include "platform/text/StringTable.h"
#include "protocol/ProgramMessages.h"

namespace kestrava {
namespace {

constexpr QRect kRepeatFieldRect(269, 357, 88, 17);
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kPointerButtons = 5;
// Menu ids that open sub-menus; no command has them.
constexpr quint32 kPointerMenuId = 1010;

// Draws an arrow on black, pointing down for a press and up for a release. Tip and base swap
// sides: y 13 and 6 when down, 1 and 8 when up. The shaft is 5 high and starts at 1 or 8, so it
// meets the base in both cases.
QImage ArrowPicture(bool down) {
    QImage image(11, 14, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(down ? kPanelThemeColor : QColor(0xC8, 0xC8, 0xC8));
    QPainterPath path;
    const qreal tip = down ? 13 : 1, base = down ? 6 : 8;
    path.moveTo(5.5, tip);
    path.lineTo(0.5, base);
    path.lineTo(10.5, base);
    path.closeSubpath();
    painter.drawPath(path);
    painter.drawRect(QRectF(3.5, down ? 1 : 8, 4, 5));
    return image;
}

QImage DelayPicture() {
    QImage image(15, 15, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xC8, 0xC8, 0xC8), 1.5));
    // The circle spans 1.5 to 13.5 of the 15 pixels, so the pen, which reaches 0.75 beyond it, is
    // not cut off.
    painter.drawEllipse(QRectF(1.5, 1.5, 12, 12));
    painter.drawLine(QPointF(7.5, 7.5), QPointF(7.5, 3.5));
    painter.drawLine(QPointF(7.5, 7.5), QPointF(10.5, 7.5));
    return image;
}

// Draws a rounded outline 9 wide from x 3.5, with a short line from its top down the middle at x
// 8.
QImage PointerPicture() {
    QImage image(16, 18, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kPanelThemeColor, 1.5));
    painter.drawRoundedRect(QRectF(3.5, 1.5, 9, 15), 4.5, 4.5);
    painter.drawLine(QPointF(8, 1.5), QPointF(8, 7));
    return image;
}

void RegisterEventPictures() {
    // The static initialiser runs once per process, so opening the dialog again does not register
    // the pictures anew.
    static const bool registered = [] {
        CListBoxEx::RegisterItemPicture(MacroEditorCore::kPressPicture, ArrowPicture(true));
        CListBoxEx::RegisterItemPicture(MacroEditorCore::kReleasePicture, ArrowPicture(false));
        CListBoxEx::RegisterItemPicture(MacroEditorCore::kDelayPicture, DelayPicture());
        CListBoxEx::RegisterItemPicture(MacroEditorCore::kPointerPicture, PointerPicture());
        return true;
    }();
    (void)registered;
}

// Time counts from the first call, which returns at least 1, so only differences between two
// values mean anything.
uint64_t MonotonicMilliseconds() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<uint64_t>(timer.elapsed()) + 1;  // never 0, which means "no time"
}

}  // namespace

CDlgMacroMan::CDlgMacroMan(MacroLibrary& library, const SettingsRecord& working,
                           const MacroKeyInfo& lastMenuEntry, Warning warning, QWidget* owner)
    : CDlgMacroMan(ProgramStringTable(), library, working, lastMenuEntry, std::move(warning), owner) {}

CDlgMacroMan::CDlgMacroMan(const StringTable& table, MacroLibrary& library, const SettingsRecord& working,
                           const MacroKeyInfo& lastMenuEntry, Warning warning, QWidget* owner)
    : SkinnedWindow(owner),
      library_(library),
      working_(working),
      warning_(std::move(warning)),
      editor_(library),
      recorder_(editor_, MonotonicMilliseconds) {
    // Initialise() fills the lists and the repeat field, so the controls have to exist first.
    Create(table);
    Initialise(lastMenuEntry);
}

CDlgMacroMan::~CDlgMacroMan() {
    // The lists' children outlive this part of the dialog.
    disconnect(editEnd_);
    // This ends the capture if the dialog is destroyed during a recording. Otherwise
    // StopRecording() has already removed the hook, and the repeated call must do no harm.
    hook_->Remove();
}

void CDlgMacroMan::Create(const StringTable& table) {
    RegisterEventPictures();
    for (int i = 0; i < kTextCount; ++i) texts_ << table.Text(kFirstText + i);
    setWindowTitle(Text(900));
    LoadWindowSkin(QString::fromLatin1(kMacroManagerSkin), [this] { CreateControls(); });
    repeatField_ = new QLineEdit(this);
    repeatField_->setGeometry(kRepeatFieldRect);
    hook_ = new KeyCaptureHook(this);
    // The connects come last because they need the skin's controls and the repeat field.
    ConnectControls();
}

void CDlgMacroMan::CreateControls() {
    // Each entry points at the member that receives the button, so the loop fills add_, delete_
    // and the others. A caption of 0 means that the button gets neither caption nor tooltip, as
    // for 8, 9 and 3.
    const struct {
        CBitmapBtn** button;
        int number;
        int caption;
    } buttons[] = {{&add_, 4, 902},        {&delete_, 5, 903}, {&record_, 7, 906}, {&delayOption_, 8, 0},
                   {&repeatOption_, 9, 0}, {&ok_, 1, 910},     {&cancel_, 2, 911}, {&close_, 3, 0}};
    for (const auto& b : buttons) {
        *b.button = CreateSkinButton(b.number);
        if (b.caption == 0) continue;
        (*b.button)->SetCaption(Text(b.caption));
        (*b.button)->SetTooltipText(Text(b.caption));
    }
    record_->SetAlignment(1);
    record_->SetTextIndent(30);
    // These skin buttons serve as plain labels: no signal is connected, they take no focus, and
    // their text is white in each state so that hovering or pressing does not change it.
    const struct {
        int number;
        int caption;
    } labels[] = {{12, 904}, {15, 901}, {13, 905}, {14, 909}};
    for (const auto& l : labels) {
        CBitmapBtn* label = CreateSkinButton(l.number);
        label->SetCaption(Text(l.caption));
        label->SetNormalTextColor(kWhite);
        label->SetHoverTextColor(kWhite);
        label->SetDisabledTextColor(kWhite);
        label->SetPressedTextColor(kWhite);
        label->setFocusPolicy(Qt::NoFocus);
        if (l.number == 14) {
            label->SetAlignment(1);
            label->SetTextFormat(CBitmapBtn::kWordBreak);
            label->SetFontWeight(400);
        }
    }
    macroList_ = CreateList(6, kMacroListValue);
    eventList_ = CreateList(11, kEventListValue);
}

CListBoxEx* CDlgMacroMan::CreateList(int number, int listValue) {
    // The skin gives the four edges, while setGeometry() wants a size, hence right - left and
    // bottom - top.
    const SkinButtonPos pos = ButtonPos(number);
    auto* list = new CListBoxEx(this);
    list->setGeometry(pos.left, pos.top, pos.right - pos.left, pos.bottom - pos.top);
    // EditCommitted hands this value back, which is how the shared handler tells the two lists
    // apart.
    list->SetListValue(listValue);
    list->SetNormalTextColor(Qt::white);
    list->SetSelectedTextColor(Qt::white);
    list->SetSelectionColor(kPanelThemeColor);
    list->SetBackgroundBrush(Qt::black);
    return list;
}

void CDlgMacroMan::ConnectControls() {
    connect(ok_, &CBitmapBtn::clicked, this, [this] { done(kOk); });
    connect(cancel_, &CBitmapBtn::clicked, this, [this] { done(kCancel); });
    connect(close_, &CBitmapBtn::clicked, this, [this] { done(kCancel); });
    connect(add_, &CBitmapBtn::clicked, this, &CDlgMacroMan::OnAdd);
    connect(delete_, &CBitmapBtn::clicked, this, &CDlgMacroMan::DeleteSelectedMacro);
    connect(record_, &CBitmapBtn::clicked, this, &CDlgMacroMan::OnRecordButton);
    // The delay option is held by its button alone. OnHookedKey() reads it for each key, so a
    // switch during a recording counts from the next key on.
    connect(delayOption_, &CBitmapBtn::clicked, this,
            [this] { delayOption_->SetChecked(!delayOption_->Checked()); });
    connect(repeatOption_, &CBitmapBtn::clicked, this, [this] {
        repeatOption_->SetChecked(!repeatOption_->Checked());
        editor_.OnRepeatOption(repeatOption_->Checked() != 0);
    });
    // The editor follows each change of the text, including those made by setText() in
    // ShowEditor(). Correcting the field waits for editingFinished, so it does not disturb the
    // user while typing.
    connect(repeatField_, &QLineEdit::textChanged, this,
            [this](const QString& text) { editor_.OnRepeatTyped(text.toStdString()); });
    connect(repeatField_, &QLineEdit::editingFinished, this, &CDlgMacroMan::OnRepeatText);
    connect(macroList_, &QListWidget::currentRowChanged, this, [this](int row) {
        // The list's own moves while a name is typed are not the user's choice.
        if (row == editor_.SelectedPosition() || macroList_->EditingIndex() >= 0) return;
        editor_.Load(row);
        ShowEditor();
    });
    for (CListBoxEx* list : {macroList_, eventList_}) {
        connect(list, &CListBoxEx::EditCommitted, this, [this](int index, int listValue) {
            if (listValue == kMacroListValue) {
                OnNewName(index);
            } else {
                editor_.OnNewDelay(eventList_->GetText(index).toStdString());
                ShowEventList();
            }
        });
        connect(list, &CListBoxEx::DeletePressed, this, &CDlgMacroMan::DeleteSelectedMacro);
    }
    // Queued, so the right click has selected its line before the menu opens.
    connect(eventList_, &CListBoxEx::RightButtonPressed, this, &CDlgMacroMan::ShowEventListMenu,
            Qt::QueuedConnection);
}

void CDlgMacroMan::Initialise(const MacroKeyInfo& lastMenuEntry) {
    // Adding lines and setting the row would fire currentRowChanged, whose handler would load
    // macros and redraw while the list is still being filled.
    const QSignalBlocker blocker(macroList_);
    for (std::size_t i = 0; i < library_.Count(); ++i)
        macroList_->AddString(QString::fromStdU16String(library_.At(i).ItemName));
    const int position = editor_.InitialPosition(lastMenuEntry);
    macroList_->SetCurSel(position);
    editor_.Load(position);
    ShowEditor();
    // The state is remembered last, so that filling the fields above does not count as a change
    // when reject() asks LibraryChanged().
    editor_.RememberLibrary();
}

void CDlgMacroMan::ShowEditor() {
    ShowEventList();
    repeatField_->setText(QString::number(editor_.RepeatValue()));
    repeatOption_->SetChecked(editor_.RepeatOption() ? 1 : 0);
}

void CDlgMacroMan::ShowEventList() {
    const EventListModel& model = editor_.EventList();
    // Updates stay off while the list is emptied and refilled, so the user does not see it blank
    // in between. They have to be switched on again before leaving.
    eventList_->setUpdatesEnabled(false);
    eventList_->clear();
    for (const EventLine& line : model.lines)
        eventList_->AddString(QString::fromStdString(line.text), line.data);
    // A negative caretLine means that no line is to be selected; scrollLine is then not used
    // either.
    if (model.caretLine >= 0) {
        eventList_->SetCurSel(model.caretLine);
        eventList_->scrollToItem(eventList_->item(model.scrollLine));
    }
    eventList_->setUpdatesEnabled(true);
}

// Moves the selection without firing currentRowChanged. The callers have brought the editor up to
// date before and redraw it themselves afterwards.
void CDlgMacroMan::SelectMacroLine(int line) {
    const QSignalBlocker blocker(macroList_);
    macroList_->SetCurSel(line);
}

void CDlgMacroMan::OnAdd() {
    if (!editor_.CanAddMacro(macroList_->GetCount())) return;
    // The new line exists only in the list at first. When its text is committed, OnNewName()
    // either gets it into the library or takes the line away again.
    macroList_->AddItemAndEdit();
    macroList_->scrollToItem(macroList_->item(macroList_->GetCount() - 1), QAbstractItemView::PositionAtTop);
}

void CDlgMacroMan::OnNewName(int line) {
    std::vector<std::u16string> lines;
    for (int i = 0; i < macroList_->GetCount(); ++i) lines.push_back(macroList_->GetText(i).toStdU16String());
    const MacroEditorCore::NameOutcome outcome = editor_.OnNewName(lines, line);
    // Any outcome but Added removes the line; only a duplicate name is also explained to the user.
    if (outcome != MacroEditorCore::NameOutcome::Added) {
        if (outcome == MacroEditorCore::NameOutcome::Duplicate) warning_(kDuplicateWarning, this);
        {
            const QSignalBlocker blocker(macroList_);
            macroList_->DeleteString(line);
        }
        // The removal was not signalled, so the editor is reloaded by hand before the row is set
        // from its position.
        editor_.LoadClamped(editor_.SelectedPosition());
    }
    SelectMacroLine(editor_.SelectedPosition());
    ShowEditor();
}

void CDlgMacroMan::DeleteSelectedMacro() {
    const int selected = macroList_->GetCurSel();
    // At() below needs a valid position, so a row with no library entry behind it ends here.
    if (!library_.HasPosition(selected)) return;
    // The library's name, as the macro keys carry it; the line may show blanks around it.
    if (IsMacroBound(working_, library_.At(static_cast<std::size_t>(selected)).ItemName)) {
        warning_(kInUseWarning, this);
        return;
    }
    // The question comes after the check for use, so nobody is asked to confirm a deletion that
    // would then be refused. A false answer keeps the macro.
    if (!warning_(kConfirmWarning, this)) return;
    {
        // Row and library entry share one index and are both removed with it. If the row change
        // were signalled, its handler would load by the new row while the library still held the
        // old entry.
        const QSignalBlocker blocker(macroList_);
        macroList_->DeleteString(selected);
    }
    editor_.DeleteMacro(selected);
    SelectMacroLine(editor_.SelectedPosition());
    ShowEditor();
}

// Starts or stops a recording. Old events are cleared here and not in StartRecording(), because
// the event menu also starts recordings and must keep the events already there.
void CDlgMacroMan::OnRecordButton() {
    if (!editor_.HasCurrentMacro()) return;
    if (Recording()) {
        StopRecording();
        return;
    }
    editor_.ClearEvents();
    // The view is filled from the editor's lines, so these have to be rebuilt after the clearing
    // and before ShowEventList().
    editor_.RebuildEventList();
    ShowEventList();
    StartRecording();
}

void CDlgMacroMan::StartRecording() {
    // The recorder runs before the hook is installed, so the first captured key already finds it
    // started.
    recorder_.Start();
    hook_->Install();
    // The record button stays enabled, since it is a way to stop.
    for (QWidget* control : std::initializer_list<QWidget*>{ok_, cancel_, close_, add_, delete_, macroList_})
        control->setEnabled(false);
    setFocus();
    record_->SetChecked(1);
    record_->SetCaption(Text(907));
    record_->repaint();
}

void CDlgMacroMan::StopRecording() {
    // This is reached from the record button and also after the recorder itself has reported
    // Stopped, so Stop() has to bear being called then.
    recorder_.Stop();
    hook_->Remove();
    for (QWidget* control :
         std::initializer_list<QWidget*>{eventList_, ok_, cancel_, close_, add_, delete_, macroList_})
        control->setEnabled(true);
    record_->SetChecked(0);
    record_->SetCaption(Text(906));
    record_->repaint();
    // Not the record button, which a Space would press again and so clear what was recorded.
    eventList_->setFocus();
}

void CDlgMacroMan::OnHookedKey(uint32_t vk, uint32_t flags, uint64_t time) {
    const MacroRecorder::Outcome outcome = recorder_.OnKey(vk, flags, time, delayOption_->Checked() != 0);
    if (outcome == MacroRecorder::Outcome::Ignored) return;
    // Stopped goes on to the redraw below, so the list also shows the state in which the recording
    // ended.
    if (outcome == MacroRecorder::Outcome::Stopped) StopRecording();
    ShowEventList();
}

void CDlgMacroMan::OnRepeatText() {
    // An empty result means that the text may stay. A replacement put into the field fires
    // textChanged and so reaches OnRepeatTyped() as well.
    const std::string replacement = editor_.OnRepeatText(repeatField_->text().toStdString());
    if (!replacement.empty()) repeatField_->setText(QString::fromStdString(replacement));
}

void CDlgMacroMan::ShowEventListMenu() {
    // The call arrives queued, so the state is checked now and not at the time of the click. An
    // open edit field would be lost if a command refilled the list.
    if (Recording() || eventList_->EditingIndex() >= 0) return;
    const std::unique_ptr<CExMenu> menu = CreateEventListMenu();
    const quint32 id = menu->TrackPopup(QCursor::pos());
    if (id != 0) RunEventListCommand(static_cast<int>(id));
}

std::unique_ptr<CExMenu> CDlgMacroMan::CreateEventListMenu() {
    const QFont font = SkinFont(QStringLiteral("Arial"), 15, 400);
    auto top = std::make_unique<CExMenu>(font, this);
    top->SetTextColor(kThemeColorRef);
    // Each menu is a child of the one that opens it, so the returned top menu takes all of them
    // with it when it is destroyed.
    auto* pointer = new CExMenu(font, top.get());
    for (int b = 0; b < kPointerButtons; ++b) {
        auto* button = new CExMenu(font, pointer);
        // Each pointer button owns three consecutive ids. For b = 2 and kind = 1 the id is
        // kFirstPointerCommand + 7 with text 924, inside the sub-menu titled with text 920.
        for (int kind = 0; kind < 3; ++kind)
            button->AppendItem(static_cast<quint32>(kFirstPointerCommand + 3 * b + kind), Text(923 + kind));
        pointer->AppendItem(kPointerMenuId + 1 + static_cast<quint32>(b), Text(918 + b), button);
    }
    pointer->AppendItem(CExMenu::kHiddenId, QString());
    // kRecordBefore gets text 912 and the other two are offset by their distance from it, so
    // renumbering these ids would shift their captions.
    for (int id : {kRecordBefore, kRecordAfter, kInsertDelay})
        top->AppendItem(static_cast<quint32>(id), Text(912 + id - kRecordBefore));
    top->AppendItem(kPointerMenuId, Text(917), pointer);
    top->AppendItem(kEditDelay, Text(915));
    top->AppendItem(kDeleteEvent, Text(916));
    return top;
}

void CDlgMacroMan::RunEventListCommand(int id) {
    if (Recording()) return;
    switch (editor_.OnMenuCommand(id, eventList_->GetCurSel())) {
        case MacroEditorCore::MenuOutcome::Rebuilt:
            ShowEventList();
            break;
        case MacroEditorCore::MenuOutcome::StartRecording:
            StartRecording();
            break;
        case MacroEditorCore::MenuOutcome::EditDelay:
            // The edit field exists only after this call, so its destroyed signal is connected
            // anew for each edit. The connection is kept for the destructor to cut.
            eventList_->EditSelectedItem();
            // An edit given up with Escape takes its line away: show the events as they are.
            if (QLineEdit* field = eventList_->EditField())
                editEnd_ = connect(field, &QObject::destroyed, this, &CDlgMacroMan::ShowEventList);
            break;
        case MacroEditorCore::MenuOutcome::Nothing:
            break;
    }
}

bool CDlgMacroMan::event(QEvent* event) {
    if (event->type() == WindowMessageEvent::EventType()) {
        const auto* message = static_cast<WindowMessageEvent*>(event);
        if (message->message == kWmHookedKey) {
            // The message's own time goes along, so the recorder is not left with only the moment
            // of delivery.
            OnHookedKey(static_cast<uint32_t>(message->wParam), static_cast<uint32_t>(message->lParam),
                        message->time);
        }
        return true;
    }
    return SkinnedWindow::event(event);
}

bool CDlgMacroMan::KeysCaptured() const {
    return hook_->Installed();
}

// Leaves in steps. During a recording nothing happens; from the repeat field only the focus moves,
// which fires editingFinished and so has the text checked; otherwise a changed library needs the
// user's consent.
void CDlgMacroMan::reject() {
    if (Recording()) return;
    if (focusWidget() == repeatField_) {
        eventList_->setFocus();
        return;
    }
    if (editor_.LibraryChanged() && !warning_(kDiscardWarning, this)) return;
    // Nothing is undone here: the library was edited in place, and the result tells the caller
    // that the changes were not accepted.
    done(kCancel);
}

void CDlgMacroMan::closeEvent(QCloseEvent* event) {
    // While recording only the record button ends anything; keys and close requests do not.
    if (Recording()) {
        event->ignore();
        return;
    }
    SkinnedWindow::closeEvent(event);
}

void CDlgMacroMan::PaintTexts(QPainter& painter) {
    painter.setPen(kPanelTextColor);
    painter.setFont(SkinFont(QStringLiteral("Arial"), 24, 800));
    painter.drawText(QRect(QPoint(2, 12), QPoint(385, 56)), Qt::AlignCenter | Qt::TextSingleLine, Text(900));
    painter.setFont(SkinFont(QStringLiteral("Arial"), 15, 400));
    // The text wraps in a column 78 pixels wide, x 290 to 367 with both ends included.
    painter.drawText(QRect(QPoint(290, 155), QPoint(367, 310)), Qt::AlignLeft | Qt::TextWordWrap, Text(908));
}

}  // namespace kestrava
