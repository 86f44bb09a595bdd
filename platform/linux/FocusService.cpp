#include "platform/linux/FocusService.h"

#include "platform/base/DebugOut.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>

namespace kestrava {
namespace {

constexpr char kScriptResource[] = ":/kestrava/kestrava-foreground.js";
constexpr char kScriptPlugin[] = "kestrava-foreground";
constexpr int kCallTimeoutMs = 2000;

QDBusMessage CallKWin(QDBusConnection& bus, const char* method, const QVariantList& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(kKWinService, "/Scripting", "org.kde.kwin.Scripting", method);
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, kCallTimeoutMs);
}

}  // namespace

class FocusService::Endpoint final : public QDBusVirtualObject {
public:
    explicit Endpoint(FocusService& owner) : m_owner(owner) {}

    QString introspect(const QString&) const override {
        return QStringLiteral("<interface name=\"%1\"><method name=\"Activated\"><arg name=\"pid\" type=\"x\" "
                              "direction=\"in\"/></method></interface>")
            .arg(kFocusServiceInterface);
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != kFocusServiceInterface || message.member() != "Activated") return false;
        const bool accepted = m_owner.Activated(message);
        QDBusConnection(connection).send(accepted ? message.createReply()
                                                  : message.createErrorReply(QDBusError::AccessDenied,
                                                                             "only the desktop reports the focus"));
        return true;
    }

private:
    FocusService& m_owner;
};

FocusService::FocusService(QDBusConnection bus, const QString& desktopService, QObject* parent)
    : FocusSource(parent), m_bus(bus), m_desktopService(desktopService),
      m_desktopWatcher(desktopService, bus, QDBusServiceWatcher::WatchForOwnerChange),
      m_endpoint(new Endpoint(*this)) {
    m_registered = m_bus.registerVirtualObject(kFocusServicePath, m_endpoint) && m_bus.registerService(kFocusServiceName);
    if (!m_registered)
        DebugOut("ForegroundProgram: cannot offer " + std::string(kFocusServiceName) + " on the session bus\n");
    // A desktop that quits or restarts reports nothing until it calls again.
    connect(&m_desktopWatcher, &QDBusServiceWatcher::serviceUnregistered, this, &FocusService::Lost);
}

FocusService::~FocusService() {
    m_bus.unregisterService(kFocusServiceName);
    m_bus.unregisterObject(kFocusServicePath);
    delete m_endpoint;
}

bool FocusService::Activated(const QDBusMessage& call) {
    if (call.arguments().isEmpty() || m_bus.interface()->serviceOwner(m_desktopService).value() != call.service())
        return false;
    const qint64 pid = call.arguments().first().toLongLong();
    Report(pid > 0 ? pid : 0);
    return true;
}

KWinFocus::KWinFocus(QDBusConnection bus, const QString& scriptFolder, QObject* parent)
    : FocusService(bus, kKWinService, parent), m_scriptPath(scriptFolder + "/kestrava-foreground.js") {
    connect(&m_desktopWatcher, &QDBusServiceWatcher::serviceRegistered, this, &KWinFocus::LoadScript);
    LoadScript();
}

KWinFocus::~KWinFocus() {
    if (m_loaded) CallKWin(m_bus, "unloadScript", {QString(kScriptPlugin)});
    QFile::remove(m_scriptPath);
}

void KWinFocus::LoadScript() {
    m_loaded = false;
    if (!Registered()) return;
    QFile::remove(m_scriptPath);
    if (!QDir().mkpath(QFileInfo(m_scriptPath).path()) || !QFile::copy(kScriptResource, m_scriptPath)) {
        DebugOut("ForegroundProgram: cannot write the KWin script to " + m_scriptPath.toStdString() + "\n");
        return;
    }
    CallKWin(m_bus, "unloadScript", {QString(kScriptPlugin)});  // left behind by a monitor that did not quit
    const QDBusMessage id = CallKWin(m_bus, "loadScript", {m_scriptPath, QString(kScriptPlugin)});
    if (id.type() != QDBusMessage::ReplyMessage || id.arguments().value(0).toInt() < 0) {
        DebugOut("ForegroundProgram: KWin did not load the script that reports the window in front (" +
                 id.errorMessage().toStdString() + "); only X11 programs can be told\n");
        return;
    }
    CallKWin(m_bus, "start");
    m_loaded = true;
    DebugOut("ForegroundProgram: KWin runs the script that reports the window in front\n");
}

}  // namespace kestrava
