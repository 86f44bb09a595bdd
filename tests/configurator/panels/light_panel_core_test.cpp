// The lighting page's decisions: menu items, what a choice stores, the captions of stored values
// and the effect a keyboard notification names.

#include <gtest/gtest.h>

#include <memory>

#include "configurator/panels/LightPanelCore.h"

namespace kestrava {
namespace {

// Text number n reads "Tn", so a wrong index shows in the failure.
QStringList NumberedTexts() {
    QStringList texts;
    // Index 0 holds the text numbered kFirstLightText, so a text is found at its number minus
    // kFirstLightText.
    for (int i = 0; i < kLightTextCount; ++i) texts << QStringLiteral("T%1").arg(kFirstLightText + i);
    return texts;
}

// Returns a copy of profile 0 with its defaults. The record it came from is freed on return, so a
// test can change the profile without touching anything shared.
std::unique_ptr<ProfileBlock> FreshProfile() {
    auto record = std::make_unique<SettingsRecord>();
    ClearRecord(*record);
    SetAllProfileDefaults(*record);
    return std::make_unique<ProfileBlock>(record->Profiles[0]);
}

// The ids run on in menu order, but 2008 is in neither menu. The percentages are fixed strings and
// do not come from the text list, unlike the T captions around them.
TEST(LightPanelCore, MenusListTheirItemsInOrder) {
    const QStringList texts = NumberedTexts();
    const std::vector<LightMenuItem> effects = EffectMenuItems(texts);
    const std::vector<LightMenuItem> levels = LevelMenuItems(texts);
    const struct {
        // Only refers to the vectors above, which must outlive this table.
        const std::vector<LightMenuItem>& items;
        std::vector<std::pair<quint32, QString>> expected;
    } menus[] = {
        {effects, {{2005, "T1109"}, {2006, "T1110"}, {2007, "T1111"}}},
        {levels, {{2009, "T1103"}, {2010, "20%"}, {2011, "60%"}, {2012, "100%"}, {2013, "T1106"}}},
    };
    for (const auto& menu : menus) {
        ASSERT_EQ(menu.items.size(), menu.expected.size());
        for (std::size_t i = 0; i < menu.items.size(); ++i) {
            EXPECT_EQ(menu.items[i].id, menu.expected[i].first) << i;
            EXPECT_EQ(menu.items[i].text, menu.expected[i].second) << i;
        }
    }
}

// Level ids map straight on, id minus 2008, so 2011 stores 3. Effect ids do not: 2005 stores 2 and
// 2006 stores 1, in line with the menu's order. The returned caption tells the caller which button
// to refresh.
TEST(LightPanelCore, EveryChoiceStoresItsValueAndNamesItsCaption) {
    // No choice stores this value, so a write to the wrong field shows up, as does a write by an
    // unknown id.
    constexpr int kUntouched = -7;
    const struct {
        quint32 id;
        LightCaption caption;
        int effect;
        int level;
    } cases[] = {
        {2005, LightCaption::Effect, 2, kUntouched},  // the first item is effect 2
        {2006, LightCaption::Effect, 1, kUntouched},
        {2007, LightCaption::Effect, 3, kUntouched},
        {2008, LightCaption::None, 4, kUntouched},  // offered by no menu, shown by no caption
        {2009, LightCaption::Level, kUntouched, 1},
        {2010, LightCaption::Level, kUntouched, 2},
        {2011, LightCaption::Level, kUntouched, 3},
        {2012, LightCaption::Level, kUntouched, 4},
        {2013, LightCaption::Level, kUntouched, 5},
        {2004, LightCaption::None, kUntouched, kUntouched},
        {2014, LightCaption::None, kUntouched, kUntouched},
        {0, LightCaption::None, kUntouched, kUntouched},
    };
    for (const auto& c : cases) {
        auto profile = FreshProfile();
        profile->LtEffectType = kUntouched;
        profile->iLtPulsation = kUntouched;
        EXPECT_EQ(StoreLightChoice(*profile, c.id), c.caption) << c.id;
        EXPECT_EQ(profile->LtEffectType, c.effect) << c.id;
        EXPECT_EQ(profile->iLtPulsation, c.level) << c.id;
    }
}

// Unknown values are handled differently: an effect outside 1 to 3 has an empty caption, while a
// level outside 1 to 5 reads like level 1, T1103.
TEST(LightPanelCore, CaptionsOfStoredValues) {
    const QStringList texts = NumberedTexts();
    const struct {
        int value;
        QString effect;
        QString level;
    } cases[] = {
        {1, "T1110", "T1103"}, {2, "T1109", "20%"}, {3, "T1111", "60%"}, {4, "", "100%"},
        {5, "", "T1106"},      {0, "", "T1103"},    {6, "", "T1103"},    {-1, "", "T1103"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EffectCaption(c.value, texts), c.effect) << c.value;
        EXPECT_EQ(LevelCaption(c.value, texts), c.level) << c.value;
    }
}

// T1110 is the caption of effect 1 and 20% that of level 2, so these are the stored defaults.
TEST(LightPanelCore, AFreshProfileShowsSteadyAtTwentyPercent) {
    const QStringList texts = NumberedTexts();
    auto profile = FreshProfile();
    EXPECT_EQ(EffectCaption(profile->LtEffectType, texts), "T1110");
    EXPECT_EQ(LevelCaption(profile->iLtPulsation, texts), "20%");
}

// The five texts kept still include T1103, so level 1 has its caption, while T1110 and T1106 lie
// beyond the end and come back empty.
TEST(LightPanelCore, AShortTextListGivesEmptyCaptionsNotACrash) {
    const QStringList texts = NumberedTexts().mid(0, 5);
    EXPECT_EQ(EffectCaption(1, texts), "");
    EXPECT_EQ(LevelCaption(5, texts), "");
    EXPECT_EQ(LevelCaption(1, texts), "T1103");
}

// The notification's number is not the stored effect: 1 becomes 2 and 2 becomes 5, while 3 and 4
// stay. Other numbers, such as 0 and 9, fall back to effect 1. Effects 4 and 5 have no caption, so
// the text is empty for them.
TEST(LightPanelCore, KeyboardNotificationsNameTheStoredEffectAndItsCaption) {
    const QStringList texts = NumberedTexts();
    const struct {
        uint64_t wParam;
        int effect;
        QString caption;
    } cases[] = {
        {1, 2, "T1109"}, {2, 5, ""}, {3, 3, "T1111"}, {4, 4, ""}, {0, 1, "T1110"}, {9, 1, "T1110"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EffectFromKeyboard(c.wParam), c.effect) << c.wParam;
        EXPECT_EQ(EffectCaption(EffectFromKeyboard(c.wParam), texts), c.caption) << c.wParam;
    }
}

}  // namespace
}  // namespace kestrava
