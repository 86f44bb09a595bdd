/*
 * Learns which process has the focus from calls the desktop makes to an object on the session bus.
 * Endpoint takes an Activated call off the bus, FocusService checks who sent it, and the pid goes
 * through Report to the listeners of focusChanged. KWinFocus also sets up the caller: it writes a
 * script to disk, then unloads, loads and starts it through a chain of asynchronous calls, and
 * does so again when KWin reappears on the bus.
 */
#include "platform/linux/FocusService.h"

#include "platform/base/DebugOut.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>

namespace kestrava {
namespace {

constexpr char kScriptResource[] = ":/kestrava/kestrava-foreground.js";
constexpr char kScriptPlugin[] = "kestrava-foreground";
constexpr int kCallTimeoutMs = 2000;

QDBusMessage KWinCall(const char* method, const QVariantList& arguments = {}) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kKWinService, "/Scripting", "org.kde.kwin.Scripting", method);
    call.setArguments(arguments);
    return call;
}

// Blocks for up to kCallTimeoutMs, so it suits the destructor; loading goes through WhenAnswered
// instead.
QDBusMessage CallKWin(QDBusConnection& bus, const char* method, const QVariantList& arguments = {}) {
    return bus.call(KWinCall(method, arguments), QDBus::Block, kCallTimeoutMs);
}

}  // namespace

class FocusService::Endpoint final : public QDBusVirtualObject {
  public:
    explicit Endpoint(FocusService& owner) : owner_(owner) {}

    QString introspect(const QString&) const override {
        return QStringLiteral(
                   "<interface name=\"%1\"><method name=\"Activated\"><arg name=\"pid\" type=\"x\" "
                   "direction=\"in\"/></method></interface>")
            .arg(kFocusServiceInterface);
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // False leaves the message unhandled, and Qt answers the caller with an error.
        if (message.interface() != kFocusServiceInterface || message.member() != "Activated") return false;
        const bool accepted = owner_.Activated(message);
        QDBusConnection(connection)
            .send(accepted ? message.createReply()
                           : message.createErrorReply(QDBusError::AccessDenied,
                                                      "only the desktop reports the focus"));
        return true;
    }

  private:
    FocusService& owner_;
};

FocusService::FocusService(QDBusConnection bus, const QString& desktopService, QObject* parent)
    : FocusSource(parent),
      bus_(bus),
      desktopService_(desktopService),
      desktopWatcher_(desktopService, bus, QDBusServiceWatcher::WatchForOwnerChange),
      endpoint_(new Endpoint(*this)) {
    // The object comes before the name, so a program that sees the name appear finds the object
    // already there. If the object cannot be registered, the name is not requested.
    registered_ =
        bus_.registerVirtualObject(kFocusServicePath, endpoint_) && bus_.registerService(kFocusServiceName);
    if (!registered_)
        DebugOut("ForegroundProgram: cannot offer " + std::string(kFocusServiceName) +
                 " on the session bus\n");
    // A desktop that quits or restarts reports nothing until it calls again.
    connect(&desktopWatcher_, &QDBusServiceWatcher::serviceUnregistered, this, &FocusService::Lost);
}

FocusService::~FocusService() {
    bus_.unregisterService(kFocusServiceName);
    bus_.unregisterObject(kFocusServicePath);
    // Only after unregistering, since the bus connection holds a pointer to the endpoint until
    // then.
    delete endpoint_;
}

bool FocusService::Activated(const QDBusMessage& call) {
    // The sender's unique connection name must equal the one that owns desktopService_ at this
    // moment. The owner is looked up on each call because a restarted desktop gets a new one.
    if (call.arguments().isEmpty() ||
        bus_.interface()->serviceOwner(desktopService_).value() != call.service())
        return false;
    const qint64 pid = call.arguments().first().toLongLong();
    // Zero and negative pids both become 0, which means that no window has the focus.
    Report(pid > 0 ? pid : 0);
    return true;
}

KWinFocus::KWinFocus(QDBusConnection bus, const QString& scriptFolder, QObject* parent)
    : FocusService(bus, kKWinService, parent), scriptPath_(scriptFolder + "/kestrava-foreground.js") {
    connect(&desktopWatcher_, &QDBusServiceWatcher::serviceRegistered, this, &KWinFocus::LoadScript);
    LoadScript();
}

KWinFocus::~KWinFocus() {
    if (loaded_) CallKWin(bus_, "unloadScript", {QString(kScriptPlugin)});
    QFile::remove(scriptPath_);
}

// Each step waits for KWin's answer without blocking the monitor: whoever owns the name may
// never answer.
void KWinFocus::LoadScript() {
    loaded_ = false;
    // Raised before any early return, so replies still due to the previous round stop matching:
    // once attempt_ is 2, a reply tagged 1 is ignored.
    const int attempt = ++attempt_;
    if (!Registered()) return;
    // QFile::copy does not overwrite, so an old script file would make the copy below fail.
    QFile::remove(scriptPath_);
    if (!QDir().mkpath(QFileInfo(scriptPath_).path()) || !QFile::copy(kScriptResource, scriptPath_)) {
        DebugOut("ForegroundProgram: cannot write the KWin script to " + scriptPath_.toStdString() + "\n");
        return;
    }
    // One left behind by a monitor that did not quit goes first.
    WhenAnswered(KWinCall("unloadScript", {QString(kScriptPlugin)}), attempt,
                 [this, attempt](const QDBusMessage&) {
                     // Sent whatever the answer to unloadScript was, as an error there may just
                     // mean that no old script was loaded.
                     WhenAnswered(KWinCall("loadScript", {scriptPath_, QString(kScriptPlugin)}), attempt,
                                  [this](const QDBusMessage& id) { ScriptLoadAnswered(id); });
                 });
}

void KWinFocus::ScriptLoadAnswered(const QDBusMessage& id) {
    // A negative id is a refusal too, even though it arrives as a normal reply.
    if (id.type() != QDBusMessage::ReplyMessage || id.arguments().value(0).toInt() < 0) {
        DebugOut("ForegroundProgram: KWin did not load the script that reports the window in front (" +
                 id.errorMessage().toStdString() + "); only X11 programs can be told\n");
        return;
    }
    bus_.asyncCall(KWinCall("start"));
    loaded_ = true;
    DebugOut("ForegroundProgram: KWin runs the script that reports the window in front\n");
}

// An answer to an attempt that a newer one (KWin restarted meanwhile) replaced is dropped.
void KWinFocus::WhenAnswered(const QDBusMessage& call, int attempt,
                             std::function<void(const QDBusMessage&)> then) {
    // With this object as parent and as context, destroying it also drops the answers still
    // pending.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, attempt, then = std::move(then)](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                if (attempt == attempt_) then(done->reply());
            });
}

}  // namespace kestrava
