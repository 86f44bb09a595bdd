#pragma once
// What the end-to-end tests of the configurator share: the Qt application of the test process and
// the main window's skin buttons.

#include <QCoreApplication>

namespace kestrava::testing {

inline constexpr char kMainSkin[] = "skin_Config.ini";
inline constexpr int kResetButton = 25;
inline constexpr int kExportButton = 8;
inline constexpr int kProfile2Button = 12;
inline constexpr int kMinimiseButton = 16;
inline constexpr int kApplyButton = 21;
inline constexpr int kOkButton = 20;

inline void EnsureApp() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "desktop_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

}  // namespace kestrava::testing
