#pragma once
// A private desktop for end-to-end tests: Xvfb with a real window manager, the virtual keyboard,
// and the real programs, driven through XTEST (xdotool) the way a person drives them. Each
// session has its own runtime, settings and sim socket, so sessions never see each other.

#include <QJsonObject>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace kestrava::testing {

class DesktopSession {
  public:
    enum class WindowManager { Openbox, Matchbox, I3, None };
    static const char* Name(WindowManager wm);

    DesktopSession();
    ~DesktopSession();  // ends every program started under this session
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // "" when the desktop is up; else why it cannot run here (the test should skip).
    QString Start(WindowManager wm = WindowManager::Openbox);

    // Programs and data of the build, laid out as installed.
    static QString Bin(const QString& name);

    const QString& Root() const { return root_; }
    const QString& Display() const { return display_; }
    qint64 WindowManagerPid() const { return wm_ ? wm_->processId() : 0; }
    QString SettingsFolder() const;  // .../Kestrava/
    QString ProfileFile(int profile) const;
    QProcessEnvironment& Environment() { return env_; }

    // kestrava-sim serve, waited for until it answers.
    bool StartKeyboard();
    // A private session bus, as a desktop has: without one Qt launches a bus for each program's
    // first accessibility check, which no desktop user pays for.
    bool StartSessionBus();
    // Varnel (which starts Ostrum), waited for until its window "Kestrava" is mapped and the
    // monitor listens.
    bool StartConfigurator(const QStringList& arguments = {});
    QProcess* Configurator() const { return varnel_; }
    // Everything the configurator and the monitor it started wrote on stderr so far.
    QString ConfiguratorOutput();

    QProcess& Start(const QString& program, const QStringList& arguments);
    // Runs a program to its end; its exit status (-1 when it did not end normally).
    int Run(const QString& program, const QStringList& arguments, QString* out = nullptr,
            int limitMs = 20000);
    int Sim(const QStringList& arguments, QString* out = nullptr);
    QJsonObject KeyboardState();  // kestrava-sim state --json --no-reports

    // Windows, by exact title, visible ones only; 0 when none.
    unsigned long FindWindow(const QString& title);
    std::vector<unsigned long> FindWindows(const QString& title);
    bool WaitForWindow(const QString& title, int limitMs = 20000);
    bool WaitForNoWindow(const QString& title, int limitMs = 20000);
    QRect WindowGeometry(unsigned long window);  // on the screen
    unsigned long ActiveWindow();
    // Whether some program holds the keyboard (an active grab), so no other one gets its keys.
    bool KeyboardGrabbed();

    // Pointer and keys through XTEST.
    bool Click(unsigned long window, QPoint at, int button = 1);  // at: inside the window
    bool ClickOn(const QString& title, QPoint at, int button = 1);
    // A button held down at a point inside the window, and let go wherever the pointer is then.
    bool ButtonDownOn(const QString& title, QPoint at, int button = 1);
    bool ButtonUp(int button = 1);
    bool Key(const QStringList& keys);  // keysyms such as "b", "Return", "shift+g"
    bool KeyDown(const QString& key);
    bool KeyUp(const QString& key);
    bool Type(const QString& text);
    // Types over the text of a file dialog's name field, with the pointer out of the way (an entry
    // of the name completion list under it replaces the typing). True when the field then holds
    // exactly the text: no key lost while the completion list opens and closes.
    bool TypeIntoFileDialog(const QString& text);

    // The middle of button `key` of a skin file's BUTTONPOS, in its window's coordinates.
    static QPoint SkinButtonCenter(const QString& skinFile, int key);
    static QRect SkinButtonRect(const QString& skinFile, int key);

  private:
    int Xdotool(const QStringList& arguments, QString* out = nullptr);
    void KillEverythingStartedHere();

    QString root_, runtime_, config_, display_;
    QProcessEnvironment env_;
    std::unique_ptr<QProcess> xvfb_, wm_;
    std::vector<std::unique_ptr<QProcess>> processes_;
    QProcess* varnel_ = nullptr;
    QString varnelOutput_;
    std::vector<std::pair<QString, QString>> savedEnvironment_;
};

}  // namespace kestrava::testing
