#include "configurator/panels/SettingsPanel.h"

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

}  // namespace kestrava
