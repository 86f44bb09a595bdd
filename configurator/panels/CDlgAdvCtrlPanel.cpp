/*
 * Edits the polling rate and response time of the current profile inside the shared working
 * record. A click hands that profile to the functions of AdvPanelCore and then redraws the buttons
 * from it, so the record and not the widgets is the source of what the page shows. The buttons
 * come into being while the skin loads in the constructor, and the signals and the key filter are
 * attached after that.
 */
#include "configurator/panels/CDlgAdvCtrlPanel.h"

#include <QKeyEvent>

#include "configurator/panels/AdvPanelCore.h"
#include "configurator/panels/MainPanelCore.h"
#include "configurator/skin/LanguageStrings.h"
#include "platform/text/StringTable.h"

namespace kestrava {
namespace {

constexpr int k1000HzButton = 0;
constexpr int k500HzButton = 1;
constexpr int kResponseButton = 20;
constexpr int kAlignCentre = 0;
constexpr int kAlignRight = 2;
// Keeps the right-aligned rate captions clear of the buttons' bevel.
constexpr int kRateCaptionIndent = 12;
constexpr int k500HzText = 305, k1000HzText = 306;

}  // namespace

CDlgAdvCtrlPanel::CDlgAdvCtrlPanel(SettingsRecord& working, QWidget* parent)
    : CDlgAdvCtrlPanel(ProgramStringTable(), working, parent) {}

CDlgAdvCtrlPanel::CDlgAdvCtrlPanel(const StringTable& table, SettingsRecord& working, QWidget* parent)
    : SettingsPanel(working, parent), texts_(table.Texts(kFirstText, kFirstText + kTextCount - 1)) {
    // The code below uses the three buttons at once, so LoadWindowSkin() must have run this
    // callback before it returns.
    LoadWindowSkin(QString::fromLatin1(kAdvancedSkin), [this] {
        rate500_ = CreateSkinButton(k500HzButton);
        // Ids become indexes by subtracting the first text: 305 - 300 = 5. value() gives an empty
        // caption when the list is too short.
        rate500_->SetCaption(texts_.value(k500HzText - kFirstText));
        rate500_->SetAlignment(kAlignRight);
        rate500_->SetTextIndent(kRateCaptionIndent);
        rate1000_ = CreateSkinButton(k1000HzButton);
        rate1000_->SetCaption(texts_.value(k1000HzText - kFirstText));
        rate1000_->SetAlignment(kAlignRight);
        rate1000_->SetTextIndent(kRateCaptionIndent);
        response_ = CreateSkinButton(kResponseButton);
        response_->SetAlignment(kAlignCentre);
    });
    connect(rate500_, &CBitmapBtn::clicked, this, [this] {
        Choose500Hz(CurrentProfileOf(working_));
        ShowProfile();
    });
    connect(rate1000_, &CBitmapBtn::clicked, this, [this] {
        Choose1000Hz(CurrentProfileOf(working_));
        ShowProfile();
    });
    connect(response_, &CBitmapBtn::clicked, this, &CDlgAdvCtrlPanel::ShowResponseMenu);
    // The page is watched as well as its buttons, so the keys are dropped whichever of them has
    // the focus.
    for (QObject* watched : {static_cast<QObject*>(this), static_cast<QObject*>(rate500_),
                             static_cast<QObject*>(rate1000_), static_cast<QObject*>(response_)})
        watched->installEventFilter(this);
}

void CDlgAdvCtrlPanel::PutSettingToControl() {
    SettingsPanel::PutSettingToControl();
    ShowProfile();
}

void CDlgAdvCtrlPanel::OnMenuChoice(quint32 id) {
    if (StoreResponseChoice(CurrentProfileOf(working_), id)) ShowProfile();
}

void CDlgAdvCtrlPanel::ShowProfile() {
    const AdvancedView view = ViewOf(CurrentProfileOf(working_));
    // Both checks are set each time, so choosing one rate also clears the other button.
    rate500_->SetChecked(view.checked500 ? 1 : 0);
    rate1000_->SetChecked(view.checked1000 ? 1 : 0);
    response_->SetCaption(view.response);
    response_->repaint();
}

void CDlgAdvCtrlPanel::ShowResponseMenu() {
    if (const quint32 id = ChooseFromMenu(response_, ResponseMenuItems())) OnMenuChoice(id);
}

bool CDlgAdvCtrlPanel::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The type is tested first because only key events may be cast to QKeyEvent.
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) &&
        SwallowsKey(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return SettingsPanel::eventFilter(watched, event);
}

void CDlgAdvCtrlPanel::PaintTexts(QPainter& painter) {
    PaintCardTitles(painter, texts_.value(301 - kFirstText), texts_.value(303 - kFirstText));
}

}  // namespace kestrava
