/*
 * Gives macro keys their meaning through a menu that is built anew for each click. The click
 * copies the key's entry, builds the menu from that copy, the library and the assignment counts,
 * and runs it through menuRunner_. The chosen id goes to ApplyMenuChoice(), which gets this panel
 * as its MacroKeyPorts and can call back for the macro manager or a key combination. If it returns
 * true, the captions are all rebuilt from the working record.
 */
#include "configurator/panels/CDlgMacroCtrlPanel.h"

#include <QKeyEvent>
#include <QPainter>

#include "configurator/panels/CDlgShortCut.h"
#include "configurator/panels/MainPanelCore.h"
#include "configurator/skin/CExMenu.h"
#include "configurator/skin/LanguageStrings.h"
#include "configurator/skin/SkinPicture.h"
#include "platform/text/StringTable.h"

namespace kestrava {
namespace {

// The static copy outlives the panel and is shared by all panels of the process. Later changes to
// the working record do not alter it.
MacroKeyInfo& LastMenuEntryCopy() {
    static MacroKeyInfo entry{};
    return entry;
}

bool IsSwallowedKey(int key) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Space:
        case Qt::Key_Delete:
            return true;
        default:
            return false;
    }
}

// The menu of items, its sub-menus made children of it so they go with it.
void AppendItems(CExMenu& menu, const std::vector<MacroMenuItem>& items, const QFont& font) {
    for (const MacroMenuItem& item : items) {
        CExMenu* subMenu = nullptr;
        // A sub-menu is filled by recursion before it is attached; an item without one passes a
        // null pointer.
        if (!item.subMenu.empty()) {
            subMenu = new CExMenu(font, &menu);
            subMenu->SetItemWidth(item.subMenuItemWidth);
            AppendItems(*subMenu, item.subMenu, font);
        }
        menu.AppendItem(item.id, QString::fromStdU16String(item.text), subMenu, item.current);
    }
}

}  // namespace

CDlgMacroCtrlPanel::CDlgMacroCtrlPanel(SettingsRecord& working, const MacroLibrary& library, QWidget* parent)
    : CDlgMacroCtrlPanel(ProgramStringTable(), working, library, parent) {}

CDlgMacroCtrlPanel::CDlgMacroCtrlPanel(const StringTable& table, SettingsRecord& working,
                                       const MacroLibrary& library, QWidget* parent)
    : SettingsPanel(working, parent),
      library_(library),
      menuRunner_([](CExMenu& menu, const QPoint& at) { return menu.TrackPopup(at); }) {
    for (int i = 0; i < kTextCount; ++i) texts_ << table.Text(kFirstText + i);
    LoadWindowSkin(QString::fromLatin1(kMacroKeySkin), [this] {
        // Key i uses skin button 4 + i, so M1 is button 4 and M3 is button 6.
        for (int i = 0; i < kMacroKeyCount; ++i)
            buttons_[static_cast<std::size_t>(i)] = CreateSkinButton(kFirstMacroKeyButton + i);
    });
    installEventFilter(this);
    for (int i = 0; i < kMacroKeyCount; ++i) {
        MacroKeyButton(i)->installEventFilter(this);
        // i is captured by value, so each button keeps its own key index after the loop.
        connect(MacroKeyButton(i), &CBitmapBtn::clicked, this, [this, i] { OnMacroKeyClicked(i); });
    }
}

const MacroKeyInfo& CDlgMacroCtrlPanel::LastMenuEntry() {
    return LastMenuEntryCopy();
}

ShortcutTexts CDlgMacroCtrlPanel::CaptionTexts() const {
    ShortcutTexts texts;
    for (const QString& text : texts_) texts.push_back(text.toStdU16String());
    return texts;
}

void CDlgMacroCtrlPanel::PutSettingToControl() {
    SettingsPanel::PutSettingToControl();
    const ShortcutTexts texts = CaptionTexts();
    const ProfileBlock& profile = CurrentProfileOf(working_);
    for (int i = 0; i < kMacroKeyCount; ++i) {
        MacroKeyButton(i)->SetCaption(
            QString::fromStdU16String(MacroKeyCaption(profile.MacroKeyInfo[i], texts)));
        MacroKeyButton(i)->repaint();
    }
}

void CDlgMacroCtrlPanel::OnMacroKeyClicked(int key) {
    menuKeyIndex_ = key;
    const int profile = CurrentProfileIndex(working_);
    // The copy is taken before the menu opens, because the macro manager can be started from that
    // very menu and preselects from it.
    LastMenuEntryCopy() = working_.Profiles[profile].MacroKeyInfo[key];
    CBitmapBtn* button = MacroKeyButton(key);
    // This is the button's lower left corner on the screen, so the menu drops down below it.
    const QPoint at = button->mapToGlobal(QPoint(0, button->height()));

    const QFont font = MenuFont();
    uint32_t chosen = 0;
    {
        // The block destroys the menu and its sub-menus before the choice is applied, which may
        // open another dialog.
        CExMenu menu(font, this);
        menu.SetItemWidth(kMenuItemWidth);
        AppendItems(menu,
                    BuildMacroKeyMenu(LastMenuEntryCopy(), library_, CountKeyAssignments(working_, profile),
                                      CaptionTexts()),
                    font);
        chosen = menuRunner_(menu, at);
    }
    button->repaint();
    setFocus(Qt::OtherFocusReason);
    // Both bounds are valid choices; an id outside them leaves the record unchanged.
    if (chosen < kIdFirstChoice || chosen > kIdLastChoice) return;
    if (ApplyMenuChoice(working_, library_, menuKeyIndex_, chosen, *this)) PutSettingToControl();
}

void CDlgMacroCtrlPanel::OpenMacroManager() {
    // With a direct connection this returns only after the manager has closed. A queued one would
    // let ApplyMenuChoice() go on before it had even opened.
    emit MacroManagerRequested(this);
}

bool CDlgMacroCtrlPanel::AskKeyCombination(KeyCombination& combination) {
    return combinationAsker_(this, combination);
}

bool CDlgMacroCtrlPanel::RunShortCutDialog(QWidget* owner, KeyCombination& combination) {
    CDlgShortCut dialog(owner);
    dialog.SetCombination(combination);
    // The caller's combination is overwritten only after OK, so a cancelled dialog leaves it as it
    // was.
    if (dialog.exec() != CDlgShortCut::kOk) return false;
    combination = dialog.Combination();
    return true;
}

bool CDlgMacroCtrlPanel::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Qt sends ShortcutOverride before it matches shortcuts. Accepting it keeps the key from
    // triggering one, and the key press that follows is dropped here as well.
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride) {
        if (IsSwallowedKey(static_cast<QKeyEvent*>(event)->key())) {
            event->accept();
            return true;
        }
    }
    return SettingsPanel::eventFilter(watched, event);
}

void CDlgMacroCtrlPanel::PaintTexts(QPainter& painter) {
    painter.setFont(SkinFont(QStringLiteral("Arial"), 22, 800));
    painter.setPen(ColorFromRef(kThemeColorRef));
    painter.drawText(QRect(QPoint(39, 15), QSize(width() - 39, 40)),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, texts_.value(26));
}

}  // namespace kestrava
