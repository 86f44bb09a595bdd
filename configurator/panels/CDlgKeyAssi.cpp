/*
 * Shows a key's present meaning and lets the keyboard hook supply a new one. Position and code
 * have to be set before the first show, because showEvent() builds the core from them, fills the
 * field and then installs the hook. Captured keys come back as WindowMessageEvent through event(),
 * where the core judges them and the field is refreshed if it returns true. After the dialog has
 * ended, the caller reads the result code and ChosenCode().
 */
#include "configurator/panels/CDlgKeyAssi.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPainter>

#include "configurator/panels/KeyCaptureHook.h"
#include "configurator/panels/PanelColours.h"
#include "configurator/skin/LanguageStrings.h"
#include "configurator/skin/SkinPicture.h"
#include "configurator/skin/WindowMessage.h"
#include "platform/text/StringTable.h"
#include "protocol/ProgramMessages.h"

namespace kestrava {
namespace {

constexpr QRect kFieldRect(28, 137, 114, 17);
constexpr QColor kKeyNameColor(0xFF, 0x00, 0x00);

}  // namespace

CDlgKeyAssi::CDlgKeyAssi(QWidget* owner) : CDlgKeyAssi(ProgramStringTable(), owner) {}

CDlgKeyAssi::CDlgKeyAssi(const StringTable& table, QWidget* owner) : SkinnedWindow(owner) {
    Create(table);
}

CDlgKeyAssi::~CDlgKeyAssi() {
    // Cancel and the close button leave the hook in place, so it is taken out here. After OK this
    // is a second Remove(), which has to be harmless.
    hook_->Remove();
}

void CDlgKeyAssi::Create(const StringTable& table) {
    for (int i = 0; i < kTextCount; ++i) texts_ << table.Text(kFirstText + i);
    setWindowTitle(texts_.value(0));
    LoadWindowSkin(QString::fromLatin1(kKeyAssignSkin), [this] {
        ok_ = CreateSkinButton(2);
        cancel_ = CreateSkinButton(3);
        default_ = CreateSkinButton(5);
        close_ = CreateSkinButton(4);
    });
    // The numbers are indexes into texts_, not text ids: 4 stands for text 404.
    const struct {
        CBitmapBtn* button;
        int text;
    } captions[] = {{ok_, 4}, {cancel_, 5}, {default_, 3}};
    for (const auto& caption : captions) {
        caption.button->SetCaption(texts_.value(caption.text));
        caption.button->SetTooltipText(texts_.value(caption.text));
    }
    field_ = new QLineEdit(this);
    field_->setReadOnly(true);
    field_->setAlignment(Qt::AlignCenter);
    // The field only displays; without focus it cannot take the keystrokes itself.
    field_->setFocusPolicy(Qt::NoFocus);
    field_->setGeometry(kFieldRect);
    hook_ = new KeyCaptureHook(this);

    connect(ok_, &CBitmapBtn::clicked, this, [this] {
        // The capture ends before the dialog does, so keys pressed after OK no longer go to its
        // hook.
        hook_->Remove();
        done(kOk);
    });
    connect(cancel_, &CBitmapBtn::clicked, this, [this] { done(kCancel); });
    connect(close_, &CBitmapBtn::clicked, this, [this] { done(kClosed); });
    connect(default_, &CBitmapBtn::clicked, this, [this] {
        if (core_ && core_->OnDefault()) ShowFieldText();
    });
}

void CDlgKeyAssi::showEvent(QShowEvent* event) {
    SkinnedWindow::showEvent(event);
    // A second show keeps the existing core, and with it the key chosen so far, and does not
    // install the hook again.
    if (!core_) Initialise();
}

void CDlgKeyAssi::Initialise() {
    // The core comes first: ShowFieldText() reads it, and event() drops hooked keys while there is
    // none.
    core_.emplace(position_, currentCode_);
    ShowFieldText();
    hook_->Install();
}

void CDlgKeyAssi::ShowFieldText() {
    field_->setText(QString::fromStdString(core_->FieldText()));
    field_->repaint();
}

QString CDlgKeyAssi::FieldText() const {
    return field_->text();
}

QString CDlgKeyAssi::CurrentKeyName() const {
    return core_ ? QString::fromStdString(core_->CurrentKeyName()) : QString();
}

bool CDlgKeyAssi::event(QEvent* event) {
    if (event->type() == WindowMessageEvent::EventType()) {
        const auto* message = static_cast<WindowMessageEvent*>(event);
        if (message->message == kWmHookedKey && core_ &&
            core_->OnHookedKey(static_cast<uint32_t>(message->wParam),
                               static_cast<uint32_t>(message->lParam))) {
            ShowFieldText();
        }
        // Window messages of other kinds end here too and do not reach the base class.
        return true;
    }
    return SkinnedWindow::event(event);
}

void CDlgKeyAssi::closeEvent(QCloseEvent* event) {
    // Only the dialog's own buttons end it; a window manager's close request is a captured key.
    if (hook_->Installed()) {
        event->ignore();
        return;
    }
    SkinnedWindow::closeEvent(event);
}

void CDlgKeyAssi::PaintTexts(QPainter& painter) {
    const QFont bold = SkinFont(QStringLiteral("Arial"), 17, 800);
    painter.setFont(bold);
    painter.setPen(kPanelTextColor);
    // Both corner points belong to a QRect, so x 7 to 301 is 295 pixels wide.
    painter.drawText(QRect(QPoint(7, 33), QPoint(301, 56)), Qt::AlignCenter | Qt::TextSingleLine,
                     texts_.value(0));
    painter.drawText(QRect(QPoint(25, 90), QPoint(209, 111)), Qt::AlignLeft | Qt::TextSingleLine,
                     texts_.value(1));
    painter.setPen(kKeyNameColor);
    painter.drawText(QRect(QPoint(210, 90), QPoint(299, 111)), Qt::AlignLeft | Qt::TextSingleLine,
                     CurrentKeyName());
    painter.setFont(SkinFont(QStringLiteral("Arial"), 15, 400));
    painter.setPen(kPanelTextColor);
    painter.drawText(QRect(QPoint(25, 112), QPoint(284, 133)), Qt::AlignLeft | Qt::TextSingleLine,
                     texts_.value(2));
}

}  // namespace kestrava
