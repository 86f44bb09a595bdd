/*
 * Keeps the lighting menus, the stored profile values and the captions in step through two tables,
 * kEffects and kLevels. Menu building walks them in order, StoreLightChoice goes from a menu id to
 * a stored value, and the caption functions go from a stored value back to a text. Nothing here
 * holds state; the texts come from the caller's list, except the fixed percentages.
 */
#include "configurator/panels/LightPanelCore.h"

namespace kestrava {
namespace {

// Text 1109 is list entry 9; QStringList::value gives an empty string for an entry the list lacks.
QString Text(const QStringList& texts, int number) {
    return texts.value(number - kFirstLightText);
}

struct EffectChoice {
    quint32 id;
    int effect;
    int text;
};
// In menu order; the first item is effect 2, not 1.
constexpr EffectChoice kEffects[] = {{2005, 2, 1109}, {2006, 1, 1110}, {2007, 3, 1111}};

struct LevelChoice {
    quint32 id;
    int level;
    int text;  // 0: the fixed percentage
    const char* fixed;
};
constexpr LevelChoice kLevels[] = {
    {2009, 1, 1103, ""}, {2010, 2, 0, "20%"}, {2011, 3, 0, "60%"}, {2012, 4, 0, "100%"}, {2013, 5, 1106, ""},
};
constexpr quint32 kHiddenEffectId = 2008;
constexpr int kHiddenEffect = 4;

QString LevelText(const LevelChoice& level, const QStringList& texts) {
    return level.text ? Text(texts, level.text) : QString::fromLatin1(level.fixed);
}

}  // namespace

std::vector<LightMenuItem> EffectMenuItems(const QStringList& texts) {
    std::vector<LightMenuItem> items;
    for (const EffectChoice& effect : kEffects) items.push_back({effect.id, Text(texts, effect.text)});
    return items;
}

std::vector<LightMenuItem> LevelMenuItems(const QStringList& texts) {
    std::vector<LightMenuItem> items;
    for (const LevelChoice& level : kLevels) items.push_back({level.id, LevelText(level, texts)});
    return items;
}

LightCaption StoreLightChoice(ProfileBlock& profile, quint32 id) {
    for (const EffectChoice& effect : kEffects) {
        if (effect.id != id) continue;
        profile.LtEffectType = effect.effect;
        return LightCaption::Effect;
    }
    for (const LevelChoice& level : kLevels) {
        if (level.id != id) continue;
        profile.iLtPulsation = level.level;
        return LightCaption::Level;
    }
    // Menu id 2008 is in neither table, so it is handled after both searches.
    if (id == kHiddenEffectId) profile.LtEffectType = kHiddenEffect;
    return LightCaption::None;
}

QString EffectCaption(int effect, const QStringList& texts) {
    for (const EffectChoice& choice : kEffects)
        if (choice.effect == effect) return Text(texts, choice.text);
    return {};
}

QString LevelCaption(int level, const QStringList& texts) {
    for (const LevelChoice& choice : kLevels)
        if (choice.level == level) return LevelText(choice, texts);
    // Level 0 or 9 ends here and reads as level 1 does.
    return LevelText(kLevels[0], texts);
}

// Keyboard number 2 becomes effect 5, which has no kEffects row, so its caption is empty; 0 or 7
// becomes effect 1.
int EffectFromKeyboard(uint64_t wParam) {
    switch (wParam) {
        case 1:
            return 2;
        case 2:
            return 5;
        case 3:
            return 3;
        case 4:
            return 4;
        default:
            return 1;
    }
}

}  // namespace kestrava
