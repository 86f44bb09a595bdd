// The macro keys page offscreen: captions, the menu a click opens and where, what a choice
// stores, the macro manager request and the keys the page swallows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <memory>

#include "configurator/panels/CDlgMacroCtrlPanel.h"
#include "configurator/skin/CExMenu.h"
#include "configurator/skin/SkinPicture.h"
#include "platform/text/StringTable.h"
#include "tests/configurator/panels/PanelsTestSupport.h"

namespace kestrava {
namespace {

// What a shown menu held: the labels of its items, sub-menus in [].
QString Describe(const QMenu& menu) {
    // Recurses into sub-menus, so a whole menu becomes one string that can still be compared after
    // the menu itself is gone.
    QStringList items;
    for (QAction* action : menu.actions()) {
        QString item = action->isSeparator() ? QStringLiteral("-") : action->text();
        if (action->menu()) item += "[" + Describe(*action->menu()) + "]";
        items << item;
    }
    return items.join(", ");
}

// Runs the page over a record, a library with the macro Fire, and a menu runner that replaces the
// real popup. A click goes through the page's own handling to the runner, which notes the menu's
// text and position and returns answer_ as the chosen id; the test then looks at the record and
// the captions.
class MacroPanel : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::EnsurePanelsApplication();
        ClearRecord(*record_);
        SetAllProfileDefaults(*record_);
        // The tests work in profile 1, which Key() also reads, so a page that used profile 0 by
        // mistake would be noticed.
        record_->CurrentProfile = 1;
        AddNamedMacro(library_, u"Fire");
        library_.At(0).ItemEventCount = 2;
        library_.At(0).ItemEvents[0] = {0x04, 1, 200};
        library_.At(0).ItemEvents[1] = {0x04, 2, 0};
        panel_ = std::make_unique<CDlgMacroCtrlPanel>(*record_, library_, nullptr);
        // Stands in for the popup, which would otherwise wait for a user. The menu is described
        // inside the call, while it is sure to exist.
        panel_->SetMenuRunner([this](CExMenu& menu, const QPoint& at) {
            menus_ << Describe(menu);
            at_ = at;
            return answer_;
        });
        panel_->show();
        panel_->PutSettingToControl();
    }

    QStringList Captions() const {
        QStringList captions;
        for (int i = 0; i < kMacroKeyCount; ++i) captions << panel_->MacroKeyButton(i)->text();
        return captions;
    }
    // Returns once the click has been handled, menu and choice included, so menus_, at_ and the
    // record can be checked straight after it.
    void Click(int key) { QTest::mouseClick(panel_->MacroKeyButton(key), Qt::LeftButton); }
    MacroKeyInfo& Key(int i) { return record_->Profiles[1].MacroKeyInfo[i]; }

    std::unique_ptr<SettingsRecord> record_ = std::make_unique<SettingsRecord>();
    MacroLibrary library_;
    std::unique_ptr<CDlgMacroCtrlPanel> panel_;
    QStringList menus_;
    QPoint at_;
    uint32_t answer_ = 0;
};

TEST_F(MacroPanel, ButtonsSitAtTheirSkinEntriesAndShowTheKeys) {
    for (int i = 0; i < kMacroKeyCount; ++i)
        EXPECT_EQ(panel_->MacroKeyButton(i)->geometry(),
                  SkinRect(panel_->ButtonPos(CDlgMacroCtrlPanel::kFirstMacroKeyButton + i)))
            << i;
    EXPECT_EQ(Captions(), QStringList({"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5", "Ctrl+6"}));
    Key(0).Kind = 1;
    Key(4).Kind = 6;
    Key(4).KeyCode = 0xB2;
    record_->Profiles[0].MacroKeyInfo[5].Kind = 1;  // another profile: not shown
    // The captions are taken from the record at this call; writing to the record alone does not
    // change them.
    panel_->PutSettingToControl();
    EXPECT_EQ(Captions(), QStringList({"No function", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Mute", "Ctrl+6"}));
}

TEST_F(MacroPanel, MenuOpensUnderTheButtonWithEverythingAKeyCanBe) {
    Click(1);
    ASSERT_EQ(menus_.size(), 1);
    EXPECT_EQ(menus_[0],
              "Macros[Macro Manager..., -, Fire], "
              "Media functions[Mute, Volume up, Volume down, Media player, Previous track, Next track, "
              "Play / Pause, Stop], "
              "Windows functions[Close window, Refresh, Search, Scroll down, Scroll right, Show desktop, "
              "Run..., E-mail, File Explorer, Calculator], "
              "-, Factory setting, Key combination..., No function");
    const QRect button = panel_->MacroKeyButton(1)->geometry();
    // bottomLeft() of a QRect is still inside the button, on its last row of pixels, so one more
    // pixel down is the first row below it.
    EXPECT_EQ(at_, panel_->mapToGlobal(button.bottomLeft() + QPoint(0, 1)));
    EXPECT_EQ(panel_->MenuKeyIndex(), 1);
    // Compared byte for byte, so a difference in any field of the key's entry would show.
    EXPECT_EQ(std::memcmp(&CDlgMacroCtrlPanel::LastMenuEntry(), &Key(1), sizeof(MacroKeyInfo)), 0);
}

TEST_F(MacroPanel, AFullProfileOffersNoFunctions) {
    // Occupies the 32 standard key entries. The media and Windows functions then disappear from
    // the menu, while macros and key combinations are still offered.
    for (int i = 0; i < 32; ++i) record_->Profiles[1].standardkey[i] = 0x2C;
    Click(0);
    ASSERT_EQ(menus_.size(), 1);
    EXPECT_EQ(menus_[0],
              "Macros[Macro Manager..., -, Fire], -, Factory setting, Key combination..., No function");
}

TEST_F(MacroPanel, ChoosingAMacroBindsItAndMarksIt) {
    // Fire is the first macro in the library, so it answers to the first macro id.
    answer_ = kIdFirstMacro;
    Click(2);
    EXPECT_EQ(Key(2).Kind, 3);
    // The key receives the macro's events themselves, delay included, and not just its name. The
    // change is flagged under [profile][key].
    EXPECT_EQ(Key(2).EventCount, 2);
    EXPECT_EQ(Key(2).Events[0].Delay, 200);
    EXPECT_EQ(record_->MacroKeyChanged[1][2], 1);
    EXPECT_EQ(Captions().at(2), "Fire");

    // Opened again, the real menu marks Fire as the macro in force.
    bool fireInForce = false;
    panel_->SetMenuRunner([&](CExMenu& menu, const QPoint&) {
        // The macros are the first entry of the menu. The mark is read inside the runner because
        // the menu need not outlive the call.
        const auto* macros = static_cast<const CExMenu*>(menu.actions().at(0)->menu());
        fireInForce = macros->IsCurrent(kIdFirstMacro) && !macros->IsCurrent(kIdMacroManager);
        return 0u;
    });
    Click(2);
    EXPECT_TRUE(fireInForce);
}

TEST_F(MacroPanel, KeyCombinationComesFromTheDialog) {
    KeyCombination asked;
    panel_->SetCombinationAsker([&](QWidget* owner, KeyCombination& combination) {
        EXPECT_EQ(owner, panel_.get());
        asked = combination;
        combination.keyCode = 0x0A;
        combination.shift = true;
        return true;
    });
    answer_ = kIdKeyCombination;
    Click(1);
    // The dialog starts from what the key holds at that moment, the factory Ctrl+2 of key 1. The
    // answer adds Shift and changes the key, so the stored modifiers become 3, Ctrl and Shift
    // together.
    EXPECT_EQ(asked, (KeyCombination{0x1F, false, true}));
    EXPECT_EQ(Key(1).Modifiers, 3);
    EXPECT_EQ(Key(1).KeyCode, 0x0A);
    EXPECT_EQ(Captions().at(1), "Ctrl+Shift+G");
}

TEST_F(MacroPanel, MacroManagerIsRequestedAndTheKeyKept) {
    QSignalSpy requests(panel_.get(), &CDlgMacroCtrlPanel::MacroManagerRequested);
    answer_ = kIdMacroManager;
    Click(3);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.at(0).at(0).value<QWidget*>(), panel_.get());
    // Asking for the manager is not a choice for the key: it keeps its key combination and is not
    // flagged as changed.
    EXPECT_EQ(Key(3).Kind, 2);
    EXPECT_EQ(record_->MacroKeyChanged[1][3], 0);
}

TEST_F(MacroPanel, TheRealMenuShowsUnderTheButtonAndTakesAClick) {
    panel_->SetMenuRunner([](CExMenu& menu, const QPoint& at) { return menu.TrackPopup(at); });
    QPoint shownAt;
    // Must be queued before the click, which does not return until the menu closes; the timer
    // fires in the menu's own event loop. Capturing locals by reference is sound because that
    // happens while this function is still waiting in Click.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        shownAt = menu->pos();
        QAction* noFunction = menu->actions().last();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(noFunction).center());
    });
    Click(5);
    const QRect button = panel_->MacroKeyButton(5)->geometry();
    EXPECT_EQ(shownAt, panel_->mapToGlobal(button.bottomLeft() + QPoint(0, 1)));
    EXPECT_EQ(Key(5).Kind, 1);
    EXPECT_EQ(Captions().at(5), "No function");
}

TEST_F(MacroPanel, EnterEscapeSpaceAndDeleteDoNothing) {
    testing::KeyWitnessWindow window;
    // setParent hides a widget, hence the second show() on the panel. As a child, the panel would
    // pass keys it ignores up to the window, which lists them in keys.
    panel_->setParent(&window);
    window.show();
    panel_->show();
    CBitmapBtn* button = panel_->MacroKeyButton(0);
    QSignalSpy clicks(button, &CBitmapBtn::clicked);
    button->setFocus();
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Space, Qt::Key_Delete}) {
        // Sent to the focused button and to the page itself, since either could let a key through.
        QTest::keyClick(button, static_cast<Qt::Key>(key));
        QTest::keyClick(panel_.get(), static_cast<Qt::Key>(key));
    }
    EXPECT_EQ(clicks.size(), 0) << "Space does not press the focused button";
    EXPECT_TRUE(menus_.isEmpty());
    EXPECT_TRUE(window.keys.isEmpty()) << "keys reached the main window, first " << window.keys.value(0);
    EXPECT_TRUE(window.isVisible());
    // The window is a local and is destroyed before panel_. Were the panel still its child, the
    // window would delete it and the unique_ptr would delete it a second time.
    panel_->setParent(nullptr);
}

TEST_F(MacroPanel, TitleIsPaintedInTheThemeColour) {
    // Counts pixels within 16 of the theme colour in each channel, in the area of the title; the
    // tolerance admits slightly blended text edges.
    const auto themePixels = [](const QImage& image) {
        const QColor theme = ColorFromRef(kThemeColorRef);
        int count = 0;
        for (int y = 15; y < 40; ++y)
            for (int x = 39; x < 200; ++x) {
                const QColor p = image.pixelColor(x, y);
                count += std::abs(p.red() - theme.red()) < 16 && std::abs(p.green() - theme.green()) < 16 &&
                         std::abs(p.blue() - theme.blue()) < 16;
            }
        return count;
    };
    const QImage with = panel_->grab().toImage();
    // The same page built with an empty string table serves as the baseline, so theme-coloured
    // pixels of the background cannot pass for a title.
    const QImage without = CDlgMacroCtrlPanel(StringTable(), *record_, library_, nullptr).grab().toImage();
    EXPECT_GT(themePixels(with), themePixels(without) + 40);
}

}  // namespace
}  // namespace kestrava
