/*
 * Shows a key combination and changes it from captured keys and from the option buttons. Both
 * inputs go to one ShortCutCore; a captured key then refreshes the field and a click refreshes the
 * options, so the core is what counts and the controls mirror it. The core and the key capture
 * start at the first show, from the combination set beforehand. Captured keys arrive as window
 * message events in event(), and the buttons end the dialog through done().
 */
#include "configurator/panels/CDlgShortCut.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPainter>

#include "configurator/panels/KeyCaptureHook.h"
#include "configurator/skin/LanguageStrings.h"
#include "configurator/skin/SkinPicture.h"
#include "configurator/skin/WindowMessage.h"
#include "platform/text/StringTable.h"
#include "protocol/ProgramMessages.h"

namespace kestrava {
namespace {

// Option i sits on skin button 6 + i, so option 4 is button 10, just before the field's entry 11.
constexpr int kFirstOptionButton = 6;
constexpr int kKeyField = 11;

// The labels 601..606, drawn with their top-left corner here.
constexpr QPoint kLabels[] = {{60, 86}, {130, 86}, {188, 86}, {250, 86}, {58, 157}, {180, 157}};

}  // namespace

CDlgShortCut::CDlgShortCut(QWidget* owner) : CDlgShortCut(ProgramStringTable(), owner) {}

CDlgShortCut::CDlgShortCut(const StringTable& table, QWidget* owner) : SkinnedWindow(owner) {
    Create(table);
}

CDlgShortCut::~CDlgShortCut() {
    // The hook object is a child of the dialog and is deleted later, by the QObject destructor, so
    // the pointer is still valid here.
    hook_->Remove();
}

void CDlgShortCut::Create(const StringTable& table) {
    for (int i = 0; i < kTextCount; ++i) texts_ << table.Text(kFirstText + i);
    setWindowTitle(texts_.value(0));
    LoadWindowSkin(QString::fromLatin1(kShortcutSkin), [this] {
        ok_ = CreateSkinButton(2);
        cancel_ = CreateSkinButton(3);
        close_ = CreateSkinButton(4);
        for (int i = 0; i < ShortCutCore::kOptionCount; ++i) {
            options_[static_cast<std::size_t>(i)] = CreateSkinButton(kFirstOptionButton + i);
            OptionButton(i)->SetToggle(1);
        }
    });
    ok_->SetCaption(texts_.value(7));
    ok_->SetTooltipText(texts_.value(7));
    cancel_->SetCaption(texts_.value(8));
    cancel_->SetTooltipText(texts_.value(8));

    field_ = new QLineEdit(this);
    field_->setFrame(false);
    field_->setReadOnly(true);  // the capture fills it
    field_->setFocusPolicy(Qt::NoFocus);
    field_->setGeometry(SkinRect(ButtonPos(kKeyField)));
    hook_ = new KeyCaptureHook(this);

    connect(ok_, &CBitmapBtn::clicked, this, [this] { done(kOk); });
    connect(cancel_, &CBitmapBtn::clicked, this, [this] { done(kCancel); });
    connect(close_, &CBitmapBtn::clicked, this, [this] { done(kCancel); });
    for (int i = 0; i < ShortCutCore::kOptionCount; ++i) {
        connect(OptionButton(i), &CBitmapBtn::clicked, this, [this, i] {
            // There is no core until the dialog is first shown, and OptionButton is public, so a
            // click can come before it exists.
            if (!core_) return;
            core_->SetOption(i, OptionButton(i)->Checked() != 0);
            // All the options are shown again, not just the clicked one, because the core decides
            // which are checked and which are enabled after the change.
            ShowOptions();
        });
    }
}

void CDlgShortCut::showEvent(QShowEvent* event) {
    SkinnedWindow::showEvent(event);
    // Showing the dialog again after it was hidden keeps the existing core, and with it the user's
    // choice; start_ is read the first time only.
    if (!core_) Initialise();
}

void CDlgShortCut::Initialise() {
    hook_->Install();
    core_.emplace(start_);
    // Both calls use core_ without a test, so they must follow the emplace above.
    ShowFieldText();
    ShowOptions();
}

void CDlgShortCut::ShowOptions() {
    for (int i = 0; i < ShortCutCore::kOptionCount; ++i) {
        OptionButton(i)->SetChecked(core_->OptionChecked(i) ? 1 : 0);
        OptionButton(i)->setEnabled(core_->OptionEnabled(i));
    }
}

void CDlgShortCut::ShowFieldText() {
    field_->setText(QString::fromStdString(core_->FieldText()));
    field_->selectAll();
    field_->repaint();
}

QString CDlgShortCut::FieldText() const {
    return field_->text();
}

bool CDlgShortCut::event(QEvent* event) {
    // Window message events end here whatever message they carry; those that are not a hooked key,
    // or come before the core exists, are dropped.
    if (event->type() == WindowMessageEvent::EventType()) {
        const auto* message = static_cast<WindowMessageEvent*>(event);
        if (message->message == kWmHookedKey && core_) {
            core_->OnHookedKey(static_cast<uint32_t>(message->wParam),
                               static_cast<uint32_t>(message->lParam));
            ShowFieldText();
        }
        return true;
    }
    return SkinnedWindow::event(event);
}

void CDlgShortCut::closeEvent(QCloseEvent* event) {
    // Only the dialog's own buttons end it; a window manager's close request is a captured key.
    if (hook_->Installed()) {
        event->ignore();
        return;
    }
    SkinnedWindow::closeEvent(event);
}

void CDlgShortCut::PaintTexts(QPainter& painter) {
    painter.setPen(Qt::white);
    painter.setFont(SkinFont(QStringLiteral("Arial"), 18, 800));
    painter.drawText(QRect(QPoint(5, 26), QPoint(260, 42)),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, texts_.value(0));
    painter.setFont(SkinFont(QStringLiteral("Arial"), 13, 600));
    for (int i = 0; i < static_cast<int>(std::size(kLabels)); ++i) {
        const QPoint at = kLabels[i];
        // Each label may run from its corner to the right and bottom edges of the window, so a
        // longer translation is not cut at a fixed width.
        painter.drawText(QRect(at, QSize(width() - at.x(), height() - at.y())), Qt::AlignLeft | Qt::AlignTop,
                         texts_.value(1 + i));
    }
}

}  // namespace kestrava
