/*
 * Implements a list with rows painted by its own delegate and a line edit that opens in place over
 * one row. Each row holds a text and a 32-bit value that selects an optional picture from a table
 * shared by the lists. AddItemAndEdit and EditSelectedItem both end in StartEdit; from then on
 * eventFilter watches the field and finishes on Enter, Escape or focus loss. edit_ and
 * editingIndex_ are set together in StartEdit and reset in EndEdit, and while edit_ is set no
 * second edit starts.
 */
#include "configurator/skin/CListBoxEx.h"

#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "configurator/skin/SkinPicture.h"

namespace kestrava {

namespace {

constexpr int kDataRole = Qt::UserRole;

QHash<quint16, QPixmap>& ItemPictures() {
    static QHash<quint16, QPixmap> pictures;
    return pictures;
}

bool IsEnterKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

// Paints and sizes the rows from the list's current colours, height and indent, read afresh on
// each call, so a colour setter needs no more than a repaint.
class ListItemDelegate : public QStyledItemDelegate {
  public:
    explicit ListItemDelegate(CListBoxEx* list) : QStyledItemDelegate(list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return QSize(option.rect.width(), list_->itemHeight_);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!index.isValid()) return;
        const QRect item = option.rect;
        const quint32 data = index.data(kDataRole).toUInt();
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        if (selected) {
            painter->fillRect(item, list_->selectionColor_);
        } else if (list_->backgroundBrush_.style() != Qt::NoBrush) {
            painter->fillRect(item, list_->backgroundBrush_);
        }
        QColor text = selected ? list_->selectedTextColor_ : list_->normalTextColor_;
        if (!(index.flags() & Qt::ItemIsEnabled)) text = list_->palette().color(QPalette::Dark);
        int textLeft = item.left() + 5;
        // Value 0 means no picture and no indent, 1 an indent without picture; otherwise the low
        // 16 bits are the picture id, so 0x00020005 draws picture 5. An id that was not registered
        // still indents the text.
        if (data != 0) {
            const QPixmap picture = ItemPictures().value(static_cast<quint16>(data & 0xFFFF));
            if (data != 1 && !picture.isNull()) painter->drawPixmap(item.left() + 5, item.top() + 2, picture);
            textLeft += list_->pictureIndent_;
        }
        painter->setFont(list_->font());
        painter->setPen(text);
        painter->drawText(QRect(textLeft, item.top(), item.right() - textLeft + 1, item.height()),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

  private:
    CListBoxEx* list_;
};

CListBoxEx::CListBoxEx(QWidget* parent) : QListWidget(parent) {
    setFont(SkinFont(QStringLiteral("Arial"), 14, 400));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setUniformItemSizes(true);
    setItemDelegate(new ListItemDelegate(this));
    selectedTextColor_ = palette().color(QPalette::HighlightedText);
    normalTextColor_ = palette().color(QPalette::Text);
    selectionColor_ = palette().color(QPalette::Highlight);
}

CListBoxEx::~CListBoxEx() {
    editingIndex_ = -1;  // no commit from the field's focus loss while everything goes
    // The field is a child of the viewport and is destroyed after this body has run; its last
    // events must not come here.
    if (edit_) edit_->removeEventFilter(this);
}

void CListBoxEx::RegisterItemPicture(quint16 id, const QImage& picture) {
    QImage keyed = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < keyed.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        // Pure black becomes transparent whatever its alpha: 0xFF000000 turns into 0, while
        // 0xFF000001 stays.
        for (int x = 0; x < keyed.width(); ++x)
            if ((row[x] & 0x00FFFFFF) == 0) row[x] = 0;
    }
    ItemPictures().insert(id, QPixmap::fromImage(keyed));
}

int CListBoxEx::AddString(const QString& text, quint32 data) {
    return InsertString(count(), text, data);
}

int CListBoxEx::InsertString(int index, const QString& text, quint32 data) {
    // An index out of range appends, so the caller has to use the returned index: 9 in a list of 3
    // gives 3.
    if (index < 0 || index > count()) index = count();
    auto* item = new QListWidgetItem(text);
    item->setData(kDataRole, data);
    insertItem(index, item);
    return index;
}

void CListBoxEx::DeleteString(int index) {
    // takeItem hands over ownership and returns null for a bad index, which delete accepts.
    delete takeItem(index);
}

QString CListBoxEx::GetText(int index) const {
    const QListWidgetItem* entry = item(index);
    return entry ? entry->text() : QString();
}

quint32 CListBoxEx::GetItemData(int index) const {
    const QListWidgetItem* entry = item(index);
    return entry ? entry->data(kDataRole).toUInt() : 0;
}

void CListBoxEx::SetItemData(int index, quint32 data) {
    if (QListWidgetItem* entry = item(index)) entry->setData(kDataRole, data);
}

void CListBoxEx::SetCurSel(int index) {
    if (index >= 0 && index < count()) {
        setCurrentRow(index);
    } else {
        // Qt keeps selection and current row apart, and EditSelectedItem tests both, so both are
        // reset.
        clearSelection();
        setCurrentRow(-1);
    }
}

void CListBoxEx::SetItemHeight(int height) {
    itemHeight_ = height;
    doItemsLayout();
}
void CListBoxEx::SetPictureIndent(int indent) {
    pictureIndent_ = indent;
    viewport()->update();
}
void CListBoxEx::SetSelectedTextColor(const QColor& colour) {
    selectedTextColor_ = colour;
    viewport()->update();
}
void CListBoxEx::SetNormalTextColor(const QColor& colour) {
    normalTextColor_ = colour;
    viewport()->update();
}
void CListBoxEx::SetSelectionColor(const QColor& colour) {
    selectionColor_ = colour;
    viewport()->update();
}

void CListBoxEx::SetBackgroundBrush(const QBrush& brush) {
    backgroundBrush_ = brush;
    QPalette colours = palette();
    // The delegate fills just the rows; the base colour covers the area below them and is copied
    // to the edit field.
    colours.setBrush(QPalette::Base, brush);
    setPalette(colours);
}

void CListBoxEx::AddItemAndEdit() {
    if (edit_) return;
    const int index = AddString(QString(), 0);
    // Scroll first: visualItemRect gives viewport coordinates, which change with the scroll
    // position.
    scrollToItem(item(index));
    StartEdit(index, visualItemRect(item(index)).adjusted(1, 0, -2, 0), false, kMaxNewItemLength);
}

void CListBoxEx::EditSelectedItem() {
    const int index = currentRow();
    if (edit_ || index < 0 || !item(index)->isSelected()) return;
    scrollToItem(item(index));
    QRect rect = visualItemRect(item(index));
    // Starts the field where the delegate starts the text, so a picture stays visible beside it.
    if (GetItemData(index) != 0) rect.setLeft(rect.left() + pictureIndent_ + 5);
    StartEdit(index, rect, true, kMaxEditLength);
}

void CListBoxEx::StartEdit(int index, const QRect& rect, bool digitsOnly, int maxLength) {
    viewport()->update(visualItemRect(item(index)));
    editingIndex_ = index;
    edit_ = new QLineEdit(GetText(index), viewport());
    edit_->setGeometry(rect);
    edit_->setFont(font());
    // The list's own colours: the field would otherwise take the list's background with the
    // style's text colour, which may be the same (black on black).
    QPalette colours = edit_->palette();
    colours.setBrush(QPalette::Base, palette().brush(QPalette::Base));
    colours.setColor(QPalette::Text, normalTextColor_);
    colours.setColor(QPalette::Highlight, selectionColor_);
    colours.setColor(QPalette::HighlightedText, selectedTextColor_);
    edit_->setPalette(colours);
    edit_->setMaxLength(maxLength);
    if (digitsOnly) {
        edit_->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit_));
    }
    edit_->installEventFilter(this);
    edit_->show();
    edit_->selectAll();
    // The field needs the focus, because losing it is what commits an edit when the user clicks
    // elsewhere.
    edit_->setFocus(Qt::OtherFocusReason);
}

int CListBoxEx::Commit() {
    const QString text = edit_ ? edit_->text() : QString();
    // Read before the row goes, so the replacement keeps its value. Editing index 2 of 3 rows: the
    // delete leaves 2, and inserting at 2 puts the text back last.
    const quint32 data = GetItemData(editingIndex_);
    DeleteString(editingIndex_);
    if (text.isEmpty()) return -1;
    return InsertString(editingIndex_, text, data);
}

void CListBoxEx::EndEdit() {
    // Index and filter are cleared before hide(), which takes the focus away and would otherwise
    // commit a second time.
    editingIndex_ = -1;
    if (QLineEdit* field = edit_) {
        edit_ = nullptr;
        field->removeEventFilter(this);
        const bool hadFocus = field->hasFocus();
        field->hide();
        // This can run inside the field's own event handling, so the field must not be deleted on
        // the spot.
        field->deleteLater();
        // If the edit ended because the focus went elsewhere, it stays there.
        if (hadFocus) setFocus(Qt::OtherFocusReason);
    }
    viewport()->update();
}

void CListBoxEx::CommitAndEnd() {
    const int index = editingIndex_;
    const int inserted = Commit();
    // After an empty last row was removed, index equals the count and SetCurSel clears the
    // selection instead.
    SetCurSel(index);
    EndEdit();
    // Emitted last, when edit_ is null again, so a slot can start the next edit.
    if (inserted >= 0) emit EditCommitted(inserted, listValue_);
}

bool CListBoxEx::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_ || editingIndex_ < 0) return QListWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::KeyPress: {
            // Enter and Escape act on release and must not reach the dialog.
            const int key = static_cast<QKeyEvent*>(event)->key();
            return IsEnterKey(key) || key == Qt::Key_Escape;
        }
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (IsEnterKey(key)) {
                CommitAndEnd();
                return true;
            }
            if (key == Qt::Key_Escape) {
                DeleteString(editingIndex_);
                EndEdit();
                return true;
            }
            break;
        }
        case QEvent::FocusOut:
            CommitAndEnd();
            break;
        default:
            break;
    }
    return QListWidget::eventFilter(watched, event);
}

void CListBoxEx::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) emit DeletePressed();
    QListWidget::keyPressEvent(event);
}

void CListBoxEx::mousePressEvent(QMouseEvent* event) {
    // Sent before the base class moves the selection, so a directly connected slot sees the old
    // one.
    if (event->button() == Qt::RightButton) emit RightButtonPressed(listValue_);
    QListWidget::mousePressEvent(event);
}

void CListBoxEx::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // One step per wheel event, whatever the size of delta; with per-item scrolling that is one
    // row.
    verticalScrollBar()->triggerAction(delta > 0 ? QAbstractSlider::SliderSingleStepSub
                                                 : QAbstractSlider::SliderSingleStepAdd);
    event->accept();
}

}  // namespace kestrava
