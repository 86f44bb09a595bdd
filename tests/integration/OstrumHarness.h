#pragma once
// Runs the real programs for the monitor's integration tests: kestrava-sim, Ostrum and a
// `kestrava-msg listen Kestrava` standing in for the configurator, each test in its own runtime
// and settings folders. Waits are bounded only to keep a broken build from hanging.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/Messenger.h"
#include "protocol/ProgramMessages.h"
#include "tests/support/Wait.h"

namespace kestrava::ostrum::integration {

inline QString Bin(const QString& name) {
    return QStringLiteral(KESTRAVA_BIN_DIR "/") + name;
}

inline void EnsureApp() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "integration_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

using test::WaitFor;

class OstrumHarness : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        char pattern[] = "/tmp/ostrum-it.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = QString::fromLocal8Bit(pattern);
        runtime_ = root_ + "/run";
        config_ = root_ + "/config";
        ASSERT_TRUE(QDir().mkpath(runtime_) && QDir().mkpath(config_));
        QFile::setPermissions(runtime_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // This process finds endpoints in the same folder as the programs it starts.
        setenv("XDG_RUNTIME_DIR", runtime_.toLocal8Bit().constData(), 1);
        setenv("XDG_CONFIG_HOME", config_.toLocal8Bit().constData(), 1);
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("XDG_RUNTIME_DIR", runtime_);
        env_.insert("XDG_CONFIG_HOME", config_);
        env_.insert("QT_QPA_PLATFORM", "offscreen");
        env_.insert("KESTRAVA_DEBUG", "1");
        env_.remove("KESTRAVA_DEVICE");
        env_.remove("DISPLAY");
        env_.remove("WAYLAND_DISPLAY");
    }

    void TearDown() override {
        for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) {
            QProcess& p = **it;
            if (p.state() == QProcess::NotRunning) continue;
            p.terminate();
            if (!p.waitForFinished(3000)) {
                p.kill();
                p.waitForFinished(3000);
            }
        }
        processes_.clear();
        QDir(root_).removeRecursively();
    }

    QProcess& Start(const QString& program, const QStringList& arguments) {
        processes_.push_back(std::make_unique<QProcess>());
        QProcess& p = *processes_.back();
        p.setProcessEnvironment(env_);
        p.start(program, arguments);
        EXPECT_TRUE(p.waitForStarted()) << program.toStdString();
        return p;
    }

    // Runs a tool to its end; returns its exit status, its output in *out.
    int Run(const QString& program, const QStringList& arguments, QString* out = nullptr) {
        QProcess p;
        p.setProcessEnvironment(env_);
        p.start(program, arguments);
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    int Sim(const QStringList& arguments, QString* out = nullptr) {
        return Run(Bin("kestrava-sim"), arguments, out);
    }

    void StartKeyboard() {
        Start(Bin("kestrava-sim"), {"serve"});
        ASSERT_TRUE(WaitFor([&] { return Sim({"state"}) == 0; })) << "kestrava-sim does not serve";
    }

    QJsonObject KeyboardState() {
        QString out;
        EXPECT_EQ(Sim({"state", "--json", "--no-reports"}, &out), 0);
        return QJsonDocument::fromJson(out.toUtf8()).object();
    }

    int LinkStarts() { return KeyboardState().value("link_starts").toInt(-1); }

    // `kestrava-msg listen Kestrava`: the configurator as far as the monitor can tell.
    void StartConfiguratorStandIn() {
        listener_ = &Start(Bin("kestrava-msg"), {"listen", kConfiguratorTitle});
        ASSERT_TRUE(WaitFor([] { return FindEndpoint(kConfiguratorTitle); }))
            << "the stand-in does not listen";
    }

    // Lines "MSG WPARAM LPARAM" the stand-in has received so far.
    QStringList ConfiguratorReceived() {
        if (listener_) heard_ += QString::fromUtf8(listener_->readAllStandardOutput());
        return heard_.split('\n', Qt::SkipEmptyParts);
    }
    bool ConfiguratorHears(const QString& line, int limitMs = 20000) {
        return WaitFor([&] { return ConfiguratorReceived().contains(line); }, limitMs);
    }

    QProcess& StartMonitor(const QStringList& extra = {}) {
        monitor_ = &Start(Bin("Ostrum"), QStringList{"--device", "virtual"} + extra);
        EXPECT_TRUE(WaitFor([] { return FindEndpoint(kMonitorTitle); }))
            << "the monitor did not finish starting";
        return *monitor_;
    }

    // Debug lines the monitor has written so far.
    QString MonitorDebug() {
        if (monitor_) debug_ += QString::fromUtf8(monitor_->readAllStandardError());
        return debug_;
    }
    bool MonitorWrites(const QString& text, qsizetype count = 1) {
        return WaitFor([&] { return MonitorDebug().count(text) >= count; });
    }

    // The virtual keyboard's plug watcher may report the keyboard that was already there once the
    // monitor runs; let the attach it causes finish before the test acts on the keyboard.
    void SettleAfterStart() {
        WaitFor([&] { return MonitorDebug().contains("DBT_DEVICEARRIVAL EnumHidMouse()"); }, 3000);
    }

    int PostToMonitor(const QString& message, const QString& wParam, const QString& lParam) {
        return Run(Bin("kestrava-msg"), {"post", kMonitorTitle, message, wParam, lParam});
    }

    // A key of config.ini ("" when it is not there), read as the configurator would.
    QString ConfigValue(const QString& key) {
        QFile file(config_ + "/Kestrava/config.ini");
        if (!file.open(QIODevice::ReadOnly)) return {};
        QByteArray bytes = file.readAll();
        QString text = bytes.startsWith("\xFF\xFE")
                           ? QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2))
                           : QString::fromUtf8(bytes);
        const QRegularExpression line(
            "^\\s*" + QRegularExpression::escape(key) + "\\s*=\\s*(\\S*)\\s*$",
            QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = line.match(text);
        return match.hasMatch() ? match.captured(1) : QString();
    }
    bool ConfigHolds(const QString& key, const QString& value) {
        return WaitFor([&] { return ConfigValue(key) == value; });
    }

    QString root_, runtime_, config_;
    QProcessEnvironment env_;
    std::vector<std::unique_ptr<QProcess>> processes_;
    QProcess* listener_ = nullptr;
    QProcess* monitor_ = nullptr;
    QString heard_;
    QString debug_;
};

}  // namespace kestrava::ostrum::integration
