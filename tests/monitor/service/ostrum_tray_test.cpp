#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>

#include "monitor/service/OstrumTray.h"
#include "platform/base/DebugOut.h"

namespace kestrava::ostrum {
namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "ostrum_service_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

TEST(OstrumTray, MenuCarriesItems2027And2026WithTheirStrings) {
    App();
    OstrumTray tray(TrayStrings{"Open Kestrava", "Exit", QString(200, u't')});
    const QList<QAction*> actions = tray.Menu().actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->data().toInt(), 2027);
    EXPECT_EQ(actions[0]->text(), "Open Kestrava");
    EXPECT_EQ(actions[1]->data().toInt(), 2026);
    EXPECT_EQ(actions[1]->text(), "Exit");
    EXPECT_EQ(tray.Tooltip().size(), 127);

    QSignalSpy open(&tray, &OstrumTray::openConfiguratorRequested);
    QSignalSpy exit(&tray, &OstrumTray::exitRequested);
    actions[0]->trigger();
    actions[1]->trigger();
    EXPECT_EQ(open.count(), 1);
    EXPECT_EQ(exit.count(), 1);
}

TEST(OstrumTray, DoubleClickOpensTheConfiguratorRightClickOnlyLogs) {
    App();
    OstrumTray tray(TrayStrings{});  // no string table: empty texts
    QSignalSpy open(&tray, &OstrumTray::openConfiguratorRequested);
    std::vector<std::string> lines;
    SetDebugSink([&](std::string_view line) { lines.emplace_back(line); });
    tray.OnActivated(QSystemTrayIcon::Context);
    tray.OnActivated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(open.count(), 0);
    tray.OnActivated(QSystemTrayIcon::DoubleClick);
    SetDebugSink({});
    EXPECT_EQ(open.count(), 1);
    EXPECT_EQ(lines, std::vector<std::string>{"Mouse down\n"});
    EXPECT_TRUE(tray.Menu().actions()[0]->text().isEmpty());
}

TEST(OstrumTray, WithoutTrayHostShowingTellsTheDebugOutputAndGoesOn) {
    App();
    if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "a tray host is running";
    OstrumTray tray(TrayStrings{"a", "b", "c"});
    std::vector<std::string> lines;
    SetDebugSink([&](std::string_view line) { lines.emplace_back(line); });
    tray.Show();
    tray.Show();
    tray.Hide();
    SetDebugSink({});
    EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
}  // namespace kestrava::ostrum
