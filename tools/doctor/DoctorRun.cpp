/*
 * Carries a doctor run from command line to exit status. Arguments become options, the options and
 * the environment feed the checks, and the findings are printed once the whole list is complete.
 * Help and a bad command line end the run before Qt starts. The checks need the QApplication
 * alive, since the tray and the platform name are asked of Qt. The keyboard check comes first
 * because its verdict is passed on to the virtual keyboard check at the end.
 */
#include "tools/doctor/DoctorRun.h"

#include "platform/ForegroundWatch.h"
#include "platform/Messenger.h"
#include "platform/base/RuntimeFolder.h"
#include "platform/hid/HidBackendFactory.h"
#include "protocol/ProgramMessages.h"
#include "settings/SettingsFiles.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSystemTrayIcon>

#include <cstdio>
#include <cstdlib>

namespace kestrava::doctor {
namespace {

constexpr const char* kUsage =
    "Usage: kestrava-doctor [--sysfs DIR] [--dev DIR] [--rules-dir DIR]... [--settings DIR] [--socket PATH]\n"
    "Checks what the Kestrava programs need on this machine and says how to fix what is missing:\n"
    "the keyboard and its access, the udev rule, the tray, game detection, key capture, the settings "
    "folder,\n"
    "the runtime folder, the monitor and the virtual keyboard. The options move the places looked at (for "
    "tests).\n"
    "Exit status: 0 nothing to fix, 1 something to fix, 2 bad command line.\n";

// An unset variable and an empty one both give "", and the null test matters because a std::string
// cannot be built from a null pointer.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

constexpr int kCompositorWaitMs = 1000;

bool HasDisplay() {
    return !Env("DISPLAY").empty() || !Env("WAYLAND_DISPLAY").empty();
}

// Asking first whether the socket is served keeps NotRunning apart from a served socket that lists
// nothing. A failed enumeration counts as Unplugged too.
VirtualKeyboard VirtualKeyboardState(const std::string& socketPath) {
    if (!VirtualKeyboardServed(socketPath)) return VirtualKeyboard::NotRunning;
    const auto backend = CreateHidBackend(HidDeviceKind::Virtual, socketPath);
    std::vector<HidCollectionInfo> collections;
    return backend->Enumerate(collections) && !collections.empty() ? VirtualKeyboard::Plugged
                                                                   : VirtualKeyboard::Unplugged;
}

}  // namespace

// Parsing stops at the first error but goes on after --help, so "--help --bogus" sets both help
// and error, and DoctorMain, testing help first, exits with 0.
DoctorOptions ParseDoctorOptions(const std::vector<std::string>& arguments) {
    DoctorOptions options;
    bool rulesGiven = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        std::string* target = name == "--sysfs"      ? &options.sysfsRoot
                              : name == "--dev"      ? &options.devRoot
                              : name == "--settings" ? &options.settingsFolder
                              : name == "--socket"   ? &options.socketPath
                                                     : nullptr;
        // A null target also stands for --rules-dir, which appends to a list instead of replacing
        // a string, hence the second test.
        if (!target && name != "--rules-dir") {
            options.error = "unknown option " + name;
            return options;
        }
        if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
            options.error = name + " needs a value";
            return options;
        }
        const std::string& value = arguments[++i];
        if (target) {
            *target = value;
        } else {
            // The first --rules-dir drops the default folders and later ones append, so
            // "--rules-dir a --rules-dir b" leaves a, b. The order counts, because an earlier
            // folder can mask a later one.
            if (!rulesGiven) options.rulesFolders.clear();
            rulesGiven = true;
            options.rulesFolders.push_back(value);
        }
    }
    return options;
}

std::vector<Finding> RunDoctor(const DoctorOptions& options) {
    std::vector<Finding> findings;
    findings.push_back(CheckKeyboard(options.sysfsRoot, options.devRoot));
    // Has to be read before the next push_back, while back() is still the keyboard finding. Ok and
    // Problem both count as attached, so a keyboard that cannot be opened is still one that is
    // there.
    const bool keyboardAttached = findings.back().verdict != Verdict::Note;
    findings.push_back(CheckUdevRule(options.rulesFolders));
    // Without a display the && keeps Qt from being asked about a tray at all.
    findings.push_back(CheckTray(HasDisplay(), HasDisplay() && QSystemTrayIcon::isSystemTrayAvailable(),
                                 Env("XDG_CURRENT_DESKTOP")));
    const ForegroundProbe foreground = ProbeForeground(SessionSignalsFromEnvironment(), kCompositorWaitMs);
    findings.push_back(CheckForegroundWatcher(foreground.backend, foreground.desktopReady, Env("DISPLAY"),
                                              Env("WAYLAND_DISPLAY"),
                                              FrontProgram{foreground.front.baseName.toStdString(),
                                                           foreground.front.window != 0, foreground.front.pid}));
    const char* home = std::getenv("HOME");
    findings.push_back(CheckSteamGames(
        foreground.backend,
        BoundGames(options.settingsFolder.empty() ? GetSettingsFolder() : options.settingsFolder, home ? home : "")));
    findings.push_back(
        CheckKeyCapture(QGuiApplication::platformName().toStdString(), Env("WAYLAND_DISPLAY")));
    findings.push_back(
        CheckSettingsFolder(options.settingsFolder.empty() ? GetSettingsFolder() : options.settingsFolder));
    const RuntimeFolderChoice runtime = ChooseRuntimeFolder(RuntimePlacesFromEnvironment());
    findings.push_back(CheckRuntimeFolder(runtime.folder, runtime.refusal));
    findings.push_back(CheckMonitor(FindEndpoint(kMonitorTitle)));
    findings.push_back(CheckVirtualKeyboard(VirtualKeyboardState(options.socketPath), keyboardAttached));
    return findings;
}

int DoctorMain(int argc, char** argv) {
    // Copied before QApplication sees argv, because Qt removes the options it knows from it. Qt's
    // own options, such as -platform, are therefore refused as unknown.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const DoctorOptions options = ParseDoctorOptions(arguments);
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!options.error.empty()) {
        std::fprintf(stderr, "kestrava-doctor: %s\n%s", options.error.c_str(), kUsage);
        return 2;
    }
    // Outside a desktop session Qt could not start on a display: the tray check says so instead.
    if (!HasDisplay() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool problem = false;
    for (const Finding& finding : RunDoctor(options)) {
        std::fputs(FormatFinding(finding).c_str(), stdout);
        // Once set it stays set; a Note alone leaves the exit status at 0.
        problem = problem || finding.verdict == Verdict::Problem;
    }
    return problem ? 1 : 0;
}

}  // namespace kestrava::doctor
