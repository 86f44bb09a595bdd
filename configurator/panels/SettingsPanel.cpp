/*
 * Common ground of the settings pages: both constructors bind the page to the caller's working
 * record and leave it hidden, and the rest is shared painting and menu placement. An override of
 * PutSettingToControl that does not call this one loses the refresh count and the repaint request.
 */
#include "configurator/panels/SettingsPanel.h"

#include <QPainter>

#include "configurator/skin/SkinPicture.h"

namespace kestrava {

SettingsPanel::SettingsPanel(const char* skinFile, SettingsRecord& working, QWidget* parent)
    : SkinnedWindow(parent, Kind::Panel), working_(working) {
    LoadWindowSkin(QString::fromLatin1(skinFile));
    hide();
}

SettingsPanel::SettingsPanel(SettingsRecord& working, QWidget* parent)
    : SkinnedWindow(parent, Kind::Panel), working_(working) {
    hide();
}

void SettingsPanel::PutSettingToControl() {
    ++refreshCount_;
    update();
}

void SettingsPanel::PaintCardTitles(QPainter& painter, const QString& left, const QString& right) {
    constexpr int kTop = 100;
    painter.setFont(SkinFont(QStringLiteral("Arial"), 15, 800));
    painter.setPen(ColorFromRef(kThemeColorRef));
    // Measured after setFont, since the metrics follow the painter's current font.
    const int height = painter.fontMetrics().height();
    painter.drawText(QRect(73, kTop, 330, height), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, left);
    painter.drawText(QRect(435, kTop, 330, height), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, right);
}

QFont SettingsPanel::MenuFont() {
    return SkinFont(QStringLiteral("Arial"), 14, 400);
}

quint32 SettingsPanel::TrackMenuBelow(CExMenu& menu, const QWidget* button) {
    // The button's own coordinates are turned into screen coordinates, so the menu's corner meets
    // the button's lower left one.
    return menu.TrackPopup(button->mapToGlobal(QPoint(0, button->height())));
}

}  // namespace kestrava
