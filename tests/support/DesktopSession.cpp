/*
 * Builds a throwaway X desktop in a temporary folder and drives programs inside it by running
 * command-line tools. The constructor saves environment variables; Start then makes the folders,
 * launches Xvfb and the window manager, and fills env_, which later launches hand to their
 * programs. Window searches, pointer moves and keystrokes go through Xdotool to Run, so each is a
 * short separate process whose exit status decides the result. Start has to succeed before
 * anything is launched, because those calls depend on display_ and env_. The destructor ends the
 * programs, stops the servers, restores the environment and deletes the folder, in that order.
 */
#include "tests/support/DesktopSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>

#include <unistd.h>
#include <csignal>
#include <cstdlib>

#include "platform/Messenger.h"
#include "protocol/ProgramMessages.h"
#include "tests/support/KeyboardProbe.h"
#include "tests/support/Wait.h"
#include "tests/support/WindowManagerProbe.h"

namespace kestrava::testing {

using test::WaitFor;

namespace {

// Saved by the constructor and put back by the destructor. Start overwrites DISPLAY,
// XDG_RUNTIME_DIR and XDG_CONFIG_HOME in the test process itself, so another variable set there
// with setenv belongs in this list too, or its value outlives the session.
constexpr const char* kVariables[] = {"DISPLAY",         "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME",
                                      "XDG_CACHE_HOME",  "KESTRAVA_DEVICE", "KESTRAVA_DEBUG",
                                      "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

// Creates missing parents as well, then narrows the folder to its owner (mode 0700), which is what
// XDG_RUNTIME_DIR is required to have.
bool MakePrivateFolder(const QString& path) {
    if (!QDir().mkpath(path)) return false;
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Reads the display number Xvfb writes to its -displayfd.
QString ReadDisplayNumber(QProcess& server) {
    QByteArray announced;
    // Ends on the newline, on the server's exit or after 15 seconds. The output can arrive in
    // pieces, so it is accumulated, and the newline marks the number as complete.
    WaitFor(
        [&] {
            server.waitForReadyRead(50);
            announced += server.readAllStandardOutput();
            return announced.contains('\n') || server.state() == QProcess::NotRunning;
        },
        15000);
    // An announcement of "99\n" becomes ":99". No output at all gives a null string, which Start
    // reports as a failed server.
    const QByteArray number = announced.trimmed();
    return number.isEmpty() ? QString() : QStringLiteral(":") + QString::fromLatin1(number);
}

}  // namespace

DesktopSession::DesktopSession() {
    for (const char* name : kVariables) {
        const char* value = std::getenv(name);
        // Entries keep the variable's name beside its value, and a null QString stands for a
        // variable that was not set, as distinct from one set to nothing.
        savedEnvironment_.emplace_back(QString::fromLatin1(name),
                                       value ? QString::fromLocal8Bit(value) : QString());
        if (!value) savedEnvironment_.back().second = QString();  // null: unset on restore
    }
}

DesktopSession::~DesktopSession() {
    // Goes first, while the display is still up for the programs to close on. It also reaches the
    // window manager, which runs with env_, but not Xvfb, which was started before XDG_RUNTIME_DIR
    // was changed and so lacks the marker.
    KillEverythingStartedHere();
    // The window manager is stopped before the server it is a client of. Either pointer is null
    // when Start returned early.
    for (const auto& process : {wm_.get(), xvfb_.get()}) {
        if (!process || process->state() == QProcess::NotRunning) continue;
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
    for (const auto& [name, value] : savedEnvironment_) {
        if (value.isNull())
            unsetenv(name.toLatin1().constData());
        else
            setenv(name.toLatin1().constData(), value.toLocal8Bit().constData(), 1);
    }
    // Deleted only after the programs have ended, so that none of them is still writing here. An
    // empty root_ means Start never made a folder, and nothing may be removed then.
    if (!root_.isEmpty()) QDir(root_).removeRecursively();
}

const char* DesktopSession::Name(WindowManager wm) {
    switch (wm) {
        case WindowManager::Openbox:
            return "openbox";
        case WindowManager::Matchbox:
            return "matchbox";
        case WindowManager::I3:
            return "i3";
        default:
            return "none";
    }
}

QString DesktopSession::Bin(const QString& name) {
    return QStringLiteral(KESTRAVA_BIN_DIR "/") + name;
}

// Returns at the first step that fails and leaves what was already started in place; the
// destructor copes with such a half-built session.
QString DesktopSession::Start(WindowManager wm) {
    // The tools are looked up before any folder or process is created, so a machine without them
    // is turned away with nothing to undo.
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return QStringLiteral("Xvfb is not installed");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return QStringLiteral("xdotool is not installed");
    QString wmProgram;
    QStringList wmArguments;
    if (wm == WindowManager::Openbox) {
        wmProgram = QStringLiteral("openbox");
    } else if (wm == WindowManager::Matchbox) {
        wmProgram = QStringLiteral("matchbox-window-manager");
        wmArguments = {QStringLiteral("-use_titlebar"), QStringLiteral("no")};
    } else if (wm == WindowManager::I3) {
        wmProgram = QStringLiteral("i3");
    }
    if (!wmProgram.isEmpty() && QStandardPaths::findExecutable(wmProgram).isEmpty())
        return wmProgram + QStringLiteral(" is not installed");

    QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/kestrava-desktop.XXXXXX";
    // mkdtemp replaces the X's inside the buffer with a unique suffix and creates the folder, so
    // pattern holds the real path from here on.
    if (!mkdtemp(pattern.data())) return QStringLiteral("no temporary folder");
    root_ = QString::fromLocal8Bit(pattern);
    runtime_ = root_ + QStringLiteral("/run");
    config_ = root_ + QStringLiteral("/config");
    if (!MakePrivateFolder(runtime_) || !MakePrivateFolder(config_) || !MakePrivateFolder(root_ + "/cache"))
        return QStringLiteral("cannot make the session's folders");

    xvfb_ = std::make_unique<QProcess>();
    // With -displayfd the server picks a free display number itself and writes it to descriptor 1,
    // its standard output, so parallel sessions need not agree on numbers. -noreset keeps it from
    // resetting whenever its last client disconnects, as the short-lived tools and probes do.
    xvfb_->start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
    display_ = ReadDisplayNumber(*xvfb_);
    if (display_.isEmpty()) return QStringLiteral("Xvfb did not start");

    // The test process itself finds the programs' endpoints in the same folder.
    setenv("DISPLAY", display_.toLocal8Bit().constData(), 1);
    setenv("XDG_RUNTIME_DIR", runtime_.toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", config_.toLocal8Bit().constData(), 1);
    // Copied after the setenv calls and then adjusted. The device, debug and cache settings go
    // only into this copy, so the test process does not get them.
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("DISPLAY", display_);
    env_.insert("XDG_RUNTIME_DIR", runtime_);
    env_.insert("XDG_CONFIG_HOME", config_);
    env_.insert("XDG_CACHE_HOME", root_ + "/cache");
    env_.insert("KESTRAVA_DEVICE", "virtual");
    env_.insert("KESTRAVA_DEBUG", "1");
    // An inherited platform choice, Wayland display or session manager would tie the programs to
    // the surrounding desktop instead of this Xvfb.
    env_.remove("QT_QPA_PLATFORM");
    env_.remove("WAYLAND_DISPLAY");
    env_.remove("SESSION_MANAGER");

    if (wm == WindowManager::I3) {
        // A tiling window manager that floats every window, as its users set it up for dialogs.
        QFile config(root_ + QStringLiteral("/i3.config"));
        if (!config.open(QIODevice::WriteOnly) ||
            config.write("# i3 config file (v4)\nfont pango:Liberation Sans 8\n"
                         "for_window [class=\".*\"] floating enable\n") < 0)
            return QStringLiteral("cannot write the i3 configuration");
        // The config object goes out of scope at the end of this block, which flushes and closes
        // the file before i3 is started with it below.
        wmArguments = {QStringLiteral("-c"), config.fileName()};
    }
    if (!wmProgram.isEmpty()) {
        wm_ = std::make_unique<QProcess>();
        wm_->setProcessEnvironment(env_);
        wm_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        wm_->start(QStandardPaths::findExecutable(wmProgram), wmArguments);
        // A window manager that runs has announced itself on the root window.
        const bool up = WaitFor(
            [&] {
                QString out;
                // xprop also exits with 0 when the property is absent, so the exit status alone
                // proves nothing; the text "window id" appears only once the property is set.
                return Run(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"}, &out) == 0 &&
                       out.contains(QStringLiteral("window id"));
            },
            15000);
        if (!up) return wmProgram + QStringLiteral(" did not start");
        // Announced is not yet managing: openbox starting beside a loaded compile has left the first
        // window mapped after its announcement unshown. The test's windows come after one it showed;
        // if it shows none, the test's own waits say so.
        test::WindowManagerShowsWindows(display_.toLocal8Bit().constData(), 15000);
    }
    return {};
}

QString DesktopSession::SettingsFolder() const {
    return config_ + QStringLiteral("/Kestrava/");
}

QString DesktopSession::ProfileFile(int profile) const {
    return SettingsFolder() + QStringLiteral("config/Default%1.gkp").arg(profile);
}

// The QProcess lives on the heap, so the returned reference stays valid while processes_ grows,
// until KillEverythingStartedHere clears the list. The outcome of waitForStarted is not returned;
// a caller that cares looks at the process's state.
QProcess& DesktopSession::Start(const QString& program, const QStringList& arguments) {
    processes_.push_back(std::make_unique<QProcess>());
    QProcess& p = *processes_.back();
    p.setProcessEnvironment(env_);
    p.start(program, arguments);
    p.waitForStarted();
    return p;
}

int DesktopSession::Run(const QString& program, const QStringList& arguments, QString* out, int limitMs) {
    QProcess p;
    p.setProcessEnvironment(env_);
    p.start(program, arguments);
    // Also false when the program could not be started, so that case gives -1 just as a timeout
    // does. In both, *out is left as it was.
    if (!p.waitForFinished(limitMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

int DesktopSession::Sim(const QStringList& arguments, QString* out) {
    return Run(Bin("kestrava-sim"), arguments, out);
}

bool DesktopSession::StartKeyboard() {
    Start(Bin("kestrava-sim"), {"serve"});
    // The server has no ready signal here, so the client command is repeated until it exits with
    // 0.
    return WaitFor([&] { return Sim({"state"}) == 0; });
}

bool DesktopSession::StartSessionBus() {
    const QString socket = root_ + QStringLiteral("/session-bus");
    Start(QStringLiteral("dbus-daemon"),
          {"--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket});
    // The address is put into env_ only once the socket exists. Programs started earlier do not
    // get it, so this call belongs before StartConfigurator.
    if (!WaitFor([&] { return QFileInfo::exists(socket); }, 5000)) return false;
    env_.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket);
    return true;
}

QJsonObject DesktopSession::KeyboardState() {
    QString out;
    if (Sim({"state", "--json", "--no-reports"}, &out) != 0) return {};
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

bool DesktopSession::StartConfigurator(const QStringList& arguments) {
    // varnel_ only borrows the process; processes_ owns it.
    varnel_ = &Start(Bin("Varnel"), arguments);
    return WaitForWindow(kConfiguratorTitle, 30000) &&
           WaitFor([] { return FindEndpoint(kMonitorTitle); }, 30000);
}

QString DesktopSession::ConfiguratorOutput() {
    // Reading empties the process's buffer, so the text is appended to varnelOutput_ and each call
    // returns the whole output so far. What was collected remains available after varnel_ is
    // reset.
    if (varnel_) varnelOutput_ += QString::fromUtf8(varnel_->readAllStandardError());
    return varnelOutput_;
}

int DesktopSession::Xdotool(const QStringList& arguments, QString* out) {
    return Run(QStringLiteral("xdotool"), arguments, out);
}

std::vector<unsigned long> DesktopSession::FindWindows(const QString& title) {
    QString out;
    // xdotool treats the name as a regular expression. Escaping and anchoring make it an exact
    // match, so "Kestrava" does not find a longer title that contains it.
    const QString pattern = QStringLiteral("^") + QRegularExpression::escape(title) + QStringLiteral("$");
    if (Xdotool({"search", "--onlyvisible", "--name", pattern}, &out) != 0) return {};
    std::vector<unsigned long> windows;
    for (const QString& id : out.split('\n', Qt::SkipEmptyParts)) windows.push_back(id.toULong());
    return windows;
}

unsigned long DesktopSession::FindWindow(const QString& title) {
    const std::vector<unsigned long> windows = FindWindows(title);
    // With several matches the last one xdotool listed is taken.
    return windows.empty() ? 0 : windows.back();
}

bool DesktopSession::WaitForWindow(const QString& title, int limitMs) {
    return WaitFor([&] { return FindWindow(title) != 0; }, limitMs);
}

bool DesktopSession::WaitForNoWindow(const QString& title, int limitMs) {
    return WaitFor([&] { return FindWindow(title) == 0; }, limitMs);
}

QRect DesktopSession::WindowGeometry(unsigned long window) {
    QString out;
    if (Xdotool({"getwindowgeometry", "--shell", QString::number(window)}, &out) != 0) return {};
    int x = 0, y = 0, w = 0, h = 0;
    // The --shell form prints one NAME=value per line, so "WIDTH=200" sets w to 200; other names
    // are ignored. A failed call returned an empty rectangle above, which Click takes as no
    // window.
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        const QString value = line.section('=', 1);
        if (line.startsWith("X=")) x = value.toInt();
        if (line.startsWith("Y=")) y = value.toInt();
        if (line.startsWith("WIDTH=")) w = value.toInt();
        if (line.startsWith("HEIGHT=")) h = value.toInt();
    }
    return QRect(x, y, w, h);
}

unsigned long DesktopSession::ActiveWindow() {
    QString out;
    if (Xdotool({"getactivewindow"}, &out) != 0) return 0;
    return out.trimmed().toULong();
}

bool DesktopSession::Click(unsigned long window, QPoint at, int button) {
    const QRect frame = WindowGeometry(window);
    if (frame.isEmpty()) return false;
    // For a window at (100, 50) and a point (20, 10) the pointer goes to (120, 60). --sync holds
    // the click back until the pointer has moved.
    const QPoint screen = frame.topLeft() + at;
    return Xdotool({"mousemove", "--sync", QString::number(screen.x()), QString::number(screen.y()), "click",
                    QString::number(button)}) == 0;
}

bool DesktopSession::ClickOn(const QString& title, QPoint at, int button) {
    const unsigned long window = FindWindow(title);
    return window != 0 && Click(window, at, button);
}

bool DesktopSession::ButtonDownOn(const QString& title, QPoint at, int button) {
    const QRect frame = WindowGeometry(FindWindow(title));
    if (frame.isEmpty()) return false;
    const QPoint screen = frame.topLeft() + at;
    // Leaves the button pressed, so a drag can follow; ButtonUp has to end it.
    return Xdotool({"mousemove", "--sync", QString::number(screen.x()), QString::number(screen.y()),
                    "mousedown", QString::number(button)}) == 0;
}

bool DesktopSession::ButtonUp(int button) {
    return Xdotool({"mouseup", QString::number(button)}) == 0;
}

bool DesktopSession::KeyboardGrabbed() {
    return test::KeyboardGrabbedByAnother(display_.toLocal8Bit().constData());
}

bool DesktopSession::Key(const QStringList& keys) {
    return Xdotool(QStringList{"key", "--delay", "40"} + keys) == 0;
}

bool DesktopSession::KeyDown(const QString& key) {
    return Xdotool({"keydown", key}) == 0;
}

bool DesktopSession::KeyUp(const QString& key) {
    return Xdotool({"keyup", key}) == 0;
}

bool DesktopSession::Type(const QString& text) {
    return Xdotool({"type", "--delay", "40", text}) == 0;
}

bool DesktopSession::TypeIntoFileDialog(const QString& text) {
    // The screen's bottom right corner, outside every window the tests open.
    if (Xdotool({"mousemove", "--sync", "1279", "1023"}) != 0) return false;
    // The first ctrl+a makes the typing replace the old text; the second selects the result so
    // that it can be read back below.
    if (!Key({"ctrl+a"}) || !Type(text) || !Key({"ctrl+a"})) return false;
    // Select all publishes the field's text as the PRIMARY selection.
    const QByteArray display = display_.toLocal8Bit();
    return WaitFor([&] { return QString::fromStdString(test::PrimarySelection(display.constData())) == text; }, 5000);
}

QRect DesktopSession::SkinButtonRect(const QString& skinFile, int key) {
    QFile file(Bin(QStringLiteral("Skins/")) + skinFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QTextStream in(&file);
    bool inButtons = false;
    // The equals sign is part of the prefix so that key 3 does not match a line for key 30.
    const QString prefix = QString::number(key) + QLatin1Char('=');
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Each section header sets the flag anew, so equal keys in other sections are passed over.
        if (line.startsWith('['))
            inButtons = line.compare(QStringLiteral("[BUTTONPOS]"), Qt::CaseInsensitive) == 0;
        if (!inButtons || !line.startsWith(prefix)) continue;
        const QStringList fields = line.mid(prefix.size()).split(',');
        if (fields.size() < 5) return {};
        // The first field is skipped: "3=0,10,20,30,40" gives x 10, y 20, width 30 and height 40,
        // whose center() is (24, 39).
        return QRect(fields[1].toInt(), fields[2].toInt(), fields[3].toInt(), fields[4].toInt());
    }
    return {};
}

QPoint DesktopSession::SkinButtonCenter(const QString& skinFile, int key) {
    return SkinButtonRect(skinFile, key).center();
}

// Every process whose environment names this session's runtime folder: the programs started
// here and those they started in turn (the monitor, started detached by the configurator).
void DesktopSession::KillEverythingStartedHere() {
    // Without a runtime folder there is no marker to recognise this session's processes by.
    if (runtime_.isEmpty()) return;
    const QByteArray marker = "XDG_RUNTIME_DIR=" + runtime_.toLocal8Bit();
    // Scans /proc afresh on each call, so children that appear between the signals are found too.
    // The entries of environ are separated by NUL bytes and compared whole. Processes whose
    // environ cannot be opened are skipped, and one that has exited but is not yet reaped shows an
    // empty environ, so it counts as gone.
    auto ours = [&] {
        std::vector<pid_t> pids;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const pid_t pid = entry.toInt(&number);
            if (!number || pid == getpid()) continue;
            QFile environ(QStringLiteral("/proc/") + entry + QStringLiteral("/environ"));
            if (!environ.open(QIODevice::ReadOnly)) continue;
            if (environ.readAll().split('\0').contains(marker)) pids.push_back(pid);
        }
        return pids;
    };
    // Asks politely first, allows three seconds, then kills whatever a new scan still finds.
    for (pid_t pid : ours()) kill(pid, SIGTERM);
    WaitFor([&] { return ours().empty(); }, 3000);
    for (pid_t pid : ours()) kill(pid, SIGKILL);
    // Reaps the direct children before their QProcess objects are destroyed; varnel_ pointed at
    // one of them and is cleared with the list.
    for (auto& p : processes_) p->waitForFinished(3000);
    processes_.clear();
    varnel_ = nullptr;
}

}  // namespace kestrava::testing
