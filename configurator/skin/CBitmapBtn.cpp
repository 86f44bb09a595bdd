/*
 * Paints a push button from four pictures plus a caption and tracks the mouse state that selects
 * them. Mouse, hover and focus events change hover_, checked_, the base class's down state and the
 * held flag, then ask for a repaint; paintEvent reads that state afresh through ChosenPicture and
 * CaptionColorRef. The held flag is static, so a press on one button is seen by the others. In
 * toggle mode the release handler does the switching and emits clicked() itself instead of leaving
 * it to QAbstractButton.
 */
#include "configurator/skin/CBitmapBtn.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "configurator/skin/SkinPicture.h"

namespace kestrava {
namespace {

// Dimmer than the normal caption (the theme colour), so a disabled button never looks like the
// most active one on a dark skin.
constexpr uint32_t kDisabledTextColorRef = 0x00646464;

}  // namespace

CBitmapBtn::CBitmapBtn(QWidget* parent) : QAbstractButton(parent) {
    disabledTextColor_ = kDisabledTextColorRef;
    // Qt does not erase the widget before paintEvent, so the picture, or the black fill used when
    // it is null, has to cover it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, moves arrive only while a mouse button is down, and MouseMoved would stay
    // silent during plain hovering.
    setMouseTracking(true);
    // Clicks take the focus (so an open edit elsewhere commits), the Tab key does not.
    setFocusPolicy(Qt::ClickFocus);
}

CBitmapBtn::~CBitmapBtn() {
    // The flag is shared, so a button destroyed in mid-press would otherwise leave the remaining
    // ones acting as if the press still went on.
    leftButtonHeld_ = false;
}

void CBitmapBtn::SetStateImages(const QPixmap& normal, const QPixmap& over, const QPixmap& down,
                                const QPixmap& disabled) {
    images_ = {normal, over, down, disabled};
    update();
}

void CBitmapBtn::SetChecked(int checked) {
    if (checked == checked_) return;
    checked_ = checked;
    update();
}

void CBitmapBtn::SetToggle(int toggle) {
    toggle_ = toggle;
    update();
}
void CBitmapBtn::SetTextIndent(int indent) {
    textIndent_ = indent;
    update();
}
void CBitmapBtn::SetFontHeight(int height) {
    fontHeight_ = height;
    update();
}
void CBitmapBtn::SetFontWidth(int width) {
    fontWidth_ = width;
    update();
}
void CBitmapBtn::SetFontWeight(int weight) {
    fontWeight_ = weight;
    update();
}
void CBitmapBtn::SetFontFace(const QString& face) {
    fontFace_ = face;
    update();
}
void CBitmapBtn::SetAlignment(int alignment) {
    alignment_ = alignment;
    update();
}
void CBitmapBtn::SetTextFormat(uint32_t format) {
    textFormat_ = format;
    update();
}
void CBitmapBtn::SetNormalTextColor(uint32_t colorRef) {
    normalTextColor_ = colorRef;
    update();
}
void CBitmapBtn::SetHoverTextColor(uint32_t colorRef) {
    hoverTextColor_ = colorRef;
    update();
}
void CBitmapBtn::SetPressedTextColor(uint32_t colorRef) {
    pressedTextColor_ = colorRef;
    update();
}
void CBitmapBtn::SetDisabledTextColor(uint32_t colorRef) {
    disabledTextColor_ = colorRef;
    update();
}

void CBitmapBtn::SetTooltipText(const QString& text) {
    if (text.isEmpty()) return;
    setToolTip(text);
}

// A toggle ignores hover and lets checked_ win over the disabled state: checked and disabled gives
// Down here, but Disabled on an ordinary button.
CBitmapBtn::Picture CBitmapBtn::ChosenPicture() const {
    if (toggle_) {
        if (checked_) return Picture::Down;
        return isEnabled() ? Picture::Normal : Picture::Disabled;
    }
    if (!isEnabled()) return Picture::Disabled;
    if (checked_ || isDown()) return Picture::Down;
    return hover_ ? Picture::Over : Picture::Normal;
}

uint32_t CBitmapBtn::CaptionColorRef() const {
    if (hover_) return leftButtonHeld_ ? pressedTextColor_ : hoverTextColor_;
    if (!isEnabled()) return disabledTextColor_;
    if (isDown() || checked_) return pressedTextColor_;
    return normalTextColor_;
}

QFont CBitmapBtn::CaptionFont() const {
    return SkinFont(fontFace_, fontHeight_, fontWeight_, fontWidth_);
}

QRect CBitmapBtn::CaptionRect() const {
    int left = 0, top = 0, right = width(), bottom = height();
    if (textFormat_ == kWordBreak) {
        left += 5 + textIndent_;
        right -= 5;
        const int textHeight = QFontMetrics(CaptionFont()).height();
        // Rough width estimate, one font height per character, in 64 bits so the product cannot
        // overflow. Width 100, indent 0 and height 14 leave 90 pixels: 10 characters want 140, so
        // the top moves up a whole text height to make room for two lines; 6 want 84 and stay
        // centred as one.
        const qint64 wanted = qint64{fontHeight_} * text().size();
        top = wanted > right - left ? (bottom - top) / 2 - textHeight : (bottom - top) / 2 - textHeight / 2;
        bottom -= 5;
    } else if (alignment_ == 0 || alignment_ == 1) {
        left += textIndent_;
    } else {
        right -= textIndent_;  // the indent keeps a right-aligned caption off the right edge
    }
    // A QRect built from two points includes both corners, hence the minus one.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void CBitmapBtn::DrawCaption(QPainter& painter) const {
    const QFont font = CaptionFont();
    painter.setFont(font);
    painter.setPen(ColorFromRef(CaptionColorRef()));
    const QRect rect = CaptionRect();
    int flags = alignment_ == 0 ? Qt::AlignHCenter : alignment_ == 1 ? Qt::AlignLeft : Qt::AlignRight;
    QString caption = text();
    if (textFormat_ & kSingleLine) {
        flags |= Qt::TextSingleLine | Qt::AlignVCenter;
        caption = QFontMetrics(font).elidedText(caption, Qt::ElideRight, rect.width());
    } else {
        // Without the single-line flag the caption starts at the top, as text drawing does.
        flags |= Qt::AlignTop;
        if (textFormat_ & kWordBreak) flags |= Qt::TextWordWrap;
    }
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawText(rect, flags, caption);
}

void CBitmapBtn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap& picture = StateImage(ChosenPicture());
    if (picture.isNull()) painter.fillRect(rect(), Qt::black);
    painter.drawPixmap(0, 0, picture);
    if (!text().isEmpty()) DrawCaption(painter);
}

void CBitmapBtn::BeginHover() {
    hover_ = 1;
    update();
}

void CBitmapBtn::EndHover() {
    if (!hover_) return;
    hover_ = 0;
    leftButtonHeld_ = false;
    update();
}

void CBitmapBtn::mouseMoveEvent(QMouseEvent* event) {
    QAbstractButton::mouseMoveEvent(event);
    // Focus loss clears hover_ but not the held flag; until the flag is cleared, moves then
    // neither restart the hover nor get reported.
    if (leftButtonHeld_ && !hover_) return;
    // During a press Qt keeps sending moves to this button, so the position can lie outside it.
    if (!rect().contains(event->position().toPoint())) {
        EndHover();
    } else if (!hover_) {
        BeginHover();
    }
    emit MouseMoved(event->buttons(), event->globalPosition().toPoint());
}

void CBitmapBtn::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    if (leftButtonHeld_ && !hover_) return;
    BeginHover();
}

void CBitmapBtn::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    EndHover();
}

void CBitmapBtn::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    hover_ = 0;
    update();
}

void CBitmapBtn::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (QWidget* owner = window(); owner && !owner->isActiveWindow()) owner->activateWindow();
        leftButtonHeld_ = true;
        update();
    }
    QAbstractButton::mousePressEvent(event);
}

void CBitmapBtn::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractButton::mouseReleaseEvent(event);
        return;
    }
    const QPointer<CBitmapBtn> alive(this);  // a click handler may close the window
    if (toggle_) {
        // A switch flips on every release it receives, also one off the button.
        setDown(false);
        // Flipped before the signal so that slots reading Checked() get the new state: from 0 it
        // becomes 1 and clicked(true) goes out.
        checked_ = checked_ ? 0 : 1;
        update();
        emit clicked(checked_ != 0);
    } else {
        QAbstractButton::mouseReleaseEvent(event);
    }
    // Once the slot has deleted the button, only the static flag may still be touched.
    if (!alive) {
        leftButtonHeld_ = false;
        return;
    }
    emit LeftButtonReleased();
    leftButtonHeld_ = false;
    update();
}

}  // namespace kestrava
