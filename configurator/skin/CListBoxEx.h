#pragma once
// The configurator's list: text lines with an optional small picture in front, the owner's
// colours, and in-place editing of one item at a time. Item data is 32 bits; its low 16 bits
// name the item's picture (0 none, 1 no picture but the text indented as if there were one).

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>

namespace kestrava {

class CListBoxEx : public QListWidget {
    Q_OBJECT

  public:
    static constexpr int kMaxNewItemLength = 15;
    static constexpr int kMaxEditLength = 20;

    explicit CListBoxEx(QWidget* parent = nullptr);
    ~CListBoxEx() override;

    // Pictures items can show, by the id in their data's low 16 bits; black is transparent.
    static void RegisterItemPicture(quint16 id, const QImage& picture);

    int AddString(const QString& text, quint32 data = 0);
    int InsertString(int index, const QString& text, quint32 data = 0);
    void DeleteString(int index);
    QString GetText(int index) const;
    quint32 GetItemData(int index) const;
    void SetItemData(int index, quint32 data);
    int GetCount() const { return count(); }
    int GetCurSel() const { return currentRow(); }
    void SetCurSel(int index);

    // Appends an empty item and edits it (any text, at most 15 characters); nothing while an
    // edit is open.
    void AddItemAndEdit();
    // Edits the selected item (digits only, at most 20); nothing while an edit is open or
    // when nothing is selected.
    void EditSelectedItem();
    int EditingIndex() const { return editingIndex_; }
    QLineEdit* EditField() const { return edit_; }

    void SetListValue(int value) { listValue_ = value; }
    int ListValue() const { return listValue_; }
    void SetItemHeight(int height);
    int ItemHeight() const { return itemHeight_; }
    void SetPictureIndent(int indent);
    int PictureIndent() const { return pictureIndent_; }
    void SetSelectedTextColor(const QColor& colour);
    void SetNormalTextColor(const QColor& colour);
    void SetSelectionColor(const QColor& colour);
    void SetBackgroundBrush(const QBrush& brush);
    QColor SelectedTextColor() const { return selectedTextColor_; }
    QColor NormalTextColor() const { return normalTextColor_; }
    QColor SelectionColor() const { return selectionColor_; }

  signals:
    // An edit was committed with a non-empty text; index holds it now.
    void EditCommitted(int index, int listValue);
    // The Delete key went down while the list had the focus.
    void DeletePressed();
    // The right mouse button went down on the list.
    void RightButtonPressed(int listValue);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    friend class ListItemDelegate;
    void StartEdit(int index, const QRect& rect, bool digitsOnly, int maxLength);
    // Puts the field's text in place of the item; the new index, or -1 when it was emptied.
    int Commit();
    void CommitAndEnd();
    void EndEdit();

    int listValue_ = 0;
    int editingIndex_ = -1;
    QPointer<QLineEdit> edit_;
    int itemHeight_ = 18;
    QColor selectedTextColor_;
    QColor normalTextColor_;
    QColor selectionColor_;
    int pictureIndent_ = 16;
    QBrush backgroundBrush_;
};

}  // namespace kestrava
