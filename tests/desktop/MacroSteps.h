#pragma once
// The steps of the macro path as a person takes them in a running configurator, for the desktop
// tests: recording a macro in the macro manager, binding a library macro to a macro key from its
// menu, and giving a macro key a key combination in the key combination dialog.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>
#include <utility>
#include <vector>

#include "tests/desktop/VarnelDesktop.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/Wait.h"

namespace kestrava::testing {

inline constexpr char kMacroPageSkin[] = "Skin_Macro_control.ini";
inline constexpr char kShortcutSkin[] = "skin_Shortcut.ini";
inline constexpr char kShortcutTitle[] = "Key Combination";
inline constexpr int kMacroKeysTab = 2;         // main window "BUTTONPOS" key of the Macro Keys tab
inline constexpr int kFirstMacroKeyButton = 4;  // page "BUTTONPOS" key of M1
// Option buttons of the key combination dialog by "BUTTONPOS" key.
inline constexpr int kNoModifierOption = 6, kCtrlOption = 7, kShiftOption = 8, kAltOption = 9,
                     kWindowsOption = 10;

inline constexpr char kMacroManagerSkin[] = "skin_macro_manager.ini";
inline constexpr char kMacroManagerTitle[] = "Macro Manager";
inline constexpr int kMainMacroManagerButton = 15;
inline constexpr int kMacroAddButton = 4, kMacroRecordButton = 7, kMacroDelayOptionButton = 8,
                     kMacroOkButton = 1, kMacroCancelButton = 2;

// One key going down or up, then a pause before the next step.
struct MacroKeyStep {
    QString key;  // xdotool keysym: "a", "b", "Return"
    bool down = true;
    int pauseAfterMs = 0;
};

inline void ClickInMacroManager(DesktopSession& desktop, int button) {
    ASSERT_TRUE(
        desktop.ClickOn(kMacroManagerTitle, DesktopSession::SkinButtonCenter(kMacroManagerSkin, button)));
}

// Main window -> Macro Manager -> Add -> name + Enter -> (delay recording) -> Record -> play the
// keys (keyEvents of them) -> Record -> OK.
inline void RecordMacroPlayedBy(DesktopSession& desktop, const QString& name, bool recordDelays, int keyEvents,
                                const std::function<void()>& play) {
    ASSERT_TRUE(
        desktop.ClickOn("Kestrava", DesktopSession::SkinButtonCenter(kMainSkin, kMainMacroManagerButton)));
    ASSERT_TRUE(desktop.WaitForWindow(kMacroManagerTitle, 20000))
        << desktop.ConfiguratorOutput().toStdString();
    ClickInMacroManager(desktop, kMacroAddButton);
    QThread::msleep(300);  // the name field takes the focus
    ASSERT_TRUE(desktop.Type(name));
    ASSERT_TRUE(desktop.Key({"Return"}));
    if (recordDelays) ClickInMacroManager(desktop, kMacroDelayOptionButton);
    ClickInMacroManager(desktop, kMacroRecordButton);
    ASSERT_TRUE(test::WaitFor([&] { return desktop.KeyboardGrabbed(); }))
        << "recording takes the keyboard";

    const qsizetype mark = desktop.ConfiguratorOutput().size();
    ASSERT_NO_FATAL_FAILURE(play());
    // Each recorded key writes a debug line; the list must have them all before recording ends.
    ASSERT_TRUE(test::WaitFor(
        [&] { return desktop.ConfiguratorOutput().mid(mark).count("vkcode=") >= keyEvents; }, 5000))
        << desktop.ConfiguratorOutput().toStdString();
    ClickInMacroManager(desktop, kMacroRecordButton);
    ASSERT_TRUE(test::WaitFor([&] { return !desktop.KeyboardGrabbed(); })) << "recording ends";
    ClickInMacroManager(desktop, kMacroOkButton);
    ASSERT_TRUE(desktop.WaitForNoWindow(kMacroManagerTitle, 20000));
}

// How long the pause between two key steps can have been: each XTEST call reaches the X server
// somewhere between its start and its end, and a loaded machine stretches those calls.
struct PauseWindow {
    qint64 shortest = 0;
    qint64 longest = 0;
};

// The key steps, each through its own XTEST call. measuredPauses receives, for each step but the
// last, the window of the time between it and the next as the test saw it (ms).
inline void RecordMacro(DesktopSession& desktop, const QString& name, bool recordDelays,
                        const std::vector<MacroKeyStep>& steps,
                        std::vector<PauseWindow>* measuredPauses = nullptr) {
    RecordMacroPlayedBy(desktop, name, recordDelays, static_cast<int>(steps.size()), [&] {
        QElapsedTimer clock;
        clock.start();
        std::vector<std::pair<qint64, qint64>> stepTimes;  // start and end of each call
        for (const MacroKeyStep& step : steps) {
            const qint64 start = clock.elapsed();
            ASSERT_TRUE(step.down ? desktop.KeyDown(step.key) : desktop.KeyUp(step.key));
            stepTimes.emplace_back(start, clock.elapsed());
            if (step.pauseAfterMs > 0) QThread::msleep(static_cast<unsigned long>(step.pauseAfterMs));
        }
        if (measuredPauses) {
            measuredPauses->clear();
            for (std::size_t i = 1; i < stepTimes.size(); ++i)
                measuredPauses->push_back({stepTimes[i].first - stepTimes[i - 1].second,
                                           stepTimes[i].second - stepTimes[i - 1].first});
        }
    });
}

namespace macro_steps {

// The menus' geometry: a three-pixel frame, items 135 wide and 20 high, separators 5 high.
constexpr int kFrame = 3, kItemWidth = 135, kItemHeight = 20, kSeparatorHeight = 5;
constexpr int kMenuWidth = kItemWidth + 2 * kFrame;
// Rows of the top menu above "Key combination...": three sub-menus, a separator, the factory setting.
constexpr int kKeyCombinationRowTop = kFrame + 3 * kItemHeight + kSeparatorHeight + kItemHeight;

// Where the page sits in the window "Kestrava".
constexpr QPoint kPageCorner(1, 100);

// Where macro key's menu opens, in the window's coordinates: under the button's bottom-left corner.
inline QPoint MenuCorner(int macroKey) {
    const QRect button = DesktopSession::SkinButtonRect(kMacroPageSkin, kFirstMacroKeyButton + macroKey);
    return kPageCorner + QPoint(button.left(), button.top() + button.height());
}

inline QPoint RowCentre(QPoint menuCorner, int rowTop) {
    return menuCorner + QPoint(kFrame + kItemWidth / 2, rowTop + kItemHeight / 2);
}

// Whether one of the configurator's menus is on screen over at (in the window's coordinates).
inline bool MenuShownAt(DesktopSession& desktop, QPoint at) {
    const unsigned long window = desktop.FindWindow("Kestrava");
    const QPoint onScreen = desktop.WindowGeometry(window).topLeft() + at;
    QString found;
    if (desktop.Run("xdotool", {"search", "--onlyvisible", "--class", "^Varnel$"}, &found) != 0) return false;
    for (const QString& id : found.split('\n', Qt::SkipEmptyParts)) {
        if (id.toULong() != window && desktop.WindowGeometry(id.toULong()).contains(onScreen)) return true;
    }
    return false;
}

inline ::testing::AssertionResult WaitForMenuAt(DesktopSession& desktop, QPoint at, const char* what) {
    if (!test::WaitFor([&] { return MenuShownAt(desktop, at); }))
        return ::testing::AssertionFailure() << "no menu shows " << what;
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult OpenMenu(DesktopSession& desktop, int macroKey) {
    const QPoint button =
        kPageCorner + DesktopSession::SkinButtonCenter(kMacroPageSkin, kFirstMacroKeyButton + macroKey);
    if (!desktop.ClickOn("Kestrava", button))
        return ::testing::AssertionFailure() << "no click on macro key " << macroKey;
    return WaitForMenuAt(desktop, RowCentre(MenuCorner(macroKey), kFrame), "the macro key's items");
}

// A menu holds the keyboard while it is open.
inline ::testing::AssertionResult MenuClosed(DesktopSession& desktop) {
    if (!test::WaitFor([&] { return !desktop.KeyboardGrabbed(); }))
        return ::testing::AssertionFailure() << "the menu is still open";
    return ::testing::AssertionSuccess();
}

}  // namespace macro_steps

inline ::testing::AssertionResult ShowMacroKeysPage(DesktopSession& desktop) {
    if (!desktop.ClickOn("Kestrava", DesktopSession::SkinButtonCenter(kMainSkin, kMacroKeysTab)))
        return ::testing::AssertionFailure() << "no click on the Macro Keys tab";
    return ::testing::AssertionSuccess();
}

// On the Macro Keys page: opens macro key (0 for M1)'s menu, points at "Macros" and clicks the
// library macro at macroPosition in its sub-menu.
inline ::testing::AssertionResult BindMacroToKey(DesktopSession& desktop, int macroKey, int macroPosition) {
    using namespace macro_steps;
    if (auto opened = OpenMenu(desktop, macroKey); !opened) return opened;
    const QPoint corner = MenuCorner(macroKey);
    const QPoint macros = RowCentre(corner, kFrame);
    if (!desktop.ClickOn("Kestrava", macros)) return ::testing::AssertionFailure() << "no click on Macros";
    // The sub-menu opens beside its item, its first row level with it.
    const QPoint macro =
        macros + QPoint(kMenuWidth, kItemHeight + kSeparatorHeight + macroPosition * kItemHeight);
    if (auto shown = WaitForMenuAt(desktop, macro, "the macro"); !shown) return shown;
    if (!desktop.ClickOn("Kestrava", macro)) return ::testing::AssertionFailure() << "no click on the macro";
    return MenuClosed(desktop);
}

// On the Macro Keys page: opens macro key's menu, points at "Macros" and clicks its first item,
// "Macro Manager...", which opens the manager over the page.
inline ::testing::AssertionResult OpenMacroManagerFromKey(DesktopSession& desktop, int macroKey) {
    using namespace macro_steps;
    if (auto opened = OpenMenu(desktop, macroKey); !opened) return opened;
    const QPoint macros = RowCentre(MenuCorner(macroKey), kFrame);
    if (!desktop.ClickOn("Kestrava", macros)) return ::testing::AssertionFailure() << "no click on Macros";
    const QPoint manager = macros + QPoint(kMenuWidth, 0);
    if (auto shown = WaitForMenuAt(desktop, manager, "the macro manager item"); !shown) return shown;
    if (!desktop.ClickOn("Kestrava", manager))
        return ::testing::AssertionFailure() << "no click on Macro Manager...";
    if (!desktop.WaitForWindow(kMacroManagerTitle, 20000))
        return ::testing::AssertionFailure() << "no macro manager";
    return ::testing::AssertionSuccess();
}

// On the Macro Keys page: chooses "Key combination..." from macro key's menu, presses keys
// (xdotool keysyms) while the dialog holds the keyboard, waits until captureLine (the debug line
// of the last key) was written, clicks the option buttons and then OK.
inline ::testing::AssertionResult SetKeyCombination(DesktopSession& desktop, int macroKey,
                                                    const QStringList& keys, const QString& captureLine,
                                                    const std::vector<int>& options) {
    using namespace macro_steps;
    if (auto opened = OpenMenu(desktop, macroKey); !opened) return opened;
    if (!desktop.ClickOn("Kestrava", RowCentre(MenuCorner(macroKey), kKeyCombinationRowTop)))
        return ::testing::AssertionFailure() << "no click on Key combination";
    if (!desktop.WaitForWindow(kShortcutTitle, 20000))
        return ::testing::AssertionFailure() << "no key combination dialog";
    if (!test::WaitFor([&] { return desktop.KeyboardGrabbed(); }))
        return ::testing::AssertionFailure() << "the dialog does not hold the keyboard";
    const qsizetype mark = desktop.ConfiguratorOutput().size();
    if (!desktop.Key(keys)) return ::testing::AssertionFailure() << "xdotool key failed";
    if (!test::WaitFor([&] { return desktop.ConfiguratorOutput().indexOf(captureLine, mark) >= 0; }))
        return ::testing::AssertionFailure() << "the dialog did not capture " << captureLine.toStdString();
    for (int option : options) {
        if (!desktop.ClickOn(kShortcutTitle, DesktopSession::SkinButtonCenter(kShortcutSkin, option)))
            return ::testing::AssertionFailure() << "no click on option " << option;
    }
    if (!desktop.ClickOn(kShortcutTitle, DesktopSession::SkinButtonCenter(kShortcutSkin, 2)))
        return ::testing::AssertionFailure() << "no click on OK";
    if (!desktop.WaitForNoWindow(kShortcutTitle, 20000))
        return ::testing::AssertionFailure() << "the key combination dialog stayed open";
    return ::testing::AssertionSuccess();
}

}  // namespace kestrava::testing
