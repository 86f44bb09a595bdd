#pragma once
// What the end-to-end tests of the configurator share: the Qt application of the test process and
// the main window's skin buttons.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QPoint>
#include <QString>

#include <functional>
#include <map>
#include <memory>

#include "settings/SettingsFiles.h"
#include "settings/SettingsRecord.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/Wait.h"

namespace kestrava::testing {

inline constexpr char kMainSkin[] = "skin_Config.ini";
inline constexpr int kResetButton = 25;
inline constexpr int kExportButton = 8;
inline constexpr int kProfile2Button = 12;
inline constexpr int kMinimiseButton = 16;
inline constexpr int kApplyButton = 21;
inline constexpr int kOkButton = 20;
inline constexpr int kProfile1Button = 11;
// The pages' and dialogs' skins and the controls more than one test uses.
inline constexpr char kPageSkin[] = "skin_main.ini";
inline constexpr char kKeyAssignSkin[] = "skin_swap_key.ini";
inline constexpr char kProfileSkin[] = "skin_Profile.ini";
inline constexpr char kWarningSkin[] = "skin_reset_warn.ini";
inline constexpr char kAdvancedSkin[] = "Skin_color_control.ini";
inline constexpr int kFirstKeyButton = 40;
inline constexpr int kNewGameProfileButton = 6;
inline constexpr int kAdvancedTab = 3, k1000HzButton = 0;
// Where a page sits in the main window.
inline const QPoint kPageOrigin(1, 100);

inline QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void EnsureApp() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "desktop_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

// Apply's waiting dialog from its start to its end, told by the configurator's debug lines (an
// apply with little to write shows the dialog for less time than a look for its window takes):
// a run of the dialog this session has not waited for yet has begun, and every run has ended.
// The limits lie well beyond the dialog's own 30 s wait for the monitor.
inline ::testing::AssertionResult WaitForApply(DesktopSession& desktop) {
    if (!desktop.Configurator()) {
        // A configurator started otherwise: only its window tells. Its first apply writes
        // everything, long enough to be seen.
        if (!desktop.WaitForWindow("Waiting", 30000)) return ::testing::AssertionFailure() << "no waiting dialog";
        if (!desktop.WaitForNoWindow("Waiting", 120000))
            return ::testing::AssertionFailure() << "the waiting dialog stays";
        return ::testing::AssertionSuccess();
    }
    static std::map<QString, qsizetype> waitedFor;  // by session
    qsizetype& waited = waitedFor[desktop.Root()];
    const auto runs = [&](const char* line) { return desktop.ConfiguratorOutput().count(QLatin1String(line)); };
    const char* begins = "waitting dlg loadskins";
    const char* ends = "waiting dialog ended";
    if (!test::WaitFor([&] { return runs(begins) > waited; }, 30000))
        return ::testing::AssertionFailure() << "no waiting dialog\n" << desktop.ConfiguratorOutput().toStdString();
    if (!test::WaitFor([&] { return runs(ends) == runs(begins); }, 120000))
        return ::testing::AssertionFailure() << "the waiting dialog stays\n"
                                             << desktop.ConfiguratorOutput().toStdString();
    waited = runs(begins);
    return ::testing::AssertionSuccess();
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
