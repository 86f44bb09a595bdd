#pragma once
// What the `kestrava` command reads from its arguments and writes for people and scripts, free of
// the bus. Profiles are numbered 1 to 4 here, as on the keyboard and the configurator's buttons;
// the bus interface counts from 0.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

#include "platform/text/StringTable.h"

namespace kestrava::control {

// Exit codes, as the README lists them.
enum ExitCode : int {
    kExitDone = 0,
    kExitNotApplied = 1,    // apply ran, but not everything reached the keyboard
    kExitUsage = 2,         // unknown verb, bad option, no such profile
    kExitNoMonitor = 3,     // no session bus, or no monitor on it
    kExitMonitorError = 4,  // the monitor refused or did not answer
};

enum class Verb { Status, Profile, Apply, Watch, Open, Help };

struct Command {
    Verb verb = Verb::Help;
    bool json = false;
    QString profile;  // Verb::Profile: a number 1..4 or a name
    QString error;    // set when the arguments make no command
};

Command ParseCommand(const QStringList& arguments, const StringTable& strings);

struct ProfileChoice {
    std::optional<int> index;  // 0..3
    QString error;
};
// A number 1..4, else a profile name: exact, else the one name equal ignoring case.
ProfileChoice ChooseProfile(const QString& text, const QStringList& names, const StringTable& strings);

struct MonitorStatus {
    int profile = 0;  // 0..3
    bool keyboardConnected = false;
    bool applying = false;
    QStringList names;  // four
    QStringList games;  // four; "" for none
};

// From the interface's properties (as GetAll gives them) and the bound games of the files.
MonitorStatus StatusFromProperties(const QVariantMap& properties, const QStringList& games);

QString StatusText(const MonitorStatus& status, const StringTable& strings);
QJsonObject StatusJson(const MonitorStatus& status);

// `watch`: one line per change, for people or (json) for scripts.
struct WatchEvent {
    enum class Kind { Profile, Keyboard, Names, Applying, ApplyFinished, MonitorGone };
    explicit WatchEvent(Kind what) : kind(what) {}
    Kind kind;
    int profile = 0;  // 0..3
    QString reason;
    bool flag = false;  // keyboard connected, applying, apply succeeded
    QStringList names;
};
QString WatchLine(const WatchEvent& event, const QStringList& names, const StringTable& strings);
QString WatchJson(const WatchEvent& event);

// The bash completion's words for the second position.
QStringList Verbs();

}  // namespace kestrava::control
