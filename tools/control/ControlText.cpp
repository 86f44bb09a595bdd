/*
 * Turns the command's words into a Command and a profile's number or name into an index, and turns
 * the monitor's state and changes into text or JSON. StatusFromProperties builds the MonitorStatus
 * that StatusText and StatusJson print, while WatchLine and WatchJson print a single WatchEvent.
 * Nothing is kept between calls, and errors come back as finished texts inside the results.
 * Indexes count from 0 internally and get 1 added where they are printed.
 */
#include "tools/control/ControlText.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "tools/control/ControlStrings.h"

namespace kestrava::control {
namespace {

constexpr int kProfiles = 4;

// value() gives an empty string for an index outside the list, so an out-of-range profile prints
// an empty name.
QString Name(const QStringList& names, int profile) {
    return names.value(profile);
}

QString YesNo(bool value, const StringTable& strings) {
    return strings.Text(value ? kStringYes : kStringNo);
}

}  // namespace

// ParseCommand also takes --help and -h, which are not offered here. A new verb has to be added in
// both places.
QStringList Verbs() {
    return {"status", "profile", "apply", "watch", "open", "help"};
}

// No arguments give the default Command: Help without an error. Look at error before acting on
// verb, because for "status x" the verb is already Status when the leftover x sets the error.
Command ParseCommand(const QStringList& arguments, const StringTable& strings) {
    Command command;
    if (arguments.isEmpty()) return command;
    const QString verb = arguments.first();
    QStringList rest = arguments.mid(1);
    const bool takesJson = verb == "status" || verb == "watch";
    // --json is taken out only for status and watch, wherever it stands. After other verbs it
    // stays in rest, so "apply --json" ends as a bad option and "profile --json" takes it as the
    // profile's name.
    if (takesJson && rest.contains("--json")) {
        command.json = true;
        rest.removeAll("--json");
    }
    if (verb == "status")
        command.verb = Verb::Status;
    else if (verb == "apply")
        command.verb = Verb::Apply;
    else if (verb == "watch")
        command.verb = Verb::Watch;
    else if (verb == "open")
        command.verb = Verb::Open;
    else if (verb == "help" || verb == "--help" || verb == "-h")
        command.verb = Verb::Help;
    else if (verb == "profile" && rest.size() == 1) {
        command.verb = Verb::Profile;
        // Taking the word out of rest keeps the leftover check at the end from reporting it.
        command.profile = rest.takeFirst();
    } else if (verb == "profile") {
        command.error = strings.Text(kStringBadOption).arg(rest.join(' '));
        return command;
    } else {
        command.error = strings.Text(kStringUnknownVerb).arg(verb);
        return command;
    }
    if (!rest.isEmpty()) command.error = strings.Text(kStringBadOption).arg(rest.join(' '));
    return command;
}

ProfileChoice ChooseProfile(const QString& text, const QStringList& names, const StringTable& strings) {
    bool number = false;
    const int n = text.toInt(&number);
    // "2" gives index 1. A number outside 1 to 4 goes on to be tried as a name, so "7" can still
    // find a profile called 7.
    if (number && n >= 1 && n <= kProfiles) return {n - 1, {}};
    const int exact = static_cast<int>(names.indexOf(text));
    // With the names Work and WORK, "WORK" picks the second here, while "work" matches both in the
    // loop below and is refused as ambiguous.
    if (exact >= 0 && exact < kProfiles && !text.isEmpty()) return {exact, {}};
    std::optional<int> found;
    for (int i = 0; i < std::min<int>(static_cast<int>(names.size()), kProfiles); ++i) {
        if (names[i].isEmpty() || names[i].compare(text, Qt::CaseInsensitive) != 0) continue;
        if (found) return {std::nullopt, strings.Text(kStringAmbiguousName).arg(text)};
        found = i;
    }
    if (found) return {found, {}};
    return {std::nullopt, strings.Text(kStringNoSuchProfile).arg(text)};
}

// A property missing from the map reads as 0, false or an empty list. Both lists are then padded
// with empty strings to four entries.
MonitorStatus StatusFromProperties(const QVariantMap& properties, const QStringList& games) {
    MonitorStatus status;
    status.profile = static_cast<int>(properties.value("CurrentProfile").toUInt());
    status.keyboardConnected = properties.value("KeyboardConnected").toBool();
    status.applying = properties.value("Applying").toBool();
    status.names = properties.value("ProfileNames").toStringList();
    status.games = games;
    while (status.names.size() < kProfiles) status.names << QString();
    while (status.games.size() < kProfiles) status.games << QString();
    return status;
}

QString StatusText(const MonitorStatus& status, const StringTable& strings) {
    QString text;
    text += strings.Text(kStringActiveProfile) + ": " + QString::number(status.profile + 1) + " (" +
            Name(status.names, status.profile) + ")\n";
    text += strings.Text(kStringKeyboard) + ": " +
            strings.Text(status.keyboardConnected ? kStringConnected : kStringNotConnected) + "\n";
    text += strings.Text(kStringApplying) + ": " + YesNo(status.applying, strings) + "\n";
    text += strings.Text(kStringProfiles) + ":\n";
    for (int i = 0; i < kProfiles; ++i) {
        text += (i == status.profile ? " * " : "   ") + QString::number(i + 1) + "  " + Name(status.names, i);
        if (!status.games.value(i).isEmpty())
            text += "  (" + strings.Text(kStringGame) + ": " + status.games[i] + ")";
        text += "\n";
    }
    return text;
}

QJsonObject StatusJson(const MonitorStatus& status) {
    QJsonArray profiles;
    for (int i = 0; i < kProfiles; ++i)
        profiles.append(
            QJsonObject{{"number", i + 1}, {"name", Name(status.names, i)}, {"game", status.games.value(i)}});
    return QJsonObject{{"profile", status.profile + 1},
                       {"profile_name", Name(status.names, status.profile)},
                       {"keyboard_connected", status.keyboardConnected},
                       {"applying", status.applying},
                       {"profiles", profiles}};
}

QString WatchLine(const WatchEvent& event, const QStringList& names, const StringTable& strings) {
    switch (event.kind) {
        case WatchEvent::Kind::Profile:
            // The two-argument arg() fills name and reason in one pass, so a name that contains
            // "%3" is not overwritten by the reason.
            return strings.Text(kStringWatchProfile)
                .arg(event.profile + 1)
                .arg(Name(names, event.profile), event.reason);
        case WatchEvent::Kind::Keyboard:
            return strings.Text(kStringWatchKeyboard)
                .arg(strings.Text(event.flag ? kStringConnected : kStringNotConnected));
        case WatchEvent::Kind::Names:
            return strings.Text(kStringWatchNames).arg(event.names.join(", "));
        case WatchEvent::Kind::Applying:
            // The end of an apply gives an empty string, as ApplyFinished tells the outcome; the
            // caller gets no text to print for it.
            return event.flag ? strings.Text(kStringWatchApplyStarted) : QString();
        case WatchEvent::Kind::ApplyFinished:
            return strings.Text(event.flag ? kStringWatchApplyOk : kStringWatchApplyFailed);
        case WatchEvent::Kind::MonitorGone:
            return strings.Text(kStringMonitorGone);
    }
    return {};
}

// The keys and event names are fixed and take no string table. Unlike WatchLine, this also reports
// applying as false. Compact output keeps each event on one line.
QString WatchJson(const WatchEvent& event) {
    QJsonObject object;
    switch (event.kind) {
        case WatchEvent::Kind::Profile:
            object = {{"event", "profile"}, {"profile", event.profile + 1}, {"reason", event.reason}};
            break;
        case WatchEvent::Kind::Keyboard:
            object = {{"event", "keyboard"}, {"connected", event.flag}};
            break;
        case WatchEvent::Kind::Names:
            object = {{"event", "names"}, {"names", QJsonArray::fromStringList(event.names)}};
            break;
        case WatchEvent::Kind::Applying:
            object = {{"event", "applying"}, {"applying", event.flag}};
            break;
        case WatchEvent::Kind::ApplyFinished:
            object = {{"event", "apply_finished"}, {"success", event.flag}};
            break;
        case WatchEvent::Kind::MonitorGone:
            object = {{"event", "monitor_gone"}};
            break;
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

}  // namespace kestrava::control
