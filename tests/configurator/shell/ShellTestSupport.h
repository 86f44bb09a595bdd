#pragma once
// Runs the configurator's windows on the built skins and string tables, with a private settings
// folder and a private runtime folder, so tests never meet a real monitor or real settings.

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "configurator/skin/SkinnedWindow.h"
#include "platform/base/ProgramFolder.h"
#include "tests/support/PrivateFolder.h"
#include "tests/support/Wait.h"

namespace kestrava::testing {

inline void EnsureApplication() {
    static int argc = 1;
    static char name[] = "shell_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing Qt down in the exit handlers crashes in its input devices.
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

// Declared first in a fixture, so the application and folders exist before any window.
class ShellEnvironment {
  public:
    ShellEnvironment() {
        EnsureApplication();
        std::filesystem::create_directories(root_ / "runtime");
        std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        std::filesystem::create_directories(root_ / "settings" / "config");
        setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
        SetProgramFolder(KESTRAVA_BIN_DIR);
    }

    std::string SettingsFolder() const { return (root_ / "settings").string() + "/"; }
    std::filesystem::path Root() const { return root_.Path(); }

  private:
    test::PrivateFolder root_{"kestrava-shell-gui"};
};

using test::WaitFor;

}  // namespace kestrava::testing
