/*
 * Takes the monitor from command line to exit status: the options are checked first, then the
 * single-instance lock is taken, and only then are the Qt application and the hidden window
 * created. Bad options, a help request or a missing lock therefore end the program before Qt needs
 * a display. When the event loop ends, the window is destroyed explicitly and the loop's status is
 * returned.
 */
#include "monitor/service/COstrumApp.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>

#include "monitor/service/COstrumDlg.h"
#include "platform/SingleInstance.h"
#include "platform/base/DebugOut.h"
#include "protocol/ProgramMessages.h"

namespace kestrava::ostrum {
namespace {

QStringList ArgumentsOf(int argc, char** argv) {
    QStringList arguments;
    // Starts at 1 to leave out the program name.
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// A monitor started outside a desktop still serves the keyboard and the configurator.
void ChooseHeadlessPlatformWithoutDisplay() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

constexpr int kExitNoLock = 3;
constexpr char kNoLockMessage[] =
    "Ostrum: no private folder for the monitor's lock, so it cannot make sure it runs only once; "
    "not starting. Run kestrava-doctor to see why and what to do.\n";

}  // namespace

// argc stays a reference because QApplication takes it as one and needs it valid for its whole
// life.
COstrumApp::COstrumApp(int& argc, char** argv) : argc_(argc), argv_(argv) {}

int COstrumApp::Run() {
    const MonitorOptions options =
        ParseMonitorOptions(ArgumentsOf(argc_, argv_), qEnvironmentVariable("KESTRAVA_DEVICE"));
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "Ostrum: %s\n%s", qPrintable(options.error), qPrintable(MonitorUsage()));
        return 2;
    }
    if (options.help) {
        std::fputs(qPrintable(MonitorUsage()), stdout);
        return 0;
    }
    if (options.debug) EnableDebugOutput(true);

    SingleInstance instance(kSingleInstanceName);
    if (instance.GetState() == SingleInstance::State::Another) return 0;  // a second monitor quits silently
    if (instance.GetState() == SingleInstance::State::Unavailable) {
        // Without the lock every configurator start would add one more monitor fighting for the keyboard.
        std::fputs(kNoLockMessage, stderr);
        return kExitNoLock;
    }

    // Must come before QApplication, which reads QT_QPA_PLATFORM while it is constructed.
    ChooseHeadlessPlatformWithoutDisplay();
    QApplication application(argc_, argv_);
    QApplication::setApplicationName("Ostrum");
    // The main window is hidden, so closing another window must not end the loop.
    QApplication::setQuitOnLastWindowClosed(false);
    COstrumDlg window(options);
    window.Create();
    const int status = QApplication::exec();
    // Returns at once when Quit has already destroyed the window.
    window.Destroy();
    return status;
}

}  // namespace kestrava::ostrum
