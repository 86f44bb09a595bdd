// The monitor's session-bus interface against the real Ostrum and the virtual keyboard, on a
// private session bus: each method, property and signal, a second client watching while the first
// selects, bad arguments, the `kestrava` command, and the interface as docs/dbus describes it.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QXmlStreamReader>

#include <sys/stat.h>
#include <unistd.h>

#include "settings/SettingsFiles.h"
#include "tests/integration/OstrumHarness.h"

namespace kestrava::ostrum::integration {
namespace {

// Bus name, object path and interface together address the monitor. Property reads and
// PropertiesChanged go through the standard Properties interface instead, so those calls pass
// kProperties. The interface name ends in 1 and the service name does not, so the two can't be
// swapped.
const QString kService = QStringLiteral("org.kestrava.Monitor");
const QString kPath = QStringLiteral("/org/kestrava/Monitor");
const QString kInterface = QStringLiteral("org.kestrava.Monitor1");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// Signals one connection heard, as "Name arg arg".
class SignalLog : public QObject {
    Q_OBJECT
  public:
    // Filled in order of delivery and not cleared between steps, so a contains check also matches
    // a signal heard earlier in the same test.
    QStringList heard;
  public slots:
    // The profile is the zero-based number used on the bus: choosing the fourth profile through
    // the API is logged as "ProfileChanged 3 api".
    void ProfileChanged(uint profile, const QString& reason) {
        heard << QStringLiteral("ProfileChanged %1 %2").arg(profile).arg(reason);
    }
    void ApplyFinished(bool success) { heard << (success ? "ApplyFinished true" : "ApplyFinished false"); }
    // Logs one entry per changed property. The third argument, the invalidated names, is not
    // logged, so a property announced without its value leaves no trace here.
    void PropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
        for (auto it = changed.begin(); it != changed.end(); ++it) {
            const QVariant& v = it.value();
            // QVariant::toString gives an empty text for a list of several strings, so lists are
            // joined by hand: four names become "#1,#2,#3,#4".
            const QString value =
                v.typeId() == QMetaType::QStringList ? v.toStringList().join(',') : v.toString();
            // Only the last part of the interface name is kept: org.kestrava.Monitor1 with
            // CurrentProfile at 2 is logged as "Monitor1.CurrentProfile=2".
            heard << QStringLiteral("%1.%2=%3").arg(interface.section('.', -1), it.key(), value);
        }
    }
};

// Adds a private dbus-daemon to the harness. The bus address goes into env_ for the processes
// started with it and into this process's own environment, and Client() makes connections to it.
// bus_ is the main connection and is usable only after StartMonitorOnBusWithKeyboard has replaced
// the placeholder.
class MonitorBus : public OstrumHarness {
  protected:
    void SetUp() override {
        OstrumHarness::SetUp();
        const QString socket = root_ + "/bus";
        // With --nofork the daemon stays the very process that was started here; if it forked into
        // the background, that process would end and the real daemon would be out of reach.
        Start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket});
        // The daemon makes the socket file when it binds its address. A client that connected
        // before that would fail.
        ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(socket); }));
        address_ = "unix:path=" + socket;
        env_.insert("DBUS_SESSION_BUS_ADDRESS", address_);
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.toLocal8Bit().constData(), 1);
    }
    void TearDown() override {
        // Qt keeps named connections for the whole process, and the names start again at client0
        // in each test. connectToBus returns an existing connection when it knows the name, so one
        // left behind would tie the next test to this test's bus.
        for (const QString& name : connections_) QDBusConnection::disconnectFromBus(name);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        OstrumHarness::TearDown();
    }

    // A client of its own on the private bus.
    QDBusConnection Client() {
        // The name comes from the list size before the append: client0, then client1. Distinct
        // names give distinct connections, which a second, independent client needs.
        const QString name = QStringLiteral("client%1").arg(connections_.size());
        connections_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

    void StartMonitorOnBus() {
        StartKeyboard();
        StartMonitorOnBusWithKeyboard();
    }
    // For tests that prepare the keyboard first; the caller must have started it. The wait for the
    // service name matters because a call sent before the monitor owns it gets an error. An ASSERT
    // that fails in here returns from this helper only, and the test body runs on.
    void StartMonitorOnBusWithKeyboard() {
        StartConfiguratorStandIn();
        StartMonitor();
        SettleAfterStart();
        bus_ = Client();
        ASSERT_TRUE(bus_.isConnected());
        ASSERT_TRUE(WaitFor([&] { return bus_.interface()->isServiceRegistered(kService).value(); }))
            << MonitorDebug().toStdString();
    }

    // Blocks until the reply or for 60 seconds, without running this thread's event loop, so
    // signals that arrive meanwhile reach a SignalLog only at a later wait. An error comes back as
    // an ErrorMessage, which the caller must check.
    QDBusMessage CallOn(QDBusConnection bus, const QString& method, const QVariantList& arguments = {},
                        const QString& interface = kInterface) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, interface, method);
        call.setArguments(arguments);
        return bus.call(call, QDBus::Block, 60000);
    }
    QDBusMessage Call(const QString& method, const QVariantList& arguments = {}) {
        return CallOn(bus_, method, arguments);
    }
    // Get returns the value wrapped in a QDBusVariant, which is unwrapped here. After an error the
    // result is an invalid QVariant that reads as 0 or false; the EXPECT on the reply type is what
    // then fails the test.
    QVariant Property(const QString& name) {
        const QDBusMessage reply = CallOn(bus_, "Get", {kInterface, name}, kProperties);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant();
    }

    // Subscribes the log to both signals and to property changes. SLOT takes the signatures as
    // text, so a slot changed in SignalLog without changing it here shows up only at run time, as
    // a connect that returns false.
    void Listen(QDBusConnection bus, SignalLog& log) {
        ASSERT_TRUE(bus.connect(kService, kPath, kInterface, "ProfileChanged", &log,
                                SLOT(ProfileChanged(uint, QString))));
        ASSERT_TRUE(
            bus.connect(kService, kPath, kInterface, "ApplyFinished", &log, SLOT(ApplyFinished(bool))));
        ASSERT_TRUE(bus.connect(kService, kPath, kProperties, "PropertiesChanged", &log,
                                SLOT(PropertiesChanged(QString, QVariantMap, QStringList))));
        // The match rules are in place once a later call of the same connection is answered.
        ASSERT_TRUE(bus.interface()->isServiceRegistered(kService).value());
    }

    // Runs the command to its end with the test's environment and returns its exit code. A crash,
    // a failed start or a run over 60 seconds gives -1, which no normal exit code can be. After a
    // failed start or a time-out, out and err keep their old contents.
    int Kestrava(const QStringList& arguments, QString* out = nullptr, QString* err = nullptr) {
        QProcess p;
        p.setProcessEnvironment(env_);
        p.start(Bin("kestrava"), arguments);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
        if (err) *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // Adds up the keyboard's counters over all kinds of command. The total includes what the start
    // of the monitor sent, so it is useful only as a difference between two readings.
    int CommandsReceived() {
        int sum = 0;
        const QJsonObject commands = KeyboardState().value("commands").toObject();
        for (auto it = commands.begin(); it != commands.end(); ++it) sum += it.value().toInt();
        return sum;
    }

    QString address_;
    QStringList connections_;
    // QDBusConnection has no default constructor, so this names a connection that was never
    // opened; isConnected() is false until a Client() takes its place.
    QDBusConnection bus_{QStringLiteral("none")};
};

TEST_F(MonitorBus, PropertiesTellTheMonitorsState) {
    StartKeyboard();
    ASSERT_EQ(Sim({"press-profile", "2"}), 0);  // the keyboard is on profile 2 before the monitor starts
    StartMonitorOnBusWithKeyboard();
    // Profile 0 is what the other tests see after a plain start, so a 2 here can only have been
    // read from the keyboard.
    EXPECT_EQ(Property("CurrentProfile").toUInt(), 2u);
    EXPECT_EQ(Property("KeyboardConnected").toBool(), true);
    EXPECT_EQ(Property("ProfileNames").toStringList(), (QStringList{"#1", "#2", "#3", "#4"}));
    EXPECT_EQ(Property("Applying").toBool(), false);
}

TEST_F(MonitorBus, SelectProfileMovesKeyboardFilesAndConfiguratorWhileASecondClientWatches) {
    StartMonitorOnBus();
    SignalLog watcher;
    Listen(Client(), watcher);
    QProcess& tool = Start(Bin("kestrava"), {"watch", "--json"});
    // The first line of output shows that the tool is up before the profile changes. The line is
    // only waited for, not read, so it turns up later at the head of the collected output.
    ASSERT_TRUE(WaitFor([&] { return tool.canReadLine(); })) << "kestrava watch says nothing";

    // The argument must be unsigned: a plain 2 would go out as a signed integer, which the monitor
    // refuses, as BadArgumentsGetErrorsAndTheMonitorGoesOn shows.
    const QDBusMessage reply = Call("SelectProfile", {2u});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // Done by the time the reply comes: the selecting client reads its own change.
    EXPECT_EQ(Property("CurrentProfile").toUInt(), 2u);
    EXPECT_EQ(KeyboardState().value("active_profile").toInt(), 2);
    // A choice made over the bus is also written to the settings file, unlike a select posted as
    // message 1224 2, which leaves config.ini as it was.
    EXPECT_TRUE(ConfigHolds("CurrentProfile", "2"));
    EXPECT_TRUE(ConfiguratorHears("1224 2 20"));

    EXPECT_TRUE(WaitFor([&] { return watcher.heard.contains("ProfileChanged 2 api"); }));
    EXPECT_TRUE(WaitFor([&] { return watcher.heard.contains("Monitor1.CurrentProfile=2"); }));
    QString lines;
    // Output can come in pieces, so each round appends what is there and searches the whole text.
    // The tool counts profiles from one: profile 2 on the bus is printed as 3.
    EXPECT_TRUE(WaitFor([&] {
        lines += QString::fromUtf8(tool.readAllStandardOutput());
        return lines.contains(R"({"event":"profile","profile":3,"reason":"api"})");
    })) << lines.toStdString();
}

TEST_F(MonitorBus, ProfileChangedTellsTheKeyboardAndTheConfiguratorAsReasons) {
    StartMonitorOnBus();
    SignalLog log;
    Listen(bus_, log);
    ASSERT_EQ(Sim({"press-profile", "3"}), 0);
    // Waiting for the first change before posting the second keeps the two apart, so each reason
    // can be tied to its own cause.
    EXPECT_TRUE(WaitFor([&] { return log.heard.contains("ProfileChanged 3 keyboard"); }))
        << log.heard.join('|').toStdString();
    // The configurator's profile button.
    ASSERT_EQ(PostToMonitor("1224", "2", "1"), 0);
    EXPECT_TRUE(WaitFor([&] { return log.heard.contains("ProfileChanged 1 user"); }))
        << log.heard.join('|').toStdString();
    EXPECT_EQ(Property("CurrentProfile").toUInt(), 1u);
}

TEST_F(MonitorBus, KeyboardConnectedFollowsPlugAndUnplug) {
    StartMonitorOnBus();
    SignalLog log;
    Listen(bus_, log);
    ASSERT_EQ(Sim({"unplug"}), 0);
    EXPECT_TRUE(WaitFor([&] { return log.heard.contains("Monitor1.KeyboardConnected=false"); }));
    EXPECT_FALSE(Property("KeyboardConnected").toBool());
    // Nothing can reach a keyboard that is not there.
    const QDBusMessage reply = Call("Apply");
    // Applying without a keyboard is no bus error: the call gets a normal reply whose value is
    // false, and ApplyFinished carries the same false to the other clients.
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_FALSE(reply.arguments().value(0).toBool());
    EXPECT_TRUE(WaitFor([&] { return log.heard.contains("ApplyFinished false"); }));
    ASSERT_EQ(Sim({"plug"}), 0);
    EXPECT_TRUE(WaitFor([&] { return log.heard.contains("Monitor1.KeyboardConnected=true"); }));
}

TEST_F(MonitorBus, ApplyAnswersWhenDoneWhileTheBusyMonitorKeepsAnswering) {
    StartMonitorOnBus();
    SignalLog log;
    Listen(bus_, log);
    const int reportsBefore = CommandsReceived();
    // Sent without blocking, so that this thread can go on asking while the apply runs. The reply
    // comes only when the apply is over, hence the long time limit.
    QDBusPendingCallWatcher apply(
        bus_.asyncCall(QDBusMessage::createMethodCall(kService, kPath, kInterface, "Apply"), 60000));
    // Only after this signal is it certain that the apply has begun; questions asked earlier might
    // be answered by an idle monitor.
    ASSERT_TRUE(WaitFor([&] { return log.heard.contains("Monitor1.Applying=true"); }));
    // The window thread is writing the keyboard now; the interface still answers.
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(Property("Applying").toBool());
    EXPECT_EQ(Property("CurrentProfile").toUInt(), 0u);
    const qint64 answeredMs = clock.elapsed();
    // A profile choice is answered now and carried out after the apply.
    clock.restart();
    EXPECT_EQ(Call("SelectProfile", {1u}).type(), QDBusMessage::ReplyMessage);
    const qint64 selectAnsweredMs = clock.elapsed();
    // Guards the meaning of the test: had the apply already ended, the quick answers above would
    // say nothing about a busy monitor.
    EXPECT_FALSE(apply.isFinished()) << "the apply ended before the monitor was asked";
    // The times are printed for the reader; no limit on them can fail the test.
    std::printf("during an apply: property read answered in %lld ms, SelectProfile in %lld ms\n",
                static_cast<long long>(answeredMs), static_cast<long long>(selectAnsweredMs));

    ASSERT_TRUE(WaitFor([&] { return apply.isFinished(); }, 60000));
    const QDBusMessage reply = apply.reply();
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(reply.arguments().value(0).toBool());
    EXPECT_GT(CommandsReceived(), reportsBefore);
    EXPECT_TRUE(WaitFor([&] { return log.heard.contains("ApplyFinished true"); }));
    // Checked without a wait, so it holds only if the change of Applying has reached the log by
    // the time ApplyFinished is found there.
    EXPECT_TRUE(log.heard.contains("Monitor1.Applying=false"));
    EXPECT_FALSE(Property("Applying").toBool());
    // The choice accepted during the apply takes effect now. Its signal is awaited first, so that
    // the keyboard is not read before the select has reached it.
    EXPECT_TRUE(WaitFor([&] { return log.heard.contains("ProfileChanged 1 api"); }));
    EXPECT_EQ(KeyboardState().value("active_profile").toInt(), 1);
}

TEST_F(MonitorBus, BadArgumentsGetErrorsAndTheMonitorGoesOn) {
    StartMonitorOnBus();
    // An empty error means that any error reply will do; a filled one must match exactly. Profiles
    // run from 0 to 3, so 4 is the first number out of range, and it must get InvalidArgs just as
    // 7 and the largest unsigned value do.
    const struct {
        const char* what;
        QString method;
        QVariantList arguments;
        QString interface;
        QString error;
    } cases[] = {
        {"no profile 7", "SelectProfile", {7u}, kInterface, "org.freedesktop.DBus.Error.InvalidArgs"},
        {"no profile 4", "SelectProfile", {4u}, kInterface, "org.freedesktop.DBus.Error.InvalidArgs"},
        {"largest number",
         "SelectProfile",
         {0xFFFFFFFFu},
         kInterface,
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"a text for a number", "SelectProfile", {QStringLiteral("2")}, kInterface, ""},
        {"a signed number", "SelectProfile", {-1}, kInterface, ""},
        {"no argument", "SelectProfile", {}, kInterface, ""},
        {"apply takes none", "Apply", {1u}, kInterface, ""},
        {"no such method", "Reboot", {}, kInterface, ""},
        {"read-only property",
         "Set",
         {kInterface, QStringLiteral("CurrentProfile"), QVariant::fromValue(QDBusVariant(1u))},
         kProperties,
         ""},
        {"no such property", "Get", {kInterface, QStringLiteral("Volume")}, kProperties, ""},
    };
    for (const auto& c : cases) {
        const QDBusMessage reply = CallOn(bus_, c.method, c.arguments, c.interface);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << c.what;
        if (!c.error.isEmpty()) {
            EXPECT_EQ(reply.errorName(), c.error) << c.what;
        }
    }
    // After all the refused calls the monitor must still run, and neither its own profile nor the
    // keyboard's may have moved from 0.
    EXPECT_EQ(monitor_->state(), QProcess::Running);
    EXPECT_EQ(Property("CurrentProfile").toUInt(), 0u);
    EXPECT_EQ(KeyboardState().value("active_profile").toInt(), 0);
}

TEST_F(MonitorBus, OpenConfiguratorStartsTheConfigurator) {
    StartMonitorOnBus();
    // The stand-in holds the configurator's title; the real one is to be started.
    listener_->kill();
    listener_->waitForFinished();
    ASSERT_TRUE(WaitFor([] { return !FindEndpoint(kConfiguratorTitle); }));
    const QDBusMessage reply = Call("OpenConfigurator");
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(WaitFor([] { return FindEndpoint(kConfiguratorTitle); }, 30000));
    // The monitor started this configurator, not the fixture, so the test closes it itself with
    // message 18 and waits until its endpoint has disappeared.
    Run(Bin("kestrava-msg"), {"post", kConfiguratorTitle, "18", "0", "0"});
    EXPECT_TRUE(WaitFor([] { return !FindEndpoint(kConfiguratorTitle); }, 30000));
}

// The interface element of an introspection document as a flat list of its elements and
// attributes, so layout and comments do not count.
QStringList InterfaceShape(const QString& xml) {
    QXmlStreamReader reader(xml);
    QStringList shape;
    // True only between the start and end tags of the monitor's interface. A live introspection
    // document can also describe standard interfaces such as Properties, which must not enter the
    // comparison.
    bool inside = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            if (reader.name() == QLatin1String("interface") &&
                reader.attributes().value("name") == QLatin1String("org.kestrava.Monitor1"))
                inside = true;
            if (!inside) continue;
            QString element = reader.name().toString();
            // Attributes are added in document order, so a different order of attributes or
            // elements counts as a change. A method named Apply gives "method name=Apply".
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                element += " " + attribute.name().toString() + "=" + attribute.value().toString();
            shape << element;
        } else if (reader.isEndElement() && inside) {
            // End tags are recorded too, so the list keeps the nesting: an argument moved from one
            // method to another changes the result.
            shape << "/" + reader.name().toString();
            if (reader.name() == QLatin1String("interface")) inside = false;
        }
    }
    // A parse error also ends the loop above, leaving a list cut short; this tells that case from
    // a real difference.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return shape;
}

TEST_F(MonitorBus, LiveInterfaceIsTheOneInTheRepository) {
    StartMonitorOnBus();
    const QDBusMessage reply = CallOn(bus_, "Introspect", {}, "org.freedesktop.DBus.Introspectable");
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    QFile file(KESTRAVA_SOURCE_DIR "/docs/dbus/org.kestrava.Monitor1.xml");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList promised = InterfaceShape(QString::fromUtf8(file.readAll()));
    // If the interface were found in neither document, the two empty lists would compare equal and
    // the test would pass without having compared anything.
    ASSERT_FALSE(promised.isEmpty());
    EXPECT_EQ(InterfaceShape(reply.arguments().value(0).toString()), promised)
        << "the interface changed: if that is meant, update docs/dbus/org.kestrava.Monitor1.xml";
}

TEST_F(MonitorBus, KestravaCommandDrivesTheMonitor) {
    StartMonitorOnBus();
    {  // a game bound to profile 2 in the files, as the configurator saves it
        auto record = std::make_unique<SettingsRecord>();
        ASSERT_TRUE(LoadAllSettings(*record));
        const std::u16string game = u"/games/raid";
        // Index 1 is the profile the command calls 2. Loading the whole record first keeps every
        // other setting as it was when it is saved back.
        std::copy(game.begin(), game.end(), record->Profiles[1].GameFile);
        ASSERT_TRUE(SaveAllSettings(*record));
    }
    QString out, err;
    ASSERT_EQ(Kestrava({"status", "--json"}, &out, &err), 0) << err.toStdString();
    const QJsonObject status = QJsonDocument::fromJson(out.toUtf8()).object();
    // The command counts from one, so this 1 is the profile the bus and the keyboard call 0.
    EXPECT_EQ(status.value("profile").toInt(), 1);
    EXPECT_EQ(status.value("keyboard_connected").toBool(), true);
    const QJsonArray profiles = status.value("profiles").toArray();
    ASSERT_EQ(profiles.size(), 4);
    EXPECT_EQ(profiles[1].toObject().value("game").toString(), "/games/raid");
    EXPECT_EQ(profiles[0].toObject().value("game").toString(), "");

    // A profile can be given by name or by number: "#3" is a name and selects index 2, while 4
    // below is a number and selects index 3.
    EXPECT_EQ(Kestrava({"profile", "#3"}, &out, &err), 0) << err.toStdString();
    EXPECT_EQ(KeyboardState().value("active_profile").toInt(), 2);
    EXPECT_EQ(Kestrava({"profile", "4"}), 0);
    EXPECT_EQ(KeyboardState().value("active_profile").toInt(), 3);

    // Exit code 2 stands for a request the command can't accept: a number out of range, an unknown
    // name or an unknown command. A missing monitor gives 3 instead.
    EXPECT_EQ(Kestrava({"profile", "9"}, &out, &err), 2);
    EXPECT_TRUE(err.contains("9")) << err.toStdString();
    EXPECT_EQ(Kestrava({"profile", "Nonesuch"}), 2);
    EXPECT_EQ(Kestrava({"frobnicate"}), 2);
    EXPECT_EQ(KeyboardState().value("active_profile").toInt(), 3);

    EXPECT_EQ(Kestrava({"apply"}, &out, &err), 0) << err.toStdString();
    ASSERT_EQ(Kestrava({"status"}, &out), 0);
    EXPECT_TRUE(out.contains("4 (#4)")) << out.toStdString();
}

TEST_F(MonitorBus, KestravaCommandSaysWhenNoMonitorRuns) {
    QString out, err;
    // The bus itself runs here and only the monitor is absent. The message goes to the error
    // output and standard output stays empty, so a script reading it gets no half answer.
    EXPECT_EQ(Kestrava({"status"}, &out, &err), 3);
    EXPECT_TRUE(err.contains("Ostrum")) << err.toStdString();
    EXPECT_TRUE(out.isEmpty());
    env_.remove("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(Kestrava({"profile", "2"}, &out, &err), 3);
    EXPECT_TRUE(err.contains("DBUS_SESSION_BUS_ADDRESS")) << err.toStdString();
}

// A bus that lets every user in, in a folder every user can reach, run by daemonUser ("" for
// this process's user); and a client run as nobody on it.
class SharedBus : public MonitorBus {
  protected:
    void SetUp() override {
        // Calls the harness directly and passes over MonitorBus::SetUp, which would start the
        // private bus; each test starts its own with StartSharedBus. TearDown runs even after a
        // skip.
        OstrumHarness::SetUp();
        if (getuid() != 0) GTEST_SKIP() << "needs root to run a second user";
        char pattern[] = "/tmp/kestrava-shared-bus.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        shared_ = QString::fromLocal8Bit(pattern);
        ASSERT_EQ(chmod(pattern, 01777), 0);  // a daemon run as nobody makes its socket here
    }
    void TearDown() override {
        MonitorBus::TearDown();
        // shared_ is empty when SetUp skipped or failed early. An empty QDir path means the
        // current folder, so without this check the clean-up would delete the working directory.
        if (!shared_.isEmpty()) QDir(shared_).removeRecursively();
    }

    void StartSharedBus(bool asNobody) {
        const QString socket = shared_ + "/bus";
        QFile config(shared_ + "/bus.conf");
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral(
                         "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                         "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                         "<busconfig><type>session</type><listen>unix:path=%1</listen><auth>EXTERNAL</auth>"
                         "<policy context=\"default\"><allow user=\"*\"/><allow send_destination=\"*\" "
                         "eavesdrop=\"true\"/>"
                         "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                         .arg(socket)
                         .toUtf8());
        config.close();
        QStringList command{"dbus-daemon", "--config-file=" + config.fileName(), "--nofork", "--nopidfile"};
        if (asNobody) command = NobodyPrefix() + command;
        Start(command.takeFirst(), command);
        ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(socket); }));
        address_ = "unix:path=" + socket;
        env_.insert("DBUS_SESSION_BUS_ADDRESS", address_);
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.toLocal8Bit().constData(), 1);
    }

    static QStringList NobodyPrefix() {
        return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }

    // gdbus as nobody; returns its error output ("" when the call succeeded).
    // dbus-send as nobody; returns its error output, "" on success.
    QString CallAsNobody(const QString& method, const QStringList& arguments) {
        const QStringList call = QStringList{kInterface + "." + method} + arguments;
        QProcess p;
        // The program name is passed separately, so mid(1) drops setpriv from the prefix. The rest
        // of the line is the setpriv options and then the dbus-send command that runs as uid
        // 65534.
        p.start("setpriv", NobodyPrefix().mid(1) +
                               QStringList{"dbus-send", "--bus=" + address_, "--print-reply",
                                           "--dest=" + kService, kPath} +
                               call);
        EXPECT_TRUE(p.waitForFinished(30000));
        // The "(failed)" keeps the result from being empty when the call failed but printed
        // nothing, since an empty text means success.
        return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError()) + "(failed)";
    }

    QString shared_;
};

TEST_F(SharedBus, CallersOfAnotherUserAreRefused) {
    StartSharedBus(false);
    StartMonitorOnBus();
    for (const auto& [method, arguments] : std::vector<std::pair<QString, QStringList>>{
             {"SelectProfile", {"uint32:2"}}, {"Apply", {}}, {"OpenConfigurator", {}}}) {
        // The bus configuration lets every user in and send to any name, so a refusal seen here
        // comes from the monitor and not from the daemon.
        const QString error = CallAsNobody(method, arguments);
        EXPECT_TRUE(error.contains("AccessDenied")) << method.toStdString() << ": " << error.toStdString();
    }
    EXPECT_EQ(KeyboardState().value("active_profile").toInt(), 0);
    // The same calls from this user go through.
    EXPECT_EQ(Call("SelectProfile", {2u}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(KeyboardState().value("active_profile").toInt(), 2);
}

TEST_F(SharedBus, MonitorStaysOffABusRunByAnotherUser) {
    StartSharedBus(true);
    StartKeyboard();
    StartMonitor();
    EXPECT_TRUE(MonitorWrites("belongs to another user")) << MonitorDebug().toStdString();
    // Connects by itself because StartMonitorOnBus would wait for a service name that must not
    // appear on this bus.
    bus_ = Client();
    ASSERT_TRUE(bus_.isConnected());
    EXPECT_FALSE(bus_.interface()->isServiceRegistered(kService).value());
    // The keyboard is still served.
    ASSERT_EQ(PostToMonitor("1224", "2", "3"), 0);
    EXPECT_TRUE(WaitFor([&] { return KeyboardState().value("active_profile").toInt() == 3; }));
}

}  // namespace
}  // namespace kestrava::ostrum::integration

#include "monitor_bus_test.moc"
