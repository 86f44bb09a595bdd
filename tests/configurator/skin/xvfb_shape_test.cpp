// A shaped top-level window under a real X server: the parent test starts Xvfb and runs this
// binary again on it with only the child test, which shows a skinned window and reads the
// screen back.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include "configurator/skin/SkinnedWindow.h"
#include "tests/configurator/skin/SkinTestSupport.h"

namespace kestrava {
namespace {

constexpr char kChildVariable[] = "KESTRAVA_SHAPE_CHILD";

TEST(ShapedWindowChild, OutsideTheMaskShowsWhatIsBehind) {
    if (!qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP() << "runs only inside the Xvfb test";
    test::EnsureApplication();
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    test::FixtureSkin skin;
    SkinnedWindow window;
    window.LoadWindowSkinFrom(skin.File(), skin.folder);
    window.move(100, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    QTest::qWait(300);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0, 100, 100, 100, 60).toImage();
    ASSERT_EQ(screen.size(), QSize(100, 60));
    EXPECT_EQ(screen.pixel(50, 40), test::FixtureSkin::kNormal);  // inside
    EXPECT_EQ(screen.pixel(12, 12), test::FixtureSkin::kNormal);
    EXPECT_EQ(screen.pixel(2, 2), qRgb(0, 0, 0));  // cut away: the black root shows
    EXPECT_EQ(screen.pixel(9, 9), qRgb(0, 0, 0));
}

TEST(ShapedWindow, IsReallyShapedUnderXvfb) {
    if (qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP() << "the child runs only its own test";
    test::EnsureApplication();
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
    // The server picks a free display itself and prints its number when it is ready.
    QProcess server;
    server.start(xvfb, {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp", "-br"});
    ASSERT_TRUE(server.waitForStarted(5000));
    QByteArray announced;
    while (!announced.contains('\n') && server.waitForReadyRead(10000))
        announced += server.readAllStandardOutput();
    bool ok = false;
    const int display = announced.trimmed().toInt(&ok);
    if (!ok) {
        server.kill();
        server.waitForFinished(5000);
        FAIL() << "Xvfb did not start: " << announced.constData();
    }

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildVariable, "1");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", QStringLiteral(":%1").arg(display));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=ShapedWindowChild.*", "--gtest_also_run_disabled_tests=0"});
    const bool finished = child.waitForFinished(60000);
    const QByteArray output = child.readAll();
    server.terminate();
    server.waitForFinished(5000);
    ASSERT_TRUE(finished) << output.constData();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

}  // namespace
}  // namespace kestrava
