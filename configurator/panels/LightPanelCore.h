#pragma once
// What the lighting page decides, without widgets: the menus' items, what a chosen item
// stores, the captions of the stored values and the effect a keyboard notification names.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

#include "settings/SettingsRecord.h"

namespace kestrava {

// The page's texts: list index i holds text number kFirstLightText + i.
constexpr int kFirstLightText = 1100;
constexpr int kLightTextCount = 14;

struct LightMenuItem {
    quint32 id = 0;
    QString text;
};

// The effect menu (2005, 2006, 2007) and the level menu (2009 .. 2013), in showing order.
std::vector<LightMenuItem> EffectMenuItems(const QStringList& texts);
std::vector<LightMenuItem> LevelMenuItems(const QStringList& texts);

// Which caption a stored menu choice changes.
enum class LightCaption { None, Effect, Level };

// Stores the value of menu item id in profile. Id 2008 stores effect 4 and changes no caption;
// ids outside 2005 .. 2013 store nothing.
LightCaption StoreLightChoice(ProfileBlock& profile, quint32 id);

// "" for an effect other than 1, 2 or 3; the off text (1103) for a level other than 2 .. 5.
QString EffectCaption(int effect, const QStringList& texts);
QString LevelCaption(int level, const QStringList& texts);

// The effect stored for a lighting effect chosen on the keyboard (its notification's wParam).
int EffectFromKeyboard(uint64_t wParam);

}  // namespace kestrava
