/*
 * Builds pop-up menus whose look comes from one shared proxy style that acts on CExMenu widgets
 * and hands other widgets to the base style. AppendItem keeps a record of label, id and in-force
 * flag and creates a Qt action that carries the id. When Qt measures or paints an item,
 * initStyleOption finds the record by that id and puts label and flag into the style option, which
 * DrawItem then reads. A choice comes back as the id, through ItemChosen and as the result of
 * TrackPopup.
 */
#include "configurator/skin/CExMenu.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include "configurator/skin/SkinPicture.h"

namespace kestrava {

namespace {

// Draws every CExMenu: items, empty area, panel and the three-pixel frame.
class ExMenuStyle : public QProxyStyle {
  public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (qobject_cast<const CExMenu*>(widget)) {
            switch (metric) {
                case PM_MenuPanelWidth:
                    return CExMenu::kFrameWidth;
                case PM_MenuHMargin:
                case PM_MenuVMargin:
                case PM_MenuDesktopFrameWidth:
                    return 0;
                default:
                    break;
            }
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        const auto* menu = qobject_cast<const CExMenu*>(widget);
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type == CT_MenuItem && menu && item) {
            // The style option does not carry the command id, so 2 stands for an ordinary item,
            // being neither the separator nor the hidden id. With the default width this gives 135
            // by 20, and 135 by 5 for a separator. Hidden items are invisible actions, which Qt
            // leaves out of the layout.
            return menu->MeasureItem(
                item->menuItemType == QStyleOptionMenuItem::Separator ? CExMenu::kSeparatorId : quint32{2});
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // No mask, so the menu window keeps its full rectangle and the square corners of the
        // frame.
        if (hint == SH_Menu_Mask && qobject_cast<const CExMenu*>(widget)) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        const auto* menu = qobject_cast<const CExMenu*>(widget);
        if (menu && element == PE_PanelMenu) {
            painter->fillRect(option->rect, ColorFromRef(menu->BackgroundColor()));
            return;
        }
        if (menu && element == PE_FrameMenu) {
            DrawFrame(painter, QRect(QPoint(0, 0), widget->size()));
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* menu = qobject_cast<const CExMenu*>(widget);
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (menu && element == CE_MenuEmptyArea) {
            painter->fillRect(option->rect, ColorFromRef(menu->BackgroundColor()));
            return;
        }
        if (menu && item && element == CE_MenuItem) {
            DrawItem(*menu, *item, painter);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

  private:
    static void DrawFrame(QPainter* painter, QRect rect) {
        painter->save();
        painter->setBrush(Qt::NoBrush);
        const uint32_t colours[] = {kThemeColorRef, 0x00121212, 0x00121212};
        for (uint32_t colour : colours) {
            painter->setPen(QPen(ColorFromRef(colour), 0));
            // drawRect with a one-pixel pen reaches one pixel past the width and height, hence the
            // minus one. A 141 wide menu gets its first outline on columns 0 to 140 and the next
            // on 1 to 139; three rounds fill kFrameWidth.
            painter->drawRect(rect.adjusted(0, 0, -1, -1));
            rect.adjust(1, 1, -1, -1);
        }
        painter->restore();
    }

    static void DrawItem(const CExMenu& menu, const QStyleOptionMenuItem& item, QPainter* painter) {
        const QRect rect = item.rect;
        painter->save();
        if (item.menuItemType == QStyleOptionMenuItem::Separator) {
            painter->fillRect(rect, ColorFromRef(menu.BackgroundColor()));
            painter->setPen(QPen(ColorFromRef(menu.SeparatorColor()), 0));
            const int y = rect.top() + rect.height() / 2;
            painter->drawLine(rect.left(), y, rect.right(), y);
            painter->restore();
            return;
        }
        const bool selected = item.state & QStyle::State_Selected;
        painter->fillRect(rect,
                          ColorFromRef(selected ? menu.SelectedBackgroundColor() : menu.BackgroundColor()));
        uint32_t text = selected ? menu.SelectedTextColor() : menu.TextColor();
        // Comes after the selection test, so the item in force keeps this colour while selected
        // too; the sub-menu arrow below uses the same one.
        if (item.checked) text = kThemeColorRef;  // the item in force
        painter->setPen(ColorFromRef(text));
        painter->setFont(item.font);
        const QFontMetrics metrics(item.font);
        const int y = rect.top() + (rect.height() - metrics.height()) / 2;
        painter->drawText(QRect(rect.left() + 2, y, rect.width() - 2, metrics.height()),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, item.text);
        if (item.menuItemType == QStyleOptionMenuItem::SubMenu) {
            // The sub-menu arrow: a small triangle near the right edge.
            const int midY = rect.top() + rect.height() / 2;
            const int left = rect.right() - 10;
            QPainterPath arrow;
            arrow.moveTo(left, midY - 4);
            arrow.lineTo(left + 4, midY);
            arrow.lineTo(left, midY + 4);
            arrow.closeSubpath();
            painter->setPen(Qt::NoPen);
            painter->fillPath(arrow, ColorFromRef(text));
        }
        painter->restore();
    }
};

ExMenuStyle* SharedMenuStyle() {
    static ExMenuStyle* style = [] {
        auto* made = new ExMenuStyle;
        // QWidget::setStyle does not take ownership, so the style needs a parent of its own; the
        // application object must exist before the first menu.
        made->setParent(qApp);  // lives as long as the application
        return made;
    }();
    return style;
}

}  // namespace

// Linear search. The pointer goes into the vector, so a later Append can leave it dangling.
const tagElement* CMenuItemList::Find(quint32 id) const {
    for (const tagElement& element : elements_)
        if (element.id == id) return &element;
    return nullptr;
}

CExMenu::CExMenu(const QFont& font, QWidget* parent) : QMenu(parent) {
    setStyle(SharedMenuStyle());
    setFont(font);
    // Qt would otherwise merge neighbouring separators and hide those at either end.
    setSeparatorsCollapsible(false);
    connect(this, &QMenu::triggered, this,
            [this](QAction* action) { emit ItemChosen(action->data().toUInt()); });
}

CExMenu::~CExMenu() = default;

QAction* CExMenu::AppendItem(quint32 id, const QString& text, CExMenu* subMenu, int current) {
    items_.Append(tagElement{text, id, current});
    // addMenu returns the sub-menu's own action and does not take ownership of the sub-menu. With
    // a sub-menu, ids 0 and 1 give an ordinary visible entry.
    QAction* action = subMenu ? addMenu(subMenu) : addAction(text);
    action->setText(text);
    action->setData(id);
    if (id == kSeparatorId && !subMenu) action->setSeparator(true);
    if (id == kHiddenId && !subMenu) action->setVisible(false);
    return action;
}

void CExMenu::SetItemWidth(int width) {
    itemWidth_ = width;
    updateGeometry();
}

QSize CExMenu::MeasureItem(quint32 id) const {
    if (id == kSeparatorId) return QSize(itemWidth_, 5);
    if (id == kHiddenId) return QSize(itemWidth_, 0);
    return QSize(itemWidth_, itemHeight_ + 2);
}

QString CExMenu::Label(quint32 id) const {
    const tagElement* element = items_.Find(id);
    return element ? element->text : QString();
}

bool CExMenu::IsCurrent(quint32 id) const {
    const tagElement* element = items_.Find(id);
    return element && element->current == 1;
}

void CExMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenu::initStyleOption(option, action);
    const quint32 id = action->data().toUInt();
    // Must follow the base call, which fills the option from the action. The label is the first
    // record's: two items appended with id 7 as A and B are both drawn as A.
    option->text = Label(id);
    option->checkType = QStyleOptionMenuItem::NotCheckable;
    option->checked = IsCurrent(id);
}

quint32 CExMenu::TrackPopup(const QPoint& globalPos) {
    // Runs its own event loop until the menu closes. A closed menu yields 0, so an item that can
    // be chosen needs a non-zero id to be told apart from a cancel.
    const QAction* chosen = exec(globalPos);
    return chosen ? chosen->data().toUInt() : 0;
}

}  // namespace kestrava
