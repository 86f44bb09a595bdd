#pragma once
// Steps of the macro paths as a person takes them in the real programs, for the end-to-end
// tests: each returns through gtest assertions (call with ASSERT_NO_FATAL_FAILURE).

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <vector>

#include "tests/support/DesktopSession.h"
#include "tests/support/Wait.h"

namespace kestrava::testing {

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

// Main window -> Macro Manager -> Add -> name + Enter -> (delay recording) -> Record -> the key
// steps through XTEST -> Record -> OK. measuredPauses receives, for each step but the last, the
// time between it and the next as the test saw it (ms).
inline void RecordMacro(DesktopSession& desktop, const QString& name, bool recordDelays,
                        const std::vector<MacroKeyStep>& steps,
                        std::vector<qint64>* measuredPauses = nullptr) {
    ASSERT_TRUE(desktop.ClickOn(
        "Kestrava", DesktopSession::SkinButtonCenter("skin_Config.ini", kMainMacroManagerButton)));
    ASSERT_TRUE(desktop.WaitForWindow(kMacroManagerTitle, 10000))
        << desktop.ConfiguratorOutput().toStdString();
    ClickInMacroManager(desktop, kMacroAddButton);
    QThread::msleep(300);  // the name field takes the focus
    ASSERT_TRUE(desktop.Type(name));
    ASSERT_TRUE(desktop.Key({"Return"}));
    if (recordDelays) ClickInMacroManager(desktop, kMacroDelayOptionButton);
    ClickInMacroManager(desktop, kMacroRecordButton);
    ASSERT_TRUE(test::WaitFor([&] { return desktop.KeyboardGrabbed(); }, 5000))
        << "recording takes the keyboard";

    const qsizetype mark = desktop.ConfiguratorOutput().size();
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> stepTimes;
    for (const MacroKeyStep& step : steps) {
        ASSERT_TRUE(step.down ? desktop.KeyDown(step.key) : desktop.KeyUp(step.key));
        stepTimes.push_back(clock.elapsed());
        if (step.pauseAfterMs > 0) QThread::msleep(static_cast<unsigned long>(step.pauseAfterMs));
    }
    if (measuredPauses) {
        measuredPauses->clear();
        for (std::size_t i = 1; i < stepTimes.size(); ++i)
            measuredPauses->push_back(stepTimes[i] - stepTimes[i - 1]);
    }
    // Each recorded key writes a debug line; the list must have them all before recording ends.
    ASSERT_TRUE(test::WaitFor(
        [&] {
            return desktop.ConfiguratorOutput().mid(mark).count("vkcode=") >=
                   static_cast<qsizetype>(steps.size());
        },
        5000))
        << desktop.ConfiguratorOutput().toStdString();
    ClickInMacroManager(desktop, kMacroRecordButton);
    ASSERT_TRUE(test::WaitFor([&] { return !desktop.KeyboardGrabbed(); }, 5000)) << "recording ends";
    ClickInMacroManager(desktop, kMacroOkButton);
    ASSERT_TRUE(desktop.WaitForNoWindow(kMacroManagerTitle, 10000));
}

}  // namespace kestrava::testing
