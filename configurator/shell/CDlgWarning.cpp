/*
 * Builds a confirmation box from a list of text numbers that the mode picks. The loaded texts keep
 * the order of that list, and the title, message and captions are all found by position. Both
 * constructors end in Create, which fills the list before anything paints or reads it. Confirm
 * ends the dialog as accepted, cancel and close as rejected, and callers act on that result.
 */
#include "configurator/shell/CDlgWarning.h"

#include <QPainter>

#include "configurator/skin/LanguageStrings.h"
#include "configurator/skin/SkinPicture.h"
#include "platform/text/StringTable.h"

namespace kestrava {

CDlgWarning::CDlgWarning(int mode, QWidget* parent) : CDlgWarning(mode, ProgramStringTable(), parent) {}

CDlgWarning::CDlgWarning(int mode, const StringTable& table, QWidget* parent)
    : SkinnedWindow(parent), mode_(mode) {
    Create(table);
}

// The order is the contract: position 0 is the title, 1 the message, 2 and 3 the captions of
// confirm and cancel. Modes 3 to 5 append their own message at position 5.
QList<int> CDlgWarning::TextNumbers(int mode) {
    const QList<int> reset = {700, 701, 702, 703, 704};
    const QList<int> macros = {1000, 1001, 1002, 1003, 1004};
    switch (mode) {
        case 0:
            return reset;
        case 1:
        case 2:
            return macros;
        case 3:
            return macros + QList<int>{704};
        case 4:
            return macros + QList<int>{705};
        case 5:
            return macros + QList<int>{1500};
        default:
            return {};
    }
}

QString CDlgWarning::MessageText() const {
    // Mode 4 loads 1000 to 1004 and then 705, so position 5 gives text 705, while mode 1 takes
    // text 1001. A position past the end gives an empty string.
    return texts_.value(mode_ >= 3 && mode_ <= 5 ? 5 : 1);
}

void CDlgWarning::Create(const StringTable& table) {
    for (int number : TextNumbers(mode_)) texts_ << table.Text(number);
    setWindowTitle(Title());  // its own, as every dialog has, not the program's name
    // The callback must have run by the time this call returns, because the lines below use the
    // three pointers at once.
    LoadWindowSkin(QString::fromLatin1(kResetWarnSkin), [this] {
        confirm_ = CreateSkinButton(1);
        cancel_ = CreateSkinButton(2);
        close_ = CreateSkinButton(3);
    });
    // An unknown mode has no captions; its buttons stay without text instead of failing.
    confirm_->SetCaption(texts_.value(2));
    confirm_->SetTooltipText(texts_.value(2));
    cancel_->SetCaption(texts_.value(3));
    cancel_->SetTooltipText(texts_.value(3));
    connect(confirm_, &CBitmapBtn::clicked, this, &QDialog::accept);
    connect(cancel_, &CBitmapBtn::clicked, this, &QDialog::reject);
    connect(close_, &CBitmapBtn::clicked, this, &QDialog::reject);
}

void CDlgWarning::PaintTexts(QPainter& painter) {
    painter.setPen(Qt::white);
    painter.setFont(SkinFont(QStringLiteral("Arial"), 19, 800));
    painter.drawText(QRect(8, 9, 255 - 8, 25 - 9), Qt::AlignCenter | Qt::TextWordWrap, Title());
    painter.setFont(SkinFont(QStringLiteral("Arial"), 14, 600));
    painter.drawText(QRect(21, 62, 283 - 21, 96 - 62), Qt::AlignCenter | Qt::TextWordWrap, MessageText());
}

}  // namespace kestrava
