/*
 * Turns bus calls into work queued for the window thread, and the monitor's news into properties
 * and signals. A call first passes RefuseOtherUsers; then RunOnWindow posts the matching request
 * and replies at once or after the work, as Busy decides for all but Apply. The Tell methods
 * update state_, from which the property getters answer without waiting for the window. The
 * members have no lock, so state_, callerAllowed_ and appliesWaiting_ must be touched only on this
 * object's thread.
 */
#include "monitor/service/MonitorBus.h"

#include <QDBusMessage>
#include <QPointer>
#include <QVariantMap>

#include "platform/BusPeers.h"
#include "settings/SettingsRecord.h"

namespace kestrava::ostrum {
namespace {
constexpr qsizetype kCallersRemembered = 256;
}  // namespace

MonitorBusObject::MonitorBusObject(const QDBusConnection& bus, BusState state, BusRequests requests,
                                   QObject* window)
    : bus_(bus), state_(std::move(state)), requests_(std::move(requests)), window_(window) {}

// True means the error reply has been sent and the caller must return without doing anything. A
// direct call from inside the program has no bus message and passes.
bool MonitorBusObject::RefuseOtherUsers() {
    if (!calledFromDBus()) return false;
    const QString caller = message().service();
    auto known = callerAllowed_.find(caller);
    if (known == callerAllowed_.end()) {
        // Every run of a script is a new caller: forget them all now and then.
        if (callerAllowed_.size() >= kCallersRemembered) callerAllowed_.clear();
        // The peer check runs once for each remembered name, refusals included. Assigning the
        // result also replaces the iterator that clear() made invalid.
        known = callerAllowed_.insert(caller, BusPeerIsThisUser(connection(), caller));
    }
    if (known.value()) return false;
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("The monitor answers only its own user."));
    return true;
}

bool MonitorBusObject::Busy() const {
    return state_.applying || appliesWaiting_ > 0;
}

void MonitorBusObject::RunOnWindow(std::function<QVariantList()> work, bool answerWhenDone) {
    // Stops QtDBus from replying when the slot returns. The message and connection are copied now
    // because they are available only during the call.
    setDelayedReply(true);
    const QDBusMessage call = message();
    QDBusConnection bus = connection();
    if (!answerWhenDone) bus.send(call.createReply());
    QPointer<MonitorBusObject> self(this);
    QMetaObject::invokeMethod(
        window_,
        [self, call, bus, work = std::move(work), answerWhenDone] {
            const QVariantList results = work();
            if (!self || !answerWhenDone) return;
            // Replies through this object's queue, so state changes the work queued there earlier
            // are handled before the reply leaves.
            QMetaObject::invokeMethod(
                self, [call, bus, results] { QDBusConnection(bus).send(call.createReply(results)); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void MonitorBusObject::SelectProfile(uint profile) {
    if (RefuseOtherUsers()) return;
    // The argument is unsigned, so one comparison covers the whole range, and the cast to int
    // below cannot overflow.
    if (profile >= static_cast<uint>(kProfileCount)) {
        sendErrorReply(QDBusError::InvalidArgs,
                       QStringLiteral("There is no profile %1; profiles are 0 to 3.").arg(profile));
        return;
    }
    // While the keyboard is being written the switch waits its turn; the caller does not.
    RunOnWindow(
        [select = requests_.selectProfile, profile] {
            select(static_cast<int>(profile));
            return QVariantList{};
        },
        !Busy());
}

bool MonitorBusObject::Apply() {
    if (RefuseOtherUsers()) return false;
    // Counted before the work is queued, so Busy is true even before the window thread starts.
    // With two applies waiting the count is 2, and Busy stays true after the first one ends.
    ++appliesWaiting_;
    QPointer<MonitorBusObject> self(this);
    RunOnWindow(
        [apply = requests_.apply, self] {
            const bool success = apply();
            // Queued before the reply, so by the time the caller has its answer this apply no
            // longer counts as waiting.
            if (self)
                QMetaObject::invokeMethod(
                    self, [self] { --self->appliesWaiting_; }, Qt::QueuedConnection);
            return QVariantList{success};
        },
        true);
    return false;  // the delayed reply carries the result
}

void MonitorBusObject::OpenConfigurator() {
    if (RefuseOtherUsers()) return;
    RunOnWindow(
        [open = requests_.openConfigurator] {
            open();
            return QVariantList{};
        },
        !Busy());
}

void MonitorBusObject::SendPropertiesChanged(const QString& name, const QVariant& value) {
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kBusPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The signal carries the interface, the changed values and the names of invalidated
    // properties; that last list stays empty because the new value is sent along.
    signal << QString::fromLatin1(kBusInterface) << QVariantMap{{name, value}} << QStringList{};
    bus_.send(signal);
}

void MonitorBusObject::TellProfileChanged(uint profile, const QString& reason) {
    // Selecting profile 2 while 2 is current sends no property change, but ProfileChanged still
    // goes out with its reason.
    if (state_.currentProfile != profile) {
        state_.currentProfile = profile;
        SendPropertiesChanged(QStringLiteral("CurrentProfile"), profile);
    }
    emit ProfileChanged(profile, reason);
}

void MonitorBusObject::TellKeyboardConnected(bool connected) {
    if (state_.keyboardConnected == connected) return;
    state_.keyboardConnected = connected;
    SendPropertiesChanged(QStringLiteral("KeyboardConnected"), connected);
}

void MonitorBusObject::TellProfileNames(const QStringList& names) {
    if (state_.profileNames == names) return;
    state_.profileNames = names;
    SendPropertiesChanged(QStringLiteral("ProfileNames"), names);
}

void MonitorBusObject::TellApplying(bool applying) {
    if (state_.applying == applying) return;
    state_.applying = applying;
    SendPropertiesChanged(QStringLiteral("Applying"), applying);
}

void MonitorBusObject::TellApplyFinished(bool success) {
    // Applying turns false first, so a listener that reads it on ApplyFinished does not see the
    // old value.
    TellApplying(false);
    emit ApplyFinished(success);
}

}  // namespace kestrava::ostrum
