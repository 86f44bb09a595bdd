#pragma once
// The base of the four settings pages the main window hosts at (1, 100), one visible at a time.
// Each shows the working record through PutSettingToControl.

#include "configurator/skin/CExMenu.h"
#include "configurator/skin/SkinnedWindow.h"
#include "settings/SettingsRecord.h"

namespace kestrava {

class SettingsPanel : public SkinnedWindow {
    Q_OBJECT
  public:
    SettingsPanel(const char* skinFile, SettingsRecord& working, QWidget* parent);

    virtual void PutSettingToControl();
    // How often the panel was asked to show the working record.
    int RefreshCount() const { return refreshCount_; }

  protected:
    // For a page that loads its skin itself, to place its own controls.
    SettingsPanel(SettingsRecord& working, QWidget* parent);

    // The titles of the page's two cards, in the theme colour.
    static void PaintCardTitles(QPainter& painter, const QString& left, const QString& right);
    // A pop-up menu of items ({id, text}) at button's bottom-left corner until the user chooses
    // or leaves it; the chosen id, or 0.
    template <typename Items>
    quint32 ChooseFromMenu(const QWidget* button, const Items& items) {
        CExMenu menu(MenuFont(), this);
        for (const auto& item : items) menu.AppendItem(item.id, item.text);
        return TrackMenuBelow(menu, button);
    }

    // The font of the pages' pop-up menus.
    static QFont MenuFont();

    SettingsRecord& working_;

  private:
    static quint32 TrackMenuBelow(CExMenu& menu, const QWidget* button);

    int refreshCount_ = 0;
};

}  // namespace kestrava
