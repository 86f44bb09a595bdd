#pragma once
// Pop-up menus in the configurator's colours: black items with white text, the selected item
// in the theme colour, separators as thin lines, the item in force in the theme colour, and a
// three-pixel frame. The menu's own style measures and draws items and frame.

#include <QFont>
#include <QMenu>

#include <cstdint>
#include <vector>

namespace kestrava {

// One item record: label, command id (0 separator, 1 hidden) and the in-force flag (1).
struct tagElement {
    QString text;
    quint32 id = 0;
    int current = -1;
};

// Item records in insertion order; the first record of an id wins.
class CMenuItemList {
  public:
    void Append(const tagElement& element) { elements_.push_back(element); }
    const tagElement* Find(quint32 id) const;
    std::size_t Size() const { return elements_.size(); }

  private:
    std::vector<tagElement> elements_;
};

class CExMenu : public QMenu {
    Q_OBJECT

  public:
    static constexpr quint32 kSeparatorId = 0;
    static constexpr quint32 kHiddenId = 1;
    static constexpr int kFrameWidth = 3;
    // The width of the configurator's menus; Qt leaves out items measured 0 wide, so a menu
    // without a width would open empty and still hold the keyboard and the pointer.
    static constexpr int kDefaultItemWidth = 135;

    // font: the items' font (the windows pass Arial, height 14, weight 400).
    explicit CExMenu(const QFont& font = QFont(), QWidget* parent = nullptr);
    ~CExMenu() override;

    // Appends an item; with subMenu it opens that menu. Returns its action.
    QAction* AppendItem(quint32 id, const QString& text, CExMenu* subMenu = nullptr, int current = -1);

    void SetItemWidth(int width);
    int ItemWidth() const { return itemWidth_; }
    int ItemHeight() const { return itemHeight_; }
    // The measured size of an item: (item width, 20), separators 5 high, hidden items 0.
    QSize MeasureItem(quint32 id) const;

    const CMenuItemList& Items() const { return items_; }
    // The label drawn for id ("" when it has no record) and whether it is the item in force.
    QString Label(quint32 id) const;
    bool IsCurrent(quint32 id) const;

    // Colour references 0x00BBGGRR.
    uint32_t BackgroundColor() const { return backgroundColor_; }
    uint32_t SelectedBackgroundColor() const { return selectedBackgroundColor_; }
    uint32_t SeparatorColor() const { return separatorColor_; }
    uint32_t TextColor() const { return textColor_; }
    void SetTextColor(uint32_t colorRef) { textColor_ = colorRef; }
    uint32_t SelectedTextColor() const { return selectedTextColor_; }

    // Shows the menu with its top-left corner at globalPos until an item is chosen or the menu
    // closes; the chosen item's id, or 0.
    quint32 TrackPopup(const QPoint& globalPos);

  signals:
    void ItemChosen(quint32 id);

  protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;

  private:
    int itemHeight_ = 18;
    uint32_t backgroundColor_ = 0x00000000;
    uint32_t selectedBackgroundColor_ = 0x000A51B2;
    uint32_t separatorColor_ = 0x000A51B2;
    uint32_t textColor_ = 0x00FFFFFF;
    uint32_t selectedTextColor_ = 0x00FFFFFF;
    int itemWidth_ = kDefaultItemWidth;
    CMenuItemList items_;
};

}  // namespace kestrava
