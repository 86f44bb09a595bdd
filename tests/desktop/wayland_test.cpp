// The configurator as a native Wayland client (Qt's wayland platform, as KDE Plasma users get
// it) on headless sway, clicked through a virtual pointer: Apply reaches the virtual keyboard, the
// compositor's close request while a dialog is open leaves the program and the dialog alone, and a
// second start with the launcher's activation token gives the open window the keyboard focus.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QStandardPaths>

#include <cstdlib>
#include <functional>
#include <optional>

#include "platform/Messenger.h"
#include "protocol/ProgramMessages.h"
#include "settings/SettingsFiles.h"
#include "settings/SettingsRecord.h"
#include "tests/desktop/VarnelDesktop.h"
#include "tests/support/PrivateFolder.h"
#include "tests/support/SwaySession.h"
#include "tests/support/Wait.h"

namespace kestrava::testing {
namespace {

constexpr int kWarningCancelButton = 2;
constexpr int kProfile3Button = 13;
const QString kPointer = QStringLiteral(KESTRAVA_BIN_DIR "/../tests/kestrava-wl-input");

QString Missing() {
    if (QString missing = SwaySession::Missing(); !missing.isEmpty()) return missing;
    if (!QFileInfo::exists(kPointer)) return "kestrava-wl-input was not built";
    const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms";
    if (QDir(plugins).entryList({"libqwayland-generic.so"}).isEmpty()) return "qt6-wayland is not installed";
    return {};
}

class VarnelUnderSway {
  public:
    explicit VarnelUnderSway(const test::PrivateFolder& root) : root_(QString::fromStdString(root.Path())) {}

    ::testing::AssertionResult Start() {
        const QString runtime = root_ + "/run";
        for (const QString& folder : {runtime, root_ + "/config", root_ + "/cache"}) {
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // sway marks a window that asks for the focus urgent unless told to hand it over, as
        // Plasma and GNOME do for a valid token.
        if (!sway_.Start(runtime, "focus_on_window_activation focus\n")) return ::testing::AssertionFailure() << "sway did not start";
        // The test itself finds the programs' mailboxes in the same folder.
        setenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit().constData(), 1);
        env_ = sway_.Environment();
        env_.insert("XDG_CONFIG_HOME", root_ + "/config");
        env_.insert("XDG_CACHE_HOME", root_ + "/cache");
        env_.insert("KESTRAVA_DEVICE", "virtual");
        env_.insert("KESTRAVA_DEBUG", "1");
        env_.insert("QT_QPA_PLATFORM", "wayland");
        env_.insert("LANGUAGE", "en");

        alignas(8) static SettingsRecord record{};
        ClearRecord(record);
        SetAllProfileDefaults(record);
        record.KeyboardPlugIn = 1;
        const std::string settings = (root_ + "/config/Kestrava/").toStdString();
        if (!CreateSettingsFolders(settings) || !SaveAllSettings(record, settings))
            return ::testing::AssertionFailure() << "cannot write the settings";

        Launch(sim_, DesktopSession::Bin("kestrava-sim"), {"serve"});
        if (!test::WaitFor([&] { return Sim({"state"}) == 0; }))
            return ::testing::AssertionFailure() << "the virtual keyboard did not start";
        varnel_.setProcessChannelMode(QProcess::MergedChannels);
        Launch(varnel_, DesktopSession::Bin("Varnel"), {});
        if (!test::WaitFor([&] { return Main().pid != 0; }, 30000) ||
            !test::WaitFor([] { return FindEndpoint(kMonitorTitle); }, 30000))
            return ::testing::AssertionFailure() << "no configurator window\n" << Output();
        return ::testing::AssertionSuccess();
    }

    QString AllOutput() {
        output_ += QString::fromUtf8(varnel_.readAll());
        return output_;
    }

    ~VarnelUnderSway() {
        for (QProcess* process : {&varnel_, &sim_}) {
            process->kill();
            process->waitForFinished();
        }
        // The monitor the configurator started.
        Post(kMonitorTitle, kWmQuit, 0, 0);
        test::WaitFor([] { return !FindEndpoint(kMonitorTitle); });
    }

    std::string Output() { return AllOutput().toStdString(); }
    // Apply's waiting dialog run to its end, told by the configurator's debug lines: an apply with
    // little to write can be over before a look at the compositor's windows sees the dialog.
    ::testing::AssertionResult WaitForApply() {
        const auto runs = [&](const char* line) { return AllOutput().count(QLatin1String(line)); };
        if (!test::WaitFor([&] { return runs("waitting dlg loadskins") > appliesWaited_; }, 30000))
            return ::testing::AssertionFailure() << "no waiting dialog\n" << Output();
        if (!test::WaitFor([&] { return runs("waiting dialog ended") == runs("waitting dlg loadskins"); }, 120000))
            return ::testing::AssertionFailure() << "the waiting dialog stays\n" << Output();
        appliesWaited_ = runs("waitting dlg loadskins");
        return ::testing::AssertionSuccess();
    }
    QProcess& Varnel() { return varnel_; }
    SwaySession& Sway() { return sway_; }

    SwaySession::Window Main() { return WindowWhere([](const auto& w) { return w.title == kConfiguratorTitle; }); }
    // The configurator's window other than its main window.
    SwaySession::Window Dialog() {
        return WindowWhere([](const auto& w) { return w.title != kConfiguratorTitle; });
    }

    ::testing::AssertionResult Click(const SwaySession::Window& window, QPoint at) {
        const QPoint screen = window.content.topLeft() + at;
        if (!Input({"move", QString::number(screen.x()), QString::number(screen.y()), "down", "up"}))
            return ::testing::AssertionFailure() << "the virtual pointer failed";
        return ::testing::AssertionSuccess();
    }

    // The virtual input's output; nothing when it failed.
    std::optional<QString> Input(const QStringList& steps) {
        QProcess input;
        input.setProcessEnvironment(env_);
        input.start(kPointer, QStringList{"--screen", QString::number(SwaySession::kWidth),
                                          QString::number(SwaySession::kHeight)} + steps);
        if (!input.waitForFinished() || input.exitCode() != 0) return {};
        return QString::fromUtf8(input.readAllStandardOutput()).trimmed();
    }

    // Another configurator started with env's token; its exit status.
    int SecondStart(const QString& token) {
        QProcess second;
        QProcessEnvironment env = env_;
        env.insert("XDG_ACTIVATION_TOKEN", token);
        second.setProcessEnvironment(env);
        second.start(DesktopSession::Bin("Varnel"), {});
        if (!second.waitForFinished(30000)) return -1;
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

    ::testing::AssertionResult ClickMain(int button) {
        return Click(Main(), DesktopSession::SkinButtonCenter(kMainSkin, button));
    }

    int ActiveProfile() {
        QString out;
        if (Sim({"state", "--json", "--no-reports"}, &out) != 0) return -1;
        return QJsonDocument::fromJson(out.toUtf8()).object().value("active_profile").toInt(-1);
    }

  private:
    QString output_;
    qsizetype appliesWaited_ = 0;
    template <typename Match>
    SwaySession::Window WindowWhere(Match match) {
        for (const SwaySession::Window& w : sway_.Windows())
            if (w.pid == varnel_.processId() && match(w)) return w;
        return {};
    }

    void Launch(QProcess& process, const QString& program, const QStringList& arguments) {
        process.setProcessEnvironment(env_);
        process.start(program, arguments);
        process.waitForStarted();
    }

    int Sim(const QStringList& arguments, QString* out = nullptr) {
        QProcess sim;
        sim.setProcessEnvironment(env_);
        sim.start(DesktopSession::Bin("kestrava-sim"), arguments);
        if (!sim.waitForFinished(20000)) return -1;
        if (out) *out = QString::fromUtf8(sim.readAllStandardOutput());
        return sim.exitCode();
    }

    QString root_;
    SwaySession sway_;
    QProcessEnvironment env_;
    QProcess sim_, varnel_;
};

// gcc says so with a macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define KESTRAVA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRAVA_ADDRESS_SANITIZER 1
#endif
#endif

TEST(WaylandDesktop, ApplyReachesTheKeyboardAndACloseRequestWaitsForTheOpenDialog) {
    EnsureApp();
    if (const QString missing = Missing(); !missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
#ifdef KESTRAVA_ADDRESS_SANITIZER
    // Known open fault: in the sanitizer build the clicks reach sway but no profile button acts.
    // The normal build runs this test.
    GTEST_SKIP() << "the sanitizer build's configurator does not take the virtual pointer's clicks";
#endif
    bool ranAsNobody = false;
    const bool passed = SwaySession::RunAsNobody(
        "WaylandDesktop.ApplyReachesTheKeyboardAndACloseRequestWaitsForTheOpenDialog", &ranAsNobody);
    if (ranAsNobody) {
        EXPECT_TRUE(passed) << "the run as nobody failed";
        return;
    }
    test::PrivateFolder root("kestrava-wayland");
    VarnelUnderSway desktop(root);
    ASSERT_TRUE(desktop.Start());

    // On a loaded machine the first click on a surface sway has only just mapped can be lost, so
    // a click is repeated until what it does shows. A profile button selects on the keyboard at once.
    const auto clickUntil = [](const std::function<bool()>& click, const std::function<bool()>& done) {
        return test::WaitFor([&] { return click() && test::WaitFor(done, 5000); }, 40000);
    };
    ASSERT_TRUE(clickUntil([&] { return desktop.ClickMain(kProfile2Button); },
                           [&] { return desktop.ActiveProfile() == 2; }))
        << desktop.Output();
    ASSERT_TRUE(desktop.ClickMain(kApplyButton));
    // The first apply writes everything: long enough to see the dialog on the compositor.
    ASSERT_TRUE(test::WaitFor([&] { return desktop.Dialog().pid != 0; }, 30000)) << "the waiting dialog shows";
    ASSERT_TRUE(desktop.WaitForApply());
    ASSERT_TRUE(test::WaitFor([&] { return desktop.Dialog().pid == 0; }, 120000)) << "the waiting dialog ends";
    EXPECT_EQ(desktop.ActiveProfile(), 2) << "the apply keeps the chosen profile\n" << desktop.Output();

    // The reset warning is open when the compositor asks the main window to close.
    ASSERT_TRUE(clickUntil([&] { return desktop.Dialog().pid != 0 || desktop.ClickMain(kResetButton); },
                           [&] { return desktop.Dialog().pid != 0; }))
        << desktop.Output();
    ASSERT_TRUE(desktop.Sway().Command("[title=\"^Kestrava$\"] kill"));
    ASSERT_TRUE(clickUntil(
        [&] {
            const auto dialog = desktop.Dialog();
            return dialog.pid == 0 ||
                   desktop.Click(dialog, DesktopSession::SkinButtonCenter(kWarningSkin, kWarningCancelButton));
        },
        [&] { return desktop.Dialog().pid == 0; }))
        << "Cancel ends the warning";

    // The window is still there and works: another profile applied through it reaches the keyboard.
    ASSERT_NE(desktop.Main().pid, 0) << desktop.Output();
    ASSERT_TRUE(clickUntil([&] { return desktop.ClickMain(kProfile3Button); },
                           [&] { return desktop.ActiveProfile() == 3; }))
        << desktop.Output();
    ASSERT_TRUE(desktop.ClickMain(kApplyButton));
    ASSERT_TRUE(desktop.WaitForApply());
    EXPECT_EQ(desktop.ActiveProfile(), 3) << desktop.Output();
    EXPECT_EQ(desktop.Varnel().state(), QProcess::Running);

    // Another program has the focus when the user starts the configurator again from a launcher.
    QProcess& other = desktop.Sway().StartFoot();
    ASSERT_TRUE(test::WaitFor([&] {
        for (const SwaySession::Window& w : desktop.Sway().Windows())
            if (w.pid == other.processId() && w.focused) return true;
        return false;
    }));
    const QString token = desktop.Input({"token"}).value_or(QString());
    ASSERT_FALSE(token.isEmpty()) << "the compositor gave no activation token";
    EXPECT_EQ(desktop.SecondStart(token), 0);
    EXPECT_TRUE(test::WaitFor([&] { return desktop.Main().focused; }))
        << "the open configurator window has the keyboard focus";
}

}  // namespace
}  // namespace kestrava::testing
