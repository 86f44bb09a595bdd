#pragma once
// What the end-to-end tests of the configurator share: the Qt application of the test process and
// the main window's skin buttons.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <memory>

#include "settings/SettingsFiles.h"
#include "settings/SettingsRecord.h"
#include "tests/support/DesktopSession.h"

namespace kestrava::testing {

inline constexpr char kMainSkin[] = "skin_Config.ini";
inline constexpr int kResetButton = 25;
inline constexpr int kExportButton = 8;
inline constexpr int kProfile2Button = 12;
inline constexpr int kMinimiseButton = 16;
inline constexpr int kApplyButton = 21;
inline constexpr int kOkButton = 20;
// How long a test waits for the "Waiting" dialog to go: twice the dialog's own 30 s limit, so
// the dialog always ends first, by the monitor's answer or its limit, and never races the test.
inline constexpr int kWaitingDialogGoneMs = 60000;

inline void EnsureApp() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "desktop_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

// Writes the settings folder as a user's last session left it: default profiles, the keyboard
// attached (else the configurator closes at start), then whatever edit changes.
inline ::testing::AssertionResult WriteSettings(DesktopSession& desktop,
                                                const std::function<void(SettingsRecord&)>& edit = {}) {
    auto record = std::make_unique<SettingsRecord>();
    ClearRecord(*record);
    SetAllProfileDefaults(*record);
    record->KeyboardPlugIn = 1;
    if (edit) edit(*record);
    const std::string folder = desktop.SettingsFolder().toStdString();
    if (!CreateSettingsFolders(folder) || !SaveAllSettings(*record, folder))
        return ::testing::AssertionFailure() << "cannot write the settings in " << folder;
    return ::testing::AssertionSuccess();
}

}  // namespace kestrava::testing
