/*
 * Runs the built kestrava-skins program as a separate process and judges it by its exit code and
 * the picture it writes. The fixture locates the program, and each test passes its arguments
 * through Run.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>

#include "tests/configurator/skin/SkinTestSupport.h"

namespace kestrava {
namespace {

class SkinsTool : public ::testing::Test {
  protected:
    void SetUp() override {
        test::EnsureApplication();
        program_ = QStringLiteral(KESTRAVA_BIN_DIR "/kestrava-skins");
        // A skip in SetUp also keeps the test body from running.
        if (!QFileInfo(program_).isExecutable()) GTEST_SKIP() << "kestrava-skins not built";
    }
    int Run(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        process.start(program_, arguments);
        // Also false when the process could not start; -1 differs from each exit code expected
        // below.
        if (!process.waitForFinished(30000)) return -1;
        return process.exitCode();
    }
    QString program_;
};

TEST_F(SkinsTool, RendersASkinWithItsButtonsAndOutline) {
    // The extra entry adds a button at (10, 35), 60 by 20, the very area scanned below for its
    // caption.
    test::FixtureSkin skin("Disabled", "3=Three,10,35,60,20,Caption\r\n");
    const QString out = skin.dir.filePath("shot.png");
    ASSERT_EQ(Run({skin.File(), "--screenshot", out}), 0);
    const QImage shot(out);
    ASSERT_EQ(shot.size(), QSize(100, 60));
    EXPECT_EQ(qAlpha(shot.pixel(2, 2)), 0);                     // outside the outline
    EXPECT_EQ(shot.pixel(95, 55), test::FixtureSkin::kNormal);  // background
    EXPECT_EQ(shot.pixel(12, 12), test::FixtureSkin::kNormal);  // button 1, normal picture
    // One pixel unlike the background is enough, so the font's exact shapes do not matter.
    bool captionDrawn = false;
    for (int x = 10; x < 70; ++x)
        for (int y = 35; y < 55; ++y) captionDrawn |= shot.pixel(x, y) != test::FixtureSkin::kNormal;
    EXPECT_TRUE(captionDrawn);
}

TEST_F(SkinsTool, RefusesMissingFilesAndBadUsage) {
    EXPECT_EQ(Run({"/nonexistent/skin.ini", "--screenshot", "/tmp/x.png"}), 1);
    EXPECT_EQ(Run({}), 2);
}

}  // namespace
}  // namespace kestrava
