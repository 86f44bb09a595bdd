/*
 * Plays a desktop that tells the monitor which process is in front, over a private D-Bus daemon.
 * Three connections stand for the desktop, the monitor and an unrelated program, so the service
 * can tell its callers apart. WatchKWin takes KWin's name and puts a KWinFocus behind a
 * ForegroundWatch, which gets the script loaded into StandInScripting on another thread. Activate
 * then makes the call such a script would make, and the tests read the outcome from the watch:
 * Answering turns true with the first accepted call, and Current names the process. The GNOME test
 * uses the same service without a script.
 */
#include "platform/ForegroundWatch.h"

#include "platform/base/DebugOut.h"
#include "platform/linux/FocusService.h"
#include "tests/platform/PlatformTestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace kestrava {
namespace {

// KWin's scripting interface as the monitor uses it. It lives on its own thread, as KWin lives in
// its own process, so the monitor's blocking calls get their answers.
class StandInScripting : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kwin.Scripting")
  public:
    int answerId = 3;

    // Returns a copy made under the lock, as the slots add to the list on the other thread while a
    // test reads it.
    QStringList Calls() {
        QMutexLocker hold(&lock_);
        return calls_;
    }
    QByteArray LoadedScript() {
        QMutexLocker hold(&lock_);
        return script_;
    }

  public slots:
    int loadScript(const QString& path, const QString& plugin) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QMutexLocker hold(&lock_);
        // The content is kept, since the file is gone once the monitor quits. Script and call are
        // stored under one lock, so a test that sees the call in Calls also finds the script.
        script_ = file.readAll();
        calls_ << "loadScript " + plugin;
        return answerId;
    }
    void start() { Record("start"); }
    bool unloadScript(const QString& plugin) {
        Record("unloadScript " + plugin);
        return true;
    }

  private:
    // Takes the lock itself, so it must not be called with the lock held: QMutex is not recursive
    // and would wait for itself.
    void Record(const QString& call) {
        QMutexLocker hold(&lock_);
        calls_ << call;
    }
    QMutex lock_;
    QStringList calls_;
    QByteArray script_;
};

class FocusServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::App();
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
        busDaemon_.start(daemon, {"--session", "--nofork", "--print-address"});
        ASSERT_TRUE(busDaemon_.waitForStarted());
        ASSERT_TRUE(test::WaitFor([&] { return busDaemon_.canReadLine(); }));
        address_ = QString::fromUtf8(busDaemon_.readLine()).trimmed();
        desktop_ =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, "standin-desktop"));
        monitor_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, "monitor"));
        other_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, "other-program"));
        ASSERT_TRUE(desktop_->isConnected() && monitor_->isConnected() && other_->isConnected());
        kwinThread_.start();
        // QtDBus runs a slot in the thread its object lives in. An object can only be moved away
        // by the thread it belongs to, so this is done here, before any call can arrive.
        scripting_.moveToThread(&kwinThread_);
        ASSERT_TRUE(desktop_->registerObject("/Scripting", &scripting_, QDBusConnection::ExportAllSlots));
    }
    // GoogleTest calls this even when SetUp skipped or failed, so each step has to cope with
    // things that were never started.
    void TearDown() override {
        watch_.reset();
        kwinThread_.quit();
        // Destroying a QThread that still runs aborts the program, so its end is waited for.
        kwinThread_.wait();
        for (const char* name : {"standin-desktop", "monitor", "other-program"})
            QDBusConnection::disconnectFromBus(name);
        busDaemon_.kill();
        busDaemon_.waitForFinished();
    }

    void WatchKWin() {
        // The name is taken before KWinFocus is made, so the monitor finds KWin already running.
        ASSERT_TRUE(desktop_->registerService(kKWinService));
        auto source = std::make_unique<KWinFocus>(*monitor_, scriptFolder_.path());
        // Taken before the move, as source is empty afterwards. The watch owns the object, so
        // kwin_ is valid only until watch_ is reset.
        kwin_ = source.get();
        watch_ = std::make_unique<ForegroundWatch>(ForegroundBackend::KWin, std::move(source));
    }
    // The call a desktop script makes; true when the monitor accepted it.
    bool Activate(QDBusConnection& from, const QVariant& pid) {
        QDBusMessage call = QDBusMessage::createMethodCall(kFocusServiceName, kFocusServicePath,
                                                           kFocusServiceInterface, "Activated");
        call << pid;
        // Caller and service share this thread, so a blocking call would stop the event loop that
        // has to answer it. A refusal comes back as a D-Bus error, and a missing answer counts as
        // a refusal too.
        QDBusPendingCall pending = from.asyncCall(call);
        test::WaitFor([&] { return pending.isFinished(); });
        return pending.isFinished() && !pending.isError();
    }

    QProcess busDaemon_;
    QString address_;
    std::unique_ptr<QDBusConnection> desktop_, monitor_, other_;
    QThread kwinThread_;
    StandInScripting scripting_;
    // The script file is written here and not into a folder of the user.
    QTemporaryDir scriptFolder_;
    KWinFocus* kwin_ = nullptr;
    std::unique_ptr<ForegroundWatch> watch_;
};

// Empty when the file cannot be read. The test checks for that first, since two empty scripts
// would compare as equal.
QByteArray ShippedKWinScript() {
    QFile file(KESTRAVA_SOURCE_DIR "/packaging/kwin/kestrava-foreground.js");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(FocusServiceTest, KWinRunsTheShippedScriptUntilTheMonitorQuits) {
    WatchKWin();
    // KWin refuses a plugin name that is already loaded, so the unload has to come before the load
    // for the case that an earlier monitor left its script behind.
    ASSERT_TRUE(test::WaitFor([&] { return kwin_->ScriptLoaded() && scripting_.Calls().size() == 3; }));
    EXPECT_EQ(scripting_.Calls(),
              QStringList({"unloadScript kestrava-foreground", "loadScript kestrava-foreground", "start"}));
    EXPECT_FALSE(ShippedKWinScript().isEmpty());
    EXPECT_EQ(scripting_.LoadedScript(), ShippedKWinScript());
    EXPECT_FALSE(watch_->Answering()) << "nothing reported yet: X11 answers";

    watch_.reset();
    // Nothing is waited for after the reset: unloading the script, deleting its file and giving
    // back the name must all be done when the destructor returns.
    EXPECT_EQ(scripting_.Calls().last(), "unloadScript kestrava-foreground");
    EXPECT_FALSE(QFileInfo::exists(scriptFolder_.filePath("kestrava-foreground.js")));
    EXPECT_FALSE(monitor_->interface()->isServiceRegistered(kFocusServiceName)) << "the name is given back";
}

TEST_F(FocusServiceTest, ActivationsFromTheDesktopNameTheProgramInFront) {
    WatchKWin();
    QProcess game;
    game.start(QStandardPaths::findExecutable("sleep"), {"60"});
    ASSERT_TRUE(game.waitForStarted());
    // Resolved through /proc, since the sleep that was found may be a link to a program of another
    // name.
    const QString gameImage = QFileInfo(QString("/proc/%1/exe").arg(game.processId())).canonicalFilePath();
    // Each script engine passes the number its own way.
    const QVariant kinds[] = {QVariant(static_cast<int>(game.processId())),
                              QVariant(static_cast<uint>(game.processId())), QVariant(game.processId()),
                              QVariant(static_cast<double>(game.processId()))};
    for (const QVariant& pid : kinds) {
        // Sets the front back to nothing between the rounds. Otherwise a number type that is
        // ignored would pass on the pid left by the round before.
        ASSERT_TRUE(Activate(*desktop_, 0)) << pid.typeName();
        ASSERT_TRUE(Activate(*desktop_, pid)) << pid.typeName();
        ASSERT_TRUE(test::WaitFor([&] { return watch_->Current().pid == game.processId(); }))
            << pid.typeName();
        EXPECT_EQ(watch_->Current().path, gameImage);
    }
    ASSERT_TRUE(Activate(*desktop_, 0));  // a desktop window, or nothing, in front
    // A pid of 0 is an answer, unlike silence: the desktop still reports, only no program is in
    // front.
    EXPECT_TRUE(watch_->Answering());
    EXPECT_EQ(watch_->Current().pid, 0);

    EXPECT_FALSE(Activate(*other_, static_cast<int>(game.processId()))) << "only KWin may report the focus";
    EXPECT_EQ(watch_->Current().pid, 0);
    game.kill();
    game.waitForFinished();
}

TEST_F(FocusServiceTest, ScriptRefusedIsSaidAndLeavesX11) {
    std::string lines;
    SetDebugSink([&](std::string_view line) { lines += line; });
    scripting_.answerId = -1;
    WatchKWin();
    // The result is not asserted, so the sink is taken off even after a timeout; the checks below
    // then fail with the collected text.
    test::WaitFor([&] { return lines.find("KWin did not load the script") != std::string::npos; });
    SetDebugSink(nullptr);
    EXPECT_FALSE(kwin_->ScriptLoaded());
    EXPECT_NE(lines.find("KWin did not load the script"), std::string::npos) << lines;
    EXPECT_FALSE(watch_->Answering());
}

// Whoever owns KWin's name may never answer: the monitor waits for the answers in its event loop.
TEST_F(FocusServiceTest, AKWinThatDoesNotAnswerNeverHoldsTheMonitor) {
    constexpr qint64 kOneBlockingCallMs = 2000;  // what a single waiting call would have cost
    QSemaphore answering;
    QMetaObject::invokeMethod(
        &scripting_, [&answering] { answering.acquire(); }, Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    WatchKWin();
    const qint64 took = clock.elapsed();
    const bool loadedAtOnce = kwin_->ScriptLoaded();
    answering.release();
    EXPECT_LT(took, kOneBlockingCallMs);
    EXPECT_FALSE(loadedAtOnce);
    ASSERT_TRUE(test::WaitFor([&] { return kwin_->ScriptLoaded(); })) << "the late answers still count";
    // The wait above is for ScriptLoaded alone, so "start", which may still be on its way, is left
    // out of the comparison.
    EXPECT_EQ(scripting_.Calls().mid(0, 2),
              QStringList({"unloadScript kestrava-foreground", "loadScript kestrava-foreground"}));
}

TEST_F(FocusServiceTest, KWinRestartedLosesTheAnswerAndGetsTheScriptAgain) {
    WatchKWin();
    ASSERT_TRUE(test::WaitFor([&] { return kwin_->ScriptLoaded(); }));
    ASSERT_TRUE(Activate(*desktop_, static_cast<int>(getpid())));
    ASSERT_TRUE(test::WaitFor([&] { return watch_->Current().pid == getpid(); }));
    int changes = 0;
    // Connected after the first activation, so that only the change caused by losing KWin is
    // counted.
    QObject::connect(watch_.get(), &ForegroundWatch::changed, [&] { ++changes; });

    // Giving up the name is what the bus shows when KWin ends; the connection and the scripting
    // object stay for the restart.
    ASSERT_TRUE(desktop_->unregisterService(kKWinService));
    ASSERT_TRUE(test::WaitFor([&] { return !watch_->Answering(); }));
    EXPECT_EQ(changes, 1);
    // Compared with a count taken before the restart, because the load of the first start is
    // already in the list.
    const qsizetype loadsBefore = scripting_.Calls().count("loadScript kestrava-foreground");
    ASSERT_TRUE(desktop_->registerService(kKWinService));
    ASSERT_TRUE(test::WaitFor(
        [&] { return scripting_.Calls().count("loadScript kestrava-foreground") > loadsBefore; }));
    EXPECT_TRUE(test::WaitFor([&] { return kwin_->ScriptLoaded(); }));
}

TEST_F(FocusServiceTest, GnomeShellExtensionCallsTheSameService) {
    ASSERT_TRUE(desktop_->registerService(kGnomeShellService));
    // No script is loaded here: the plain service only waits for calls and accepts them from the
    // owner of the GNOME Shell's name.
    watch_ = std::make_unique<ForegroundWatch>(ForegroundBackend::GnomeShell,
                                               std::make_unique<FocusService>(*monitor_, kGnomeShellService));
    EXPECT_FALSE(watch_->Answering()) << "the extension may be off: X11 answers until it calls";
    ASSERT_TRUE(Activate(*desktop_, QVariant(static_cast<qint64>(getpid()))));
    ASSERT_TRUE(test::WaitFor([&] { return watch_->Current().pid == getpid(); }));
    // Pid 1 exists on a running system, so the call is turned down for its sender and not for a
    // bad number.
    EXPECT_FALSE(Activate(*other_, QVariant(static_cast<qint64>(1))));
    EXPECT_EQ(watch_->Current().pid, getpid());
}

}  // namespace
}  // namespace kestrava

#include "focus_service_test.moc"
