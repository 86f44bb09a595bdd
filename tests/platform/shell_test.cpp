/*
 * Exercises the calls that hand work to the desktop: starting a program by its path and removing a
 * pin. The start test builds a real script in a temporary folder and judges the call by the files
 * that appear there. The pin test redirects the debug output into a list and compares the lines.
 */
#include "platform/Shell.h"

#include "platform/base/DebugOut.h"
#include "tests/platform/PlatformTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrava {
namespace {

// A program whose name would run a second command if a shell ever read it.
TEST(ShellTest, StartProgramRunsThePathItselfNeverThroughAShell) {
    test::App();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString program = folder.filePath("Var nel;touch injected$(touch sub)");
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/ran\"\n");
    // Closing flushes the script and frees it to run; Linux refuses to execute a file still open
    // for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString previous = QDir::currentPath();
    // A shell's touch would create its files relative to the working directory, so the last two
    // checks depend on this being the scratch folder.
    QDir::setCurrent(folder.path());
    bool started = StartProgram(program);
    bool ran = test::WaitFor([&] { return QFile::exists(folder.filePath("ran")); });
    QDir::setCurrent(previous);
    EXPECT_TRUE(started);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(QFile::exists(folder.filePath("injected")));
    EXPECT_FALSE(QFile::exists(folder.filePath("sub")));
}

TEST(ShellTest, StartProgramReportsAMissingProgram) {
    test::App();
    EXPECT_FALSE(StartProgram("/nonexistent/Varnel"));
    EXPECT_FALSE(StartProgram(""));
}

TEST(ShellTest, RemovePinOnlyWritesTheDebugLine) {
    std::vector<std::string> lines;
    SetDebugSink([&](std::string_view line) { lines.emplace_back(line); });
    RemovePin("Kestrava.lnk");
    // The sink refers to the local list, so it is taken out before the list goes away.
    SetDebugSink({});
    EXPECT_EQ(lines, std::vector<std::string>{"Path no exsit!\n"});
}

}  // namespace
}  // namespace kestrava
