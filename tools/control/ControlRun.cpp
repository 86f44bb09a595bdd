/*
 * Runs one command line against the monitor over the session bus and returns the exit code.
 * RunControl parses the arguments, and Control::Run answers usage errors and help before touching
 * the bus. For the other verbs Unreachable comes first, as it puts the real connection into bus_,
 * which the later calls share. They send blocking calls and let Failed turn an error reply into a
 * message and an exit code. Watch instead subscribes, prints the current state and stays in the
 * event loop until something ends it. Results go to out, the reasons for failure to err.
 */
#include "tools/control/ControlRun.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QJsonDocument>

#include <memory>

#include "platform/BusPeers.h"
#include "settings/IniFile.h"
#include "settings/SettingsFiles.h"
#include "settings/SettingsJson.h"
#include "tools/control/ControlStrings.h"
#include "tools/control/ControlText.h"
#include "tools/control/ControlWatch.h"

namespace kestrava::control {
namespace {

constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
// An apply writes the keyboard for about eight seconds, more when it waits behind another.
constexpr int kApplyTimeoutMs = 120000;
constexpr int kCallTimeoutMs = 25000;

// Flushes each time, so that watch lines reach a pipe at once and do not sit in the buffer.
void Print(std::FILE* to, const QString& text) {
    std::fputs(text.toUtf8().constData(), to);
    std::fflush(to);
}

class Control {
  public:
    Control(const StringTable& strings, std::FILE* out, std::FILE* err)
        : strings_(strings), out_(out), err_(err) {}

    int Run(const Command& command);

  private:
    // Checks bus and monitor; prints why not and gives the exit code otherwise.
    std::optional<int> Unreachable();
    QDBusMessage Call(const QString& method, const QVariantList& arguments = {},
                      int timeoutMs = kCallTimeoutMs);
    // Empty when the reply is good. Otherwise the message is already printed and the value is the
    // exit code to return.
    std::optional<int> Failed(const QDBusMessage& reply);
    std::optional<QVariantMap> Properties(int* code);
    QStringList BoundGames();

    int Status(bool json);
    int Profile(const QString& choice);
    int Apply();
    int Open();
    int Watch(bool json);
    void Report(const WatchEvent& event, bool json);

    const StringTable& strings_;
    std::FILE* out_;
    std::FILE* err_;
    // Only a placeholder that is not connected. Unreachable replaces it, so no call may be made
    // before that.
    QDBusConnection bus_{QStringLiteral("none")};
    QStringList names_;  // for watch lines
};

// Each step relies on the one before: the owner of the bus is checked only on a live connection,
// and the monitor is looked for only on a bus that belongs to this user.
std::optional<int> Control::Unreachable() {
    if (!SessionBusAnnounced()) {
        Print(err_, strings_.Text(kStringNoBus) + "\n");
        return kExitNoMonitor;
    }
    bus_ = QDBusConnection::sessionBus();
    if (!bus_.isConnected()) {
        Print(err_, strings_.Text(kStringNoBus) + "\n");
        return kExitNoMonitor;
    }
    if (!BusBelongsToThisUser(bus_)) {
        Print(err_, strings_.Text(kStringNoBus) + "\n");
        return kExitNoMonitor;
    }
    // Asks only whether the name has an owner, which does not start the monitor. If the question
    // itself fails, value() is false and it counts as not running.
    if (!bus_.interface()->isServiceRegistered(QString::fromLatin1(kMonitorService)).value()) {
        Print(err_, strings_.Text(kStringNoMonitor) + "\n");
        return kExitNoMonitor;
    }
    return std::nullopt;
}

QDBusMessage Control::Call(const QString& method, const QVariantList& arguments, int timeoutMs) {
    QDBusMessage call = QDBusMessage::createMethodCall(kMonitorService, kMonitorPath, kMonitorInterface, method);
    call.setArguments(arguments);
    // Blocks without running the event loop. A timeout comes back as an error message like any
    // other, so Failed covers it.
    return bus_.call(call, QDBus::Block, timeoutMs);
}

std::optional<int> Control::Failed(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ErrorMessage) return std::nullopt;
    // The monitor may quit between the check in Unreachable and this call. The user then gets the
    // same message and exit code as if it had never run.
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")) {
        Print(err_, strings_.Text(kStringNoMonitor) + "\n");
        return kExitNoMonitor;
    }
    Print(err_, strings_.Text(kStringRefused).arg(reply.errorMessage()) + "\n");
    return kExitMonitorError;
}

// Writes code only on failure, together with an empty result, so callers return it just in that
// case.
std::optional<QVariantMap> Control::Properties(int* code) {
    QDBusMessage call = QDBusMessage::createMethodCall(kMonitorService, kMonitorPath, kProperties, "GetAll");
    call << QString::fromLatin1(kMonitorInterface);
    const QDBusMessage reply = bus_.call(call, QDBus::Block, kCallTimeoutMs);
    if (auto failed = Failed(reply)) {
        *code = *failed;
        return std::nullopt;
    }
    return qdbus_cast<QVariantMap>(reply.arguments().value(0));
}

QStringList Control::BoundGames() {
    // The games are the files' business, not the interface's: read them as the monitor does.
    auto record = std::make_unique<SettingsRecord>();
    QStringList games;
    const bool loaded = LoadAllSettings(*record);
    // Adds one entry per profile even when loading failed, then empty ones, so that a position in
    // the list still matches the profile number.
    for (const ProfileBlock& profile : record->Profiles)
        games << (loaded ? QString::fromStdString(Utf16ToUtf8(FieldText(profile.GameFile, kGameFileUnits)))
                         : QString());
    return games;
}

int Control::Status(bool json) {
    int code = kExitDone;
    const std::optional<QVariantMap> properties = Properties(&code);
    if (!properties) return code;
    const MonitorStatus status = StatusFromProperties(*properties, BoundGames());
    if (json)
        Print(out_, QString::fromUtf8(QJsonDocument(StatusJson(status)).toJson(QJsonDocument::Indented)));
    else
        Print(out_, StatusText(status, strings_));
    return kExitDone;
}

int Control::Profile(const QString& choice) {
    int code = kExitDone;
    const std::optional<QVariantMap> properties = Properties(&code);
    if (!properties) return code;
    // The names are fetched first because they are needed twice: to resolve the choice and to
    // print the name of the selected profile.
    const QStringList names = properties->value("ProfileNames").toStringList();
    const ProfileChoice chosen = ChooseProfile(choice, names, strings_);
    if (!chosen.index) {
        Print(err_, chosen.error + "\n");
        return kExitUsage;
    }
    if (auto failed = Failed(Call("SelectProfile", {static_cast<uint>(*chosen.index)}))) return *failed;
    // The index counts from 0 on the bus and from 1 in the text, so index 1 prints as 2. The name
    // is filled in last, so a percent sign in it is not taken for a placeholder.
    Print(out_, strings_.Text(kStringProfileSelected).arg(*chosen.index + 1).arg(names.value(*chosen.index)) +
                    "\n");
    return kExitDone;
}

int Control::Apply() {
    const QDBusMessage reply = Call("Apply", {}, kApplyTimeoutMs);
    if (auto failed = Failed(reply)) return *failed;
    // Two kinds of failure: an error reply was handled above, while a false answer means the
    // monitor ran the apply without success and gets its own exit code. A reply without arguments
    // also counts as false.
    const bool success = reply.arguments().value(0).toBool();
    Print(success ? out_ : err_, strings_.Text(success ? kStringApplied : kStringNotApplied) + "\n");
    return success ? kExitDone : kExitNotApplied;
}

int Control::Open() {
    if (auto failed = Failed(Call("OpenConfigurator"))) return *failed;
    return kExitDone;
}

void Control::Report(const WatchEvent& event, bool json) {
    const QString line = json ? WatchJson(event) : WatchLine(event, names_, strings_);
    if (!line.isEmpty()) Print(out_, line + "\n");
}

int Control::Watch(bool json) {
    ControlWatch watch(bus_, [&](const WatchEvent& event) {
        // The names are replaced before the report, so that the line for this event and all later
        // ones use the new list.
        if (event.kind == WatchEvent::Kind::Names) names_ = event.names;
        Report(event, json);
    });
    if (!watch.Subscribed()) {
        Print(err_, strings_.Text(kStringRefused).arg(bus_.lastError().message()) + "\n");
        return kExitMonitorError;
    }
    // The code given here is what exec() returns at the end, and so becomes the result of Watch.
    QObject::connect(&watch, &ControlWatch::monitorGone, [] { QCoreApplication::exit(kExitNoMonitor); });
    // Asked after subscribing: the bus handles our messages in order, so from this answer on no
    // change is missed, and the first lines tell where the watch starts.
    int code = kExitDone;
    const std::optional<QVariantMap> properties = Properties(&code);
    if (!properties) return code;
    // Must be set before the first Report, whose text line looks up the profile's name in it.
    names_ = properties->value("ProfileNames").toStringList();
    WatchEvent profile{WatchEvent::Kind::Profile};
    profile.profile = static_cast<int>(properties->value("CurrentProfile").toUInt());
    profile.reason = QStringLiteral("current");
    Report(profile, json);
    WatchEvent keyboard{WatchEvent::Kind::Keyboard};
    keyboard.flag = properties->value("KeyboardConnected").toBool();
    Report(keyboard, json);
    return QCoreApplication::exec();
}

int Control::Run(const Command& command) {
    // Errors and help are dealt with before the bus is tried, so both work without a session bus
    // or a monitor.
    if (!command.error.isEmpty()) {
        Print(err_, command.error + "\n" + strings_.Text(kStringUsage) + "\n" +
                        strings_.Text(kStringExitCodes) + "\n");
        return kExitUsage;
    }
    if (command.verb == Verb::Help) {
        Print(out_, strings_.Text(kStringUsage) + "\n" + strings_.Text(kStringExitCodes) + "\n");
        return kExitDone;
    }
    if (auto code = Unreachable()) return *code;
    switch (command.verb) {
        case Verb::Status:
            return Status(command.json);
        case Verb::Profile:
            return Profile(command.profile);
        case Verb::Apply:
            return Apply();
        case Verb::Watch:
            return Watch(command.json);
        case Verb::Open:
            return Open();
        // Answered above already; the case is here so that the switch names every verb.
        case Verb::Help:
            break;
    }
    return kExitDone;
}

}  // namespace

// Needs a QCoreApplication made by the caller, since Watch runs its event loop. With the watch
// verb this returns only when that loop ends.
int RunControl(const QStringList& arguments, const StringTable& strings, std::FILE* out, std::FILE* err) {
    Control control(strings, out, err);
    return control.Run(ParseCommand(arguments, strings));
}

}  // namespace kestrava::control
