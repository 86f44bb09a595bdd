// The card titles the lighting and advanced pages paint over their backgrounds: in the theme
// colour, from the page's own texts, at the top-left of each card.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "configurator/panels/CDlgAdvCtrlPanel.h"
#include "configurator/panels/CDlgLightCtrlPanel.h"
#include "configurator/skin/LanguageStrings.h"
#include "configurator/skin/SkinPicture.h"
#include "platform/text/StringTable.h"
#include "tests/configurator/panels/PanelsTestSupport.h"

namespace kestrava {
namespace {

// Pixels close to the theme colour: the titles' strokes.
int ThemePixels(const QImage& image, const QRect& area) {
    const QColor theme = ColorFromRef(kThemeColorRef);
    int count = 0;
    // Bottom and right of a QRect are inside it, so the loops include them: a title area at 73,
    // 100 of 120 by 17 covers columns 73 to 192 and rows 100 to 116.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Each channel may be up to 15 off, which also takes in strokes slightly blended with
            // the background. The comparison counts as 0 or 1.
            count += std::abs(pixel.red() - theme.red()) < 16 &&
                     std::abs(pixel.green() - theme.green()) < 16 &&
                     std::abs(pixel.blue() - theme.blue()) < 16;
        }
    return count;
}

TEST(PageTitles, EachCardShowsItsTitleInTheThemeColour) {
    testing::EnsurePanelsApplication();
    using Make = std::function<std::unique_ptr<SettingsPanel>(const StringTable&, SettingsRecord&)>;
    // Pages are kept as factories because each is built twice, once with the program's texts and
    // once with none.
    const struct {
        const char* page;
        Make make;
    } pages[] = {
        {"lighting", [](const StringTable& t,
                        SettingsRecord& r) { return std::make_unique<CDlgLightCtrlPanel>(t, r, nullptr); }},
        {"advanced", [](const StringTable& t,
                        SettingsRecord& r) { return std::make_unique<CDlgAdvCtrlPanel>(t, r, nullptr); }},
    };
    auto record = std::make_unique<SettingsRecord>();
    ClearRecord(*record);
    SetAllProfileDefaults(*record);
    record->CurrentProfile = 0;
    const QRect titles[] = {QRect(73, 100, 120, 17), QRect(435, 100, 120, 17)};
    for (const auto& p : pages) {
        // The temporary page lives until the end of the statement, long enough for grab to draw it
        // without showing it.
        const QImage with = p.make(ProgramStringTable(), *record)->grab().toImage();
        // With this variable set, even to nothing, the page with its titles is also saved for a
        // look by eye.
        if (qEnvironmentVariableIsSet("KESTRAVA_SAVE_SHOTS"))
            with.save(QStringLiteral("/tmp/page_%1.png").arg(p.page));
        // The same page without texts gives the theme-coloured pixels that the background itself
        // has, so only the difference counts as title.
        const QImage without = p.make(StringTable(), *record)->grab().toImage();
        // A title must add more than 40 such pixels inside its area. Moved up by 14, the area
        // covers rows 86 to 102, where texts must make no difference.
        for (const QRect& title : titles) {
            EXPECT_GT(ThemePixels(with, title), ThemePixels(without, title) + 40)
                << p.page << " at " << title.x();
            // Nothing of it strays above the card's title line.
            EXPECT_EQ(ThemePixels(with, title.translated(0, -14)),
                      ThemePixels(without, title.translated(0, -14)))
                << p.page;
        }
    }
}

}  // namespace
}  // namespace kestrava
