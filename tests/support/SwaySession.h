#pragma once
// Headless sway for tests, with foot as the native Wayland client. sway refuses to run as root,
// so a test run as root runs itself again as nobody (RunAsNobody) and does the work there; sway,
// its clients and the code under test then run as the same user.

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

namespace kestrava::testing {

class SwaySession {
  public:
    // The headless output's size.
    static constexpr int kWidth = 800, kHeight = 600;

    struct Window {
        QString title;
        qint64 pid = 0;
        QRect content;  // the client's own surface on the screen, without sway's border
        bool focused = false;
    };

    ~SwaySession();  // ends sway and every client

    // Why sway cannot run here ("" when it can): a program is missing.
    static QString Missing();
    // As root: runs this test binary again as nobody with only the given test, and returns whether
    // it passed. As anyone else it returns nothing and leaves *ran false.
    static bool RunAsNobody(const QString& gtestFilter, bool* ran);

    // Starts sway on its headless output with runtimeFolder (0700) as its XDG_RUNTIME_DIR and
    // the lines of extraConfig; false when it does not come up.
    bool Start(const QString& runtimeFolder, const QByteArray& extraConfig = {});
    void Stop();  // the compositor goes away
    // WAYLAND_DISPLAY, SWAYSOCK and XDG_SESSION_TYPE for the session's programs.
    const QProcessEnvironment& Environment() const { return env_; }
    const QString& Socket() const { return socket_; }

    // A foot window running `sleep 60`; the program is foot itself unless another copy is named.
    QProcess& StartFoot(const QString& foot = {});
    // Gives the window of process pid the focus; false when sway refused.
    bool Focus(qint64 pid);
    // Runs a sway command ("[title=\"^Kestrava$\"] kill"); false when sway refused.
    bool Command(const QString& command);
    // Every window on the screen, tiled or floating.
    std::vector<Window> Windows();

  private:
    QProcess sway_;
    QString socket_;
    QProcessEnvironment env_;
    std::vector<std::unique_ptr<QProcess>> clients_;
};

}  // namespace kestrava::testing
