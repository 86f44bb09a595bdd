/*
 * Follows the focused program in the way that fits the current desktop session. SourceFor turns
 * the chosen backend into a FocusSource, whose focusChanged is passed on as changed. Current reads
 * that source while it answers and otherwise uses the X11 look-up. ProbeForeground is a one-time
 * check of the same choice that reports whether the desktop side is ready and what is in front.
 */
#include "platform/ForegroundWatch.h"

#include "platform/base/DebugOut.h"
#include "platform/base/RuntimeFolder.h"
#include "platform/linux/FocusService.h"
#include "platform/linux/FocusSource.h"
#include "platform/linux/GamescopeFocus.h"
#include "platform/linux/HyprlandFocus.h"
#include "platform/linux/SwayFocus.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QElapsedTimer>

namespace kestrava {
namespace {

// KWin reads the script from a file: a private folder of ours.
QString ScriptFolder() {
    return QString::fromStdString(RuntimeFolder());
}

std::unique_ptr<FocusSource> SourceFor(ForegroundBackend backend, const SessionSignals& session) {
    switch (backend) {
        case ForegroundBackend::Sway:
            return std::make_unique<SwayFocus>(QString::fromStdString(session.swaySocket));
        case ForegroundBackend::Hyprland:
            return std::make_unique<HyprlandFocus>(HyprlandSocketFolder(
                qEnvironmentVariable("XDG_RUNTIME_DIR"), QString::fromStdString(session.hyprlandSignature)));
        case ForegroundBackend::KWin:
            return std::make_unique<KWinFocus>(QDBusConnection::sessionBus(), ScriptFolder());
        case ForegroundBackend::GnomeShell:
            return std::make_unique<FocusService>(QDBusConnection::sessionBus(), kGnomeShellService);
        case ForegroundBackend::Gamescope:
            return std::make_unique<GamescopeFocus>(qEnvironmentVariable("DISPLAY"));
        case ForegroundBackend::X11:
            break;
    }
    // X11 has no source; null makes the watch rely on ForegroundProgram alone.
    return nullptr;
}

}  // namespace

ForegroundWatch::ForegroundWatch(const SessionSignals& session, QObject* parent)
    : ForegroundWatch(ChooseForegroundBackend(session), SourceFor(ChooseForegroundBackend(session), session),
                      parent) {}

// A null source turns the backend into X11, whatever was asked for. The test of source relies on
// backend_ being initialised before source_, which moves the pointer away.
ForegroundWatch::ForegroundWatch(ForegroundBackend backend, std::unique_ptr<FocusSource> source,
                                 QObject* parent)
    : QObject(parent), backend_(source ? backend : ForegroundBackend::X11), source_(std::move(source)) {
    Listen();
}

ForegroundWatch::~ForegroundWatch() = default;

void ForegroundWatch::Listen() {
    DebugOut(std::string("ForegroundProgram: backend ") + ForegroundBackendName(backend_) + "\n");
    // Without a source nothing is connected, so on plain X11 Current has to be asked repeatedly to
    // notice a change.
    if (source_) connect(source_.get(), &FocusSource::focusChanged, this, &ForegroundWatch::changed);
}

bool ForegroundWatch::Answering() const {
    return source_ && source_->Answering();
}

ForegroundProgramInfo ForegroundWatch::Current() const {
    // Falls back to X11 only while the source is silent. A source that answers with pid 0 gives an
    // empty result, because no window has the focus.
    if (!Answering()) return ForegroundProgram();
    ForegroundProgramInfo info = ForegroundProgramOf(source_->FocusedPid());
    // The id named by the desktop wins over the one read from the process.
    if (source_->FocusedAppId() != 0) info.steamAppId = source_->FocusedAppId();
    return info;
}

namespace {

bool GnomeExtensionEnabled(QDBusConnection bus) {
    QDBusMessage call = QDBusMessage::createMethodCall(kGnomeShellService, "/org/gnome/Shell",
                                                       "org.gnome.Shell.Extensions", "GetExtensionInfo");
    call << QString(kGnomeExtensionUuid);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    constexpr double kEnabledState = 1;
    // An error reply or a missing state ends up as 0, which is not the enabled state, so the
    // extension counts as not enabled.
    const QVariantMap info = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    return reply.type() == QDBusMessage::ReplyMessage && info.value("state").toDouble() == kEnabledState;
}

}  // namespace

ForegroundProbe ProbeForeground(const SessionSignals& session, int waitMs) {
    ForegroundProbe probe;
    probe.backend = ChooseForegroundBackend(session);
    QDBusConnection bus = QDBusConnection::sessionBus();
    switch (probe.backend) {
        case ForegroundBackend::Sway:
        case ForegroundBackend::Hyprland:
        case ForegroundBackend::Gamescope: {
            ForegroundWatch watch(session);
            QElapsedTimer clock;
            clock.start();
            // Events must be processed here for the source to receive its answer. With waitMs at 0
            // the loop is skipped and the probe shows the state right after construction.
            while (!watch.Answering() && clock.elapsed() < waitMs)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            probe.desktopReady = watch.Answering();
            probe.front = watch.Current();
            return probe;
        }
        case ForegroundBackend::KWin:
            // The connection is checked first because interface() is null on a bus that is not
            // connected.
            probe.desktopReady = bus.isConnected() && bus.interface()->isServiceRegistered(kKWinService);
            break;
        case ForegroundBackend::GnomeShell:
            probe.desktopReady = bus.isConnected() && GnomeExtensionEnabled(bus);
            break;
        case ForegroundBackend::X11:
            probe.desktopReady = true;
            break;
    }
    // For KWin and GNOME Shell no FocusService is created, so a probe neither claims the bus name
    // nor loads a script; the program in front then comes from X11.
    probe.front = ForegroundProgram();
    return probe;
}

}  // namespace kestrava
