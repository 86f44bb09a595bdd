// The advanced page offscreen: rate buttons and response menu kept together, the profile shown,
// and Enter, Escape and Space doing nothing.

#include <gtest/gtest.h>

#include <QDialog>
#include <QFontMetrics>
#include <QImage>

#include <cstdlib>
#include <memory>

#include "configurator/panels/CDlgAdvCtrlPanel.h"
#include "configurator/skin/SkinPicture.h"
#include "tests/configurator/panels/PanelsTestSupport.h"

namespace kestrava {
namespace {

// Drives a real page built on a settings record the fixture owns. Tests write the current profile
// directly, call PutSettingToControl to bring the controls up to date, then click, type or call
// the menu handler and compare both the record and the controls. The page works on the record by
// reference, so record_ is declared before panel_ and is destroyed after it. SetUp can be called
// again inside a test: it resets the same record and replaces the page, which gives each table row
// a fresh start.
class AdvPanel : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::EnsurePanelsApplication();
        ClearRecord(*record_);
        SetAllProfileDefaults(*record_);
        record_->CurrentProfile = 0;
        panel_ = std::make_unique<CDlgAdvCtrlPanel>(*record_, nullptr);
        panel_->PutSettingToControl();
        panel_->show();
    }
    ProfileBlock& Current() { return record_->Profiles[record_->CurrentProfile]; }
    void ExpectShown(bool checked500, bool checked1000, const QString& response, const char* name) {
        EXPECT_EQ(panel_->Rate500Button()->Checked(), checked500 ? 1 : 0) << name;
        EXPECT_EQ(panel_->Rate1000Button()->Checked(), checked1000 ? 1 : 0) << name;
        EXPECT_EQ(panel_->ResponseButton()->text(), response) << name;
    }

    std::unique_ptr<SettingsRecord> record_ = std::make_unique<SettingsRecord>();
    std::unique_ptr<CDlgAdvCtrlPanel> panel_;
};

TEST_F(AdvPanel, ButtonsCarryTheirSkinPlacesAndCaptions) {
    const struct {
        CBitmapBtn* button;
        int entry;
        QString caption;
    } buttons[] = {{panel_->Rate1000Button(), 0, "1000 Hz"},  // strings 306 and 305
                   {panel_->Rate500Button(), 1, "500 Hz"},
                   {panel_->ResponseButton(), 20, "2 ms"}};
    for (const auto& b : buttons) {
        // The skin entry's right and bottom are exclusive, but QRect built from two points
        // includes its second one, hence the -1: left 10 and right 50 make a width of 40.
        const SkinButtonPos pos = panel_->ButtonPos(b.entry);
        EXPECT_EQ(b.button->geometry(),
                  QRect(QPoint(pos.left, pos.top), QPoint(pos.right - 1, pos.bottom - 1)));
        EXPECT_EQ(b.button->text(), b.caption);
    }
    EXPECT_EQ(panel_->Texts().value(1), "Polling rate");
    EXPECT_EQ(panel_->Texts().value(3), "Response time");
}

// The right-aligned rate captions stay whole and clear of the button's bevel.
TEST_F(AdvPanel, RateCaptionsFitInsideTheBevel) {
    constexpr int kBevel = 8;
    Current().PollingRate = 0;  // neither checked: the caption in its normal colour
    panel_->PutSettingToControl();
    for (CBitmapBtn* button : {panel_->Rate500Button(), panel_->Rate1000Button()}) {
        SCOPED_TRACE(button->text().toStdString());
        const QRect rect = button->CaptionRect();
        // elidedText returns its input unchanged only when the text fits the width, so equality
        // means nothing was cut off.
        EXPECT_EQ(QFontMetrics(button->CaptionFont()).elidedText(button->text(), Qt::ElideRight, rect.width()),
                  button->text());
        const QImage image = button->grab().toImage();
        const QColor caption = ColorFromRef(button->CaptionColorRef());
        // Columns are scanned from left to right, so the last match is the caption's right edge;
        // -1 means that no pixel matched.
        int rightmost = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y) {
                const QColor pixel = image.pixelColor(x, y);
                // The three channel differences are summed, so a pixel off by 20, 20 and 19 still
                // counts as caption while one off by 20 in each does not. This allows for softened
                // glyph edges.
                if (std::abs(pixel.red() - caption.red()) + std::abs(pixel.green() - caption.green()) +
                        std::abs(pixel.blue() - caption.blue()) < 60)
                    rightmost = x;
            }
        ASSERT_GE(rightmost, 0) << "the caption is drawn";
        EXPECT_LT(rightmost, image.width() - kBevel);
    }
}

TEST_F(AdvPanel, ClicksAndMenuChoicesKeepRateAndResponseTogether) {
    enum class Act { Click500, Click1000, Menu };
    const struct {
        const char* name;
        int rate, response;  // before
        Act act;
        // A freshly opened menu has no entry selected: Down goes to the first, 1 ms, and Up wraps
        // round to the last, 2 ms.
        std::vector<Qt::Key> keys;  // for the menu
        int rateAfter, responseAfter;
        bool checked500, checked1000;
        QString caption;
    } cases[] = {
        {"fresh profile, 1000 Hz", 1, 2, Act::Click1000, {}, 2, 1, false, true, "1 ms"},
        {"500 Hz", 2, 1, Act::Click500, {}, 1, 2, true, false, "2 ms"},
        {"1 ms from the menu", 1, 2, Act::Menu, {Qt::Key_Down, Qt::Key_Return}, 2, 1, false, true, "1 ms"},
        {"2 ms from the menu", 2, 1, Act::Menu, {Qt::Key_Up, Qt::Key_Return}, 1, 2, true, false, "2 ms"},
        {"menu left", 2, 1, Act::Menu, {Qt::Key_Down, Qt::Key_Escape}, 2, 1, false, true, "1 ms"},
    };
    for (const auto& c : cases) {
        SetUp();
        // Working on profile 1 leaves profile 0 at its default rate of 1, so the last check of the
        // loop notices a 1000 Hz choice stored in the wrong profile.
        record_->CurrentProfile = 1;
        Current().PollingRate = c.rate;
        Current().iResponTime = c.response;
        panel_->PutSettingToControl();
        std::shared_ptr<testing::MenuSeen> seen;
        switch (c.act) {
            case Act::Click500:
                QTest::mouseClick(panel_->Rate500Button(), Qt::LeftButton);
                break;
            case Act::Click1000:
                QTest::mouseClick(panel_->Rate1000Button(), Qt::LeftButton);
                break;
            case Act::Menu:
                // Must be set up before the click, because the click does not return until the
                // menu closes; the timer fires while the menu is open and types the keys that
                // close it.
                seen = testing::TypeIntoNextMenu(c.keys);
                QTest::mouseClick(panel_->ResponseButton(), Qt::LeftButton);
                ASSERT_TRUE(seen->shown) << c.name;
                EXPECT_EQ(seen->items, (QStringList{"1 ms", "2 ms"})) << c.name;
                // The menu opens with its top left corner at the button's bottom left corner.
                EXPECT_EQ(seen->topLeft, panel_->ResponseButton()->mapToGlobal(
                                             QPoint(0, panel_->ResponseButton()->height())));
                break;
        }
        EXPECT_EQ(Current().PollingRate, c.rateAfter) << c.name;
        EXPECT_EQ(Current().iResponTime, c.responseAfter) << c.name;
        ExpectShown(c.checked500, c.checked1000, c.caption, c.name);
        EXPECT_EQ(record_->Profiles[0].PollingRate, 1) << c.name << ": only the current profile";
    }
}

TEST_F(AdvPanel, MenuIdsNoMenuOffersSetOnlyTheResponseTime) {
    const struct {
        quint32 id;
        int response;
    } cases[] = {{2003, 4}, {2004, 8}};
    for (const auto& c : cases) {
        SetUp();
        // The menu lists only 1 ms and 2 ms, so these ids go straight to the handler; the default
        // rate of 1 must survive, with 500 Hz still checked.
        panel_->OnMenuChoice(c.id);
        EXPECT_EQ(Current().iResponTime, c.response);
        EXPECT_EQ(Current().PollingRate, 1);
        ExpectShown(true, false, QStringLiteral("%1 ms").arg(c.response), "hidden id");
    }
}

TEST_F(AdvPanel, ABrokenRateChecksNeitherButtonAndStaysAsItWas) {
    // The 500 Hz button has to start out checked, so that the later check proves it gets cleared
    // and was not merely never set.
    ExpectShown(true, false, "2 ms", "a fresh profile");
    record_->CurrentProfile = 2;
    Current().PollingRate = 0;
    Current().iResponTime = 1;
    panel_->PutSettingToControl();
    ExpectShown(false, false, "1 ms", "rate 0 after a profile at 500 Hz");
    EXPECT_EQ(Current().PollingRate, 0);
}

TEST_F(AdvPanel, EnterEscapeAndSpaceDoNothing) {
    testing::KeyWitnessWindow window;
    panel_->setParent(&window);
    window.show();
    // setParent hides a widget, so the page has to be shown again inside its new window.
    panel_->show();
    const Qt::Key keys[] = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Space};
    for (QWidget* target :
         {static_cast<QWidget*>(panel_.get()), static_cast<QWidget*>(panel_->Rate1000Button()),
          static_cast<QWidget*>(panel_->ResponseButton())}) {
        for (Qt::Key key : keys) {
            // No menu should open here. If one did, the timer would record it and close it with
            // Escape; processEvents below lets the timer run before its result is read.
            const auto seen = testing::TypeIntoNextMenu({Qt::Key_Escape});
            QTest::keyClick(target, key);
            QApplication::processEvents();
            EXPECT_FALSE(seen->shown) << key;
            EXPECT_TRUE(window.isVisible()) << key << ": the window stays";
            // A press of the 1000 Hz button, one of the targets, would have turned the rate into
            // 2.
            EXPECT_EQ(Current().PollingRate, 1) << key << ": no button pressed";
        }
    }
    EXPECT_TRUE(window.keys.isEmpty()) << "keys reached the main window, first " << window.keys.value(0);
    // A parent deletes its children, so the page must leave the window before the window goes out
    // of scope; otherwise panel_ would delete it a second time.
    panel_->setParent(nullptr);
}

}  // namespace
}  // namespace kestrava
