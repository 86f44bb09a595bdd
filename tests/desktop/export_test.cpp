// Export from the real configurator through its file dialog: a live profile's name is refused and
// the file stays as it was; any other name is written with the profile suffix.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include <sys/stat.h>

#include "VarnelDesktop.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/Wait.h"

namespace kestrava::testing {
namespace {

// A rewrite with the same bytes still changes the inode (a renamed temp file) or the time.
struct FileState {
    ino_t inode = 0;
    int64_t modifiedNs = 0;
    QByteArray contents;
    bool operator==(const FileState&) const = default;
};

FileState StateOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return {};
    return {info.st_ino, int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec, Contents(path)};
}

class ProfileExport : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        const QString why = desktop_.Start(DesktopSession::WindowManager::Openbox);
        if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
        // The export dialog starts in the user's own folder: a private one, not the tester's.
        home_ = desktop_.Root() + "/home";
        ASSERT_TRUE(QDir().mkpath(home_));
        desktop_.Environment().insert("HOME", home_);
        ASSERT_TRUE(desktop_.StartKeyboard());
        ASSERT_TRUE(desktop_.StartConfigurator()) << desktop_.ConfiguratorOutput().toStdString();
        ASSERT_TRUE(test::WaitFor([&] { return QFile::exists(desktop_.ProfileFile(0)); }));
        // The starting monitor saves the settings once; compare with the file after that.
        FileState last = StateOf(desktop_.ProfileFile(0));
        QElapsedTimer unchanged;
        unchanged.start();
        ASSERT_TRUE(test::WaitFor([&] {
            FileState now = StateOf(desktop_.ProfileFile(0));
            if (!(now == last)) {
                last = std::move(now);
                unchanged.restart();
            }
            return unchanged.elapsed() >= 1500;
        }));
        main_ = desktop_.FindWindow("Kestrava");
        ASSERT_NE(main_, 0u);
    }

    // Waits until a window other than the ones in `seen` has the focus; 0 when none comes.
    unsigned long WaitForNewActiveWindow(std::initializer_list<unsigned long> seen) {
        unsigned long active = 0;
        test::WaitFor(
            [&] {
                active = desktop_.ActiveWindow();
                return active != 0 && std::find(seen.begin(), seen.end(), active) == seen.end();
            },
            5000);
        return std::find(seen.begin(), seen.end(), active) == seen.end() ? active : 0;
    }

    // Opens the export dialog and types `name` over the proposed one.
    unsigned long ExportAs(const QString& name) {
        if (!desktop_.ClickOn("Kestrava", DesktopSession::SkinButtonCenter(kMainSkin, kExportButton)))
            return 0;
        const unsigned long dialog = WaitForNewActiveWindow({main_});
        if (dialog == 0) return 0;
        if (!desktop_.TypeIntoFileDialog(name)) return 0;
        desktop_.Key({"Return"});
        return dialog;
    }

    DesktopSession desktop_;
    QString home_;
    unsigned long main_ = 0;
};

TEST_F(ProfileExport, RefusesToReplaceALiveProfileEvenWhenReplacingIsConfirmed) {
    const QString live = desktop_.ProfileFile(0);
    const FileState before = StateOf(live);
    ASSERT_FALSE(before.contents.isEmpty());

    // Typed as a path, since the dialog starts in the user's folder.
    const unsigned long dialog = ExportAs(QFileInfo(live).dir().filePath(QFileInfo(live).completeBaseName()));
    ASSERT_NE(dialog, 0u) << "the export dialog opened";
    // The dialog adds the suffix itself, so it asks about the real file: confirm replacing it.
    const unsigned long question = WaitForNewActiveWindow({main_, dialog});
    ASSERT_NE(question, 0u) << "the dialog asked before replacing " << live.toStdString();
    desktop_.Key({"y"});

    EXPECT_TRUE(test::WaitFor([&] { return desktop_.ConfiguratorOutput().contains("export refused"); }))
        << desktop_.ConfiguratorOutput().toStdString();
    const unsigned long refusal = WaitForNewActiveWindow({main_, dialog, question});
    EXPECT_NE(refusal, 0u) << "the refusal is shown to the user";
    desktop_.Key({"Return"});
    EXPECT_TRUE(test::WaitFor([&] { return desktop_.ActiveWindow() == main_; }));
    EXPECT_TRUE(StateOf(live) == before) << "the live profile was rewritten";
}

TEST_F(ProfileExport, WritesAnyOtherNameWithTheProfileSuffix) {
    const QString live = desktop_.ProfileFile(0);
    const FileState before = StateOf(live);
    const QString written = QFileInfo(live).dir().filePath("Holiday.gkp");
    ASSERT_FALSE(QFile::exists(written));

    ASSERT_NE(ExportAs("Holiday"), 0u) << "the export dialog opened";
    ASSERT_TRUE(test::WaitFor([&] { return QFileInfo(written).size() > 0; }))
        << desktop_.ConfiguratorOutput().toStdString();
    EXPECT_EQ(Contents(home_ + "/Holiday.gkp"), before.contents) << "the chosen file, in the user's folder";
    EXPECT_EQ(Contents(written), before.contents) << "the exported profile is the live one";
    EXPECT_TRUE(StateOf(live) == before) << "the live profile was rewritten";
    EXPECT_TRUE(test::WaitFor([&] { return desktop_.ActiveWindow() == main_; }));
}

}  // namespace
}  // namespace kestrava::testing
