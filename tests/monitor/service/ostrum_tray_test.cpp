/*
 * Checks what the tray object makes of its input: menu items and clicks become signals, counted by
 * spies, and messages become notifications or debug lines. Each test creates the one QApplication
 * first, since widgets and tray icons need it. Clicks are passed straight to the activation
 * handler, so they need no tray host, while the two tests about a missing host skip themselves
 * when one is running. Debug lines are caught by a sink that a test sets and empties again before
 * its own list of lines goes away.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>

#include <algorithm>
#include <utility>
#include <vector>

#include "monitor/service/MonitorMessages.h"
#include "monitor/service/OstrumTray.h"
#include "platform/base/DebugOut.h"

namespace kestrava::ostrum {
namespace {

// Qt allows one application object at a time, so all tests get the same one. It keeps using argc
// and argv after construction, which is why they are static and not locals of the call.
QApplication& App() {
    static int argc = 1;
    static char name[] = "ostrum_service_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

TEST(OstrumTray, MenuCarriesItems2027And2026WithTheirStrings) {
    App();
    // The tooltip text has 200 characters, so the size of 127 expected below shows that it was
    // cut.
    OstrumTray tray(TrayStrings{"Open Kestrava", "Exit", QString(200, u't'), {}});
    const QList<QAction*> actions = tray.Menu().actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->data().toInt(), 2027);
    EXPECT_EQ(actions[0]->text(), "Open Kestrava");
    EXPECT_EQ(actions[1]->data().toInt(), 2026);
    EXPECT_EQ(actions[1]->text(), "Exit");
    EXPECT_EQ(tray.Tooltip().size(), 127);

    // Spies count only what is emitted after they are made, so both have to exist before the
    // actions are triggered.
    QSignalSpy open(&tray, &OstrumTray::openConfiguratorRequested);
    QSignalSpy exit(&tray, &OstrumTray::exitRequested);
    actions[0]->trigger();
    actions[1]->trigger();
    EXPECT_EQ(open.count(), 1);
    EXPECT_EQ(exit.count(), 1);
}

struct ActivationCase {
    const char* name;
    // Fed in this order to a single tray object, so a row can show that one activation changes the
    // meaning of the next.
    std::vector<QSystemTrayIcon::ActivationReason> reasons;
    int opened;
    int mouseDownLines;
};

// Icon trays report a double click as Trigger then DoubleClick; StatusNotifierItem trays report
// any click as Trigger only.
TEST(OstrumTray, ClicksOpenTheConfiguratorOnceRightClickOnlyLogs) {
    App();
    using R = QSystemTrayIcon;
    // Trigger then DoubleClick opens once, but Trigger twice opens twice: a DoubleClick counts
    // only if no Trigger has already opened the configurator for the same click. Dropping
    // DoubleClick altogether would fail the row where it comes alone.
    const std::vector<ActivationCase> cases = {
        {"single click", {R::Trigger}, 1, 0},
        {"double click on an icon tray", {R::Trigger, R::DoubleClick}, 1, 0},
        {"double click reported alone", {R::DoubleClick}, 1, 0},
        {"two separate clicks", {R::Trigger, R::Trigger}, 2, 0},
        {"right click", {R::Context}, 0, 1},
        {"middle click", {R::MiddleClick}, 0, 0},
        {"right click then click", {R::Context, R::Trigger}, 1, 1},
    };
    for (const ActivationCase& c : cases) {
        // A new tray for each row, so that a Trigger at the end of one row cannot affect a
        // DoubleClick at the start of the next.
        OstrumTray tray(TrayStrings{});  // no string table: empty texts
        QSignalSpy open(&tray, &OstrumTray::openConfiguratorRequested);
        std::vector<std::string> lines;
        SetDebugSink([&](std::string_view line) { lines.emplace_back(line); });
        for (auto reason : c.reasons) tray.OnActivated(reason);
        SetDebugSink({});
        EXPECT_EQ(open.count(), c.opened) << c.name;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Mouse down\n"), c.mouseDownLines) << c.name;
        // The total equals the number of "Mouse down" lines, so nothing else may be logged; a
        // middle click leaves the list empty.
        EXPECT_EQ(lines.size(), size_t(c.mouseDownLines)) << c.name;
        EXPECT_TRUE(tray.Menu().actions()[0]->text().isEmpty());
    }
}

TEST(OstrumTray, WithoutTrayHostShowingTellsTheDebugOutputAndGoesOn) {
    App();
    if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "a tray host is running";
    OstrumTray tray(TrayStrings{"a", "b", "c", {}});
    std::vector<std::string> lines;
    SetDebugSink([&](std::string_view line) { lines.emplace_back(line); });
    tray.Show();
    tray.Show();
    tray.Hide();
    // Two calls of Show and one of Hide leave a single line: the missing host is reported once,
    // not at each call.
    EXPECT_EQ(lines.size(), 1u);
    tray.ShowMessage(kNotUpdatedMessage);  // also to the debug output without a tray
    SetDebugSink({});
    // The string table of this tray is empty, so the line carries the English text built into the
    // message.
    std::string expected = "Tray message: ";
    expected.append(kNotUpdatedMessage.english).append("\n");
    EXPECT_EQ(lines.back(), expected);
}

// GNOME without its extension has no tray: a failure message must reach the user all the same,
// in their language, as a desktop notification.
TEST(OstrumTray, WithoutTrayHostMessagesBecomeNotificationsInTheUsersLanguage) {
    App();
    if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "a tray host is running";
    std::vector<std::pair<QString, QString>> sent;
    auto notify = [&](const QString& summary, const QString& body) {
        sent.emplace_back(summary, body);
        return true;
    };
    // Each line holds a number, a tab and the text. String 1302 gives the summary expected below
    // and 1604 the body.
    const StringTable german = StringTable::Parse("1302\tKestrava Monitor\n1604\tNicht aktualisiert\n");
    OstrumTray tray(TrayStrings{"a", "b", german.Text(1302), german}, notify);
    tray.Show();
    tray.ShowMessage(kNotUpdatedMessage);
    OstrumTray withoutTexts(TrayStrings{}, notify);
    // This tray is never shown, so a message has to get through without an earlier call of Show.
    withoutTexts.ShowMessage(kNotUpdatedMessage);

    // ASSERT and not EXPECT, because the next lines index the list and would read past its end if
    // a message were missing.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], std::make_pair(QString("Kestrava Monitor"), QString("Nicht aktualisiert")));
    EXPECT_EQ(sent[1], std::make_pair(QString("Kestrava"), QString::fromUtf8(kNotUpdatedMessage.english)))
        << "a missing string falls back to the English text";
}

}  // namespace
}  // namespace kestrava::ostrum
