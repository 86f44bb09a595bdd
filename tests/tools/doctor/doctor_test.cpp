// kestrava-doctor's findings in a sandbox: a fake sysfs and /dev, rule folders, settings folders,
// and the program itself next to a running virtual keyboard and monitor endpoint.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/Messenger.h"
#include "protocol/ProgramMessages.h"
#include "tools/doctor/DoctorChecks.h"

namespace kestrava::doctor {
namespace {

namespace fs = std::filesystem;

// HID_ID reads bus, vendor and product in hex: 0003 is USB, and 1D57 and 5E13 are the ids that the
// rule files below match as idVendor and idProduct.
constexpr const char* kKestravaUevent =
    "DRIVER=hid-generic\nHID_ID=0003:00001D57:00005E13\nHID_NAME=Kestrava\n";
// Another vendor and product, for nodes the keyboard check has to pass over.
constexpr const char* kOtherUevent = "DRIVER=hid-generic\nHID_ID=0003:0000046D:0000C52B\nHID_NAME=Mouse\n";

// Makes the parent folders first, because ofstream creates none. The stream is a temporary, so the
// text is flushed and closed when the statement ends and a check on the next line reads the whole
// file. An existing file is overwritten, and a link at the path is followed.
void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Each test gets its own empty temporary folder. The aliases KeyboardCheck, RuleCheck and
// SettingsCheck only give the suites their own names in the report; the fixture is the same.
class Sandbox : public ::testing::Test {
  protected:
    fs::path Root() const { return dir_.path().toStdString(); }
    // Sys() and Dev() only form paths. Nothing exists there until AddNode writes a first node, so
    // a test can also check a machine without any hidraw class.
    std::string Sys() const { return (Root() / "sys").string(); }
    std::string Dev() const { return (Root() / "dev").string(); }
    // A hidraw node as the kernel shows it, with or without its /dev entry.
    void AddNode(const std::string& name, const char* uevent, bool withDevNode = true) {
        // The check learns whose node this is from the uevent text alone, so the ids in that
        // string decide whether the node counts as a Kestrava keyboard.
        WriteFile(Root() / "sys/class/hidraw" / name / "device/uevent", uevent);
        // An empty plain file stands in for the device node, which is enough for tests of
        // existence and of the right to open it.
        if (withDevNode) WriteFile(Root() / "dev" / name, "");
    }
    // Deletes the folder and all it holds when the fixture is destroyed, after TearDown.
    QTemporaryDir dir_;
};

// Fixed answers in place of a real attempt to open the node, so that the verdict does not hang on
// the rights of the user who runs the tests.
const NodeProbe kMayOpen = [](const std::string&) { return true; };
const NodeProbe kMayNotOpen = [](const std::string&) { return false; };

using KeyboardCheck = Sandbox;

TEST_F(KeyboardCheck, NoKeyboardWhenNoKestravaNodeIsThere) {
    EXPECT_EQ(CheckKeyboard(Sys(), Dev(), kMayOpen).verdict, Verdict::Note);  // no hidraw class at all
    // Now the hidraw class exists but holds a foreign device only, which has to give the same note
    // as no class at all.
    AddNode("hidraw0", kOtherUevent);
    const Finding finding = CheckKeyboard(Sys(), Dev(), kMayOpen);
    EXPECT_EQ(finding.verdict, Verdict::Note);
    EXPECT_NE(finding.text.find("No Kestrava keyboard"), std::string::npos);
    EXPECT_NE(finding.fix.find("kestrava-sim serve"), std::string::npos);
}

TEST_F(KeyboardCheck, BothCollectionsUsable) {
    AddNode("hidraw0", kOtherUevent);
    // Node 4 is made before node 3, yet the text must list 3 first: the order expected below is
    // that of the names, not of creation.
    AddNode("hidraw4", kKestravaUevent);
    AddNode("hidraw3", "DRIVER=hid-generic\nHID_ID=0003:00001d57:00005e13\n");  // any case of hex
    const Finding finding = CheckKeyboard(Sys(), Dev(), kMayOpen);
    EXPECT_EQ(finding.verdict, Verdict::Ok);
    EXPECT_NE(finding.text.find(Dev() + "/hidraw3, " + Dev() + "/hidraw4"), std::string::npos)
        << finding.text;
    // The probe would have allowed hidraw0 too, so its absence shows that nodes are chosen by
    // their ids and not by whether they open.
    EXPECT_EQ(finding.text.find("hidraw0"), std::string::npos);
}

TEST_F(KeyboardCheck, NodeThatMayNotBeOpenedPointsAtTheRuleAndANewLogin) {
    AddNode("hidraw3", kKestravaUevent);
    AddNode("hidraw4", kKestravaUevent);
    // Records which nodes the check asks about. A set, so that neither the order nor a repeated
    // question matters.
    std::set<std::string> asked;
    const Finding finding = CheckKeyboard(Sys(), Dev(), [&](const std::string& node) {
        asked.insert(node);
        // The probe gets the full path below the sandbox's dev folder, hence the comparison of the
        // ending only.
        return node.ends_with("hidraw3");
    });
    EXPECT_EQ(finding.verdict, Verdict::Problem);
    EXPECT_NE(finding.text.find(Dev() + "/hidraw4"), std::string::npos);
    EXPECT_EQ(finding.text.find("hidraw3"), std::string::npos) << "only the node that failed is named";
    EXPECT_NE(finding.text.find("udev rule"), std::string::npos);
    EXPECT_NE(finding.fix.find("log out and in again"), std::string::npos);
    // Both nodes must have been tried: one usable node does not settle the verdict, because a
    // single blocked one already makes it a problem.
    EXPECT_EQ(asked, (std::set<std::string>{Dev() + "/hidraw3", Dev() + "/hidraw4"}));
}

TEST_F(KeyboardCheck, NodeWithoutPermissionForThisUser) {
    if (geteuid() == 0) GTEST_SKIP() << "root may open any node";
    AddNode("hidraw3", kKestravaUevent);
    // The test owns the file and may read it, so the problem can come only from the missing right
    // to write. No probe is passed here, which puts the check's own default probe to the test.
    fs::permissions(Root() / "dev/hidraw3",
                    fs::perms::owner_read);  // what a node without the rule looks like to us
    EXPECT_EQ(CheckKeyboard(Sys(), Dev()).verdict, Verdict::Problem);
    // Adding the right to write is the one change, and it must turn the verdict to Ok.
    fs::permissions(Root() / "dev/hidraw3", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(CheckKeyboard(Sys(), Dev()).verdict, Verdict::Ok);
}

TEST_F(KeyboardCheck, AttachedButNoDeviceNode) {
    AddNode("hidraw3", kKestravaUevent, false);
    // The probe says yes to any path, so the problem must come from the missing dev entry and not
    // from a failed open.
    const Finding finding = CheckKeyboard(Sys(), Dev(), kMayOpen);
    EXPECT_EQ(finding.verdict, Verdict::Problem);
    EXPECT_NE(finding.text.find("do not exist"), std::string::npos);
}

using RuleCheck = Sandbox;

TEST_F(RuleCheck, FindsTheShippedRuleAndSeesMaskingAndMissingRules) {
    const fs::path etc = Root() / "etc", lib = Root() / "lib";
    fs::create_directories(etc);
    fs::create_directories(lib);
    // The order is the precedence: a file in etc hides one of the same name in lib, as udev itself
    // does it. The absent folder in the middle must be skipped without ending the search.
    const std::vector<std::string> folders{etc.string(), (Root() / "absent").string(), lib.string()};
    EXPECT_EQ(CheckUdevRule(folders).verdict, Verdict::Problem);

    // Takes the rule from the source tree instead of a copy in the test, so a change to the
    // packaged file that the check no longer recognises fails here.
    fs::copy_file(fs::path(KESTRAVA_SOURCE_DIR) / "packaging/60-kestrava.rules", lib / "60-kestrava.rules");
    Finding finding = CheckUdevRule(folders);
    EXPECT_EQ(finding.verdict, Verdict::Ok);
    EXPECT_NE(finding.text.find((lib / "60-kestrava.rules").string()), std::string::npos);

    // A link to /dev/null in a folder of higher precedence is udev's way to mask a rule file. The
    // good file in lib is still there but no longer counts.
    fs::create_symlink("/dev/null", etc / "60-kestrava.rules");
    finding = CheckUdevRule(folders);
    EXPECT_EQ(finding.verdict, Verdict::Problem);
    EXPECT_NE(finding.text.find("switched off"), std::string::npos);

    // The link has to go first: writing to the same path would follow it into /dev/null and leave
    // the mask in place.
    fs::remove(etc / "60-kestrava.rules");
    WriteFile(etc / "60-kestrava.rules", "# emptied by hand\n");
    // The file in etc holds a comment only but still hides its namesake in lib, so no rule is in
    // force although lib has a good one.
    EXPECT_EQ(CheckUdevRule(folders).verdict, Verdict::Problem);
}

TEST_F(RuleCheck, AcceptsARuleOfTheUsersOwnUnderAnotherName) {
    // Differs from the shipped rule in file name, in the case of the hex ids and in granting
    // access by MODE and GROUP instead of the uaccess tag. None of this may matter.
    WriteFile(Root() / "etc/99-my-keyboards.rules",
              "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"1D57\", ATTRS{idProduct}==\"5E13\", MODE=\"0660\", "
              "GROUP=\"input\"\n");
    // A hidraw rule for another vendor, whose file name sorts before the matching one. It must not
    // end the search.
    WriteFile(Root() / "etc/50-other.rules",
              "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"046d\", TAG+=\"uaccess\"\n");
    EXPECT_EQ(CheckUdevRule({(Root() / "etc").string()}).verdict, Verdict::Ok);
}

TEST(TrayCheck, ExplainsTheTrayByDesktop) {
    struct Case {
        bool display;
        bool tray;
        const char* desktop;
        Verdict verdict;
        const char* fixMentions;
    };
    // A desktop value may be a list with colons, so GNOME has to be found inside "ubuntu:GNOME" as
    // well. Without a display the missing tray is a note, because no desktop session is there to
    // judge.
    const Case cases[] = {
        {true, true, "GNOME", Verdict::Ok, ""},
        {true, false, "ubuntu:GNOME", Verdict::Problem, "gnome-shell-extension-appindicator"},
        {true, false, "XFCE", Verdict::Problem, "tray"},
        {false, false, "", Verdict::Note, "desktop session"},
    };
    for (const Case& c : cases) {
        const Finding finding = CheckTray(c.display, c.tray, c.desktop);
        EXPECT_EQ(finding.verdict, c.verdict) << c.desktop;
        // Searching for an empty string succeeds at position 0, so the Ok case puts no demand on
        // the fix text.
        EXPECT_NE(finding.fix.find(c.fixMentions), std::string::npos) << c.desktop << ": " << finding.fix;
    }
    EXPECT_EQ(CheckTray(true, false, "XFCE").fix.find("AppIndicator"), std::string::npos);
}

TEST(ForegroundCheck, NamesTheBackendAndTheFixWhenItDoesNotAnswer) {
    using B = ForegroundBackend;
    struct Case {
        B backend;
        bool ready;
        const char* display;
        const char* wayland;
        FrontProgram front;
        Verdict verdict;
        const char* mentions;
    };
    // With X11, display ":0" together with "wayland-0" means XWayland. A program name is then Ok,
    // but an empty one gives a note, since a native Wayland window does not show up there. The
    // same Wayland session with no display is a problem, and with neither of the two it is a note
    // again.
    const Case cases[] = {
        {B::X11, true, ":0", "", {"game.exe"}, Verdict::Ok, "game.exe"},
        {B::X11, true, ":0", "", {"game.exe"}, Verdict::Ok, "X11 EWMH"},
        {B::X11, true, ":0", "wayland-0", {"wine64-preloader"}, Verdict::Ok, "XWayland"},
        {B::X11, true, ":0", "wayland-0", {""}, Verdict::Note, "native Wayland"},
        {B::X11, true, "", "wayland-0", {""}, Verdict::Problem, "XWayland"},
        {B::X11, true, "", "", {""}, Verdict::Note, "No X display"},
        {B::Sway, true, "", "wayland-1", {"foot"}, Verdict::Ok, "sway IPC (now: foot)"},
        {B::Hyprland, true, "", "wayland-1", {""}, Verdict::Ok, "no program in front"},
        {B::KWin, true, ":1", "wayland-0", {""}, Verdict::Ok, "KWin script"},
        {B::Sway, false, ":0", "wayland-1", {""}, Verdict::Problem, "SWAYSOCK"},
        {B::Hyprland, false, "", "wayland-1", {""}, Verdict::Problem, "HYPRLAND_INSTANCE_SIGNATURE"},
        {B::KWin, false, ":1", "wayland-0", {""}, Verdict::Problem, "Plasma session"},
        {B::GnomeShell, false, ":0", "wayland-0", {""}, Verdict::Problem,
         "gnome-extensions enable kestrava-foreground@kestrava.org"},
        {B::GnomeShell, false, "", "wayland-0", {""}, Verdict::Problem, "no X display"},
        {B::Gamescope, true, ":1", "gamescope-0", {"race"}, Verdict::Ok, "gamescope focus property (now: race)"},
        {B::Gamescope, false, ":1", "gamescope-0", {""}, Verdict::Problem, "inside the gamescope session"},
        // The window is known but not its program: the cause is named, not the window manager.
        {B::X11, true, ":0", "", {"", true, 0}, Verdict::Note, "_NET_WM_PID"},
        {B::X11, true, ":0", "", {"", true, 4242}, Verdict::Note, "process 4242"},
        {B::X11, true, ":0", "", {"", true, 4242}, Verdict::Note, "another user"},
    };
    for (const Case& c : cases) {
        const Finding finding = CheckForegroundWatcher(c.backend, c.ready, c.display, c.wayland, c.front);
        EXPECT_EQ(finding.verdict, c.verdict)
            << ForegroundBackendName(c.backend) << "|" << c.ready << "|" << c.display;
        // Text and fix are searched as one string, because the expected words may stand in either:
        // the cause in the text or the remedy in the fix.
        EXPECT_NE((finding.text + finding.fix).find(c.mentions), std::string::npos)
            << finding.text << finding.fix;
        // Holds in both directions: an Ok finding has no fix, and notes must carry one just as
        // problems do.
        EXPECT_EQ(finding.fix.empty(), finding.verdict == Verdict::Ok) << finding.text;
        // These cases have a window but no program name. A process id of 0 must point at
        // _NET_WM_PID and 4242 must name that process; blaming the window manager would be wrong,
        // since it did report the window.
        if (c.front.windowKnown) {
            EXPECT_EQ(finding.text.find("window manager"), std::string::npos) << finding.text;
        }
    }
}

TEST(KeyCaptureCheck, WholeKeyboardOnX11OnlyFocusUnderWayland) {
    struct Case {
        const char* platform;
        const char* wayland;
        Verdict verdict;
        const char* mentions;
    };
    // The Qt platform alone does not decide. "xcb" with an empty Wayland display is a real X11
    // session and gets Ok, while "xcb" with "wayland-0" runs through XWayland and gets the same
    // note as "wayland".
    const Case cases[] = {
        {"xcb", "", Verdict::Ok, "whole keyboard"},
        {"xcb", "wayland-0", Verdict::Note, "has the focus"},
        {"wayland", "wayland-0", Verdict::Note, "has the focus"},
        {"offscreen", "", Verdict::Note, "cannot be checked"},
        {"", "", Verdict::Note, "cannot be checked"},
    };
    for (const Case& c : cases) {
        const Finding finding = CheckKeyCapture(c.platform, c.wayland);
        EXPECT_EQ(finding.verdict, c.verdict) << c.platform << "|" << c.wayland;
        EXPECT_NE(finding.text.find(c.mentions), std::string::npos) << finding.text;
        // The fix is empty for Ok only, so platforms that cannot be checked must also come with
        // advice.
        EXPECT_EQ(finding.fix.empty(), c.verdict == Verdict::Ok) << c.platform;
    }
}

using SettingsCheck = Sandbox;

TEST_F(SettingsCheck, WritableMissingAndBlockedFolders) {
    const std::string existing = (Root() / "config/Kestrava/").string();
    fs::create_directories(existing);
    EXPECT_EQ(CheckSettingsFolder(existing).verdict, Verdict::Ok);
    EXPECT_TRUE(fs::is_empty(existing)) << "the write probe is removed again";

    // A folder that does not exist yet is fine as long as it could be made. Here the nearest
    // existing parent is the sandbox root, two levels above the folder asked for.
    const Finding later = CheckSettingsFolder((Root() / "fresh/.config/Kestrava/").string());
    EXPECT_EQ(later.verdict, Verdict::Ok);
    EXPECT_NE(later.text.find("first start"), std::string::npos);
    EXPECT_FALSE(fs::exists(Root() / "fresh")) << "the check creates nothing";

    // Two ways in which a plain file blocks the folder: first as its parent, then under the very
    // name of the folder itself.
    WriteFile(Root() / "plain-file", "x");
    EXPECT_EQ(CheckSettingsFolder((Root() / "plain-file/Kestrava/").string()).verdict, Verdict::Problem);
    WriteFile(Root() / "cfg/Kestrava", "not a folder");
    EXPECT_EQ(CheckSettingsFolder((Root() / "cfg/Kestrava/").string()).verdict, Verdict::Problem);
    // An empty path means no settings folder is known, which must be a problem and not a test of
    // the current folder.
    EXPECT_EQ(CheckSettingsFolder("").verdict, Verdict::Problem);
}

// The nearest existing parent may be shared (/tmp): another user may have planted a link at
// any fixed name there.
TEST_F(SettingsCheck, TheWriteProbeFollowsNoPlantedLink) {
    // The root is the nearest existing parent of the path checked below, so the write probe
    // happens right beside this file and the link to it.
    WriteFile(Root() / "victim", "precious");
    fs::create_symlink(Root() / "victim", Root() / ".kestrava-doctor-probe");
    const Finding later = CheckSettingsFolder((Root() / "fresh/.config/Kestrava/").string());
    // The taken name must not spoil the verdict either: the folder is writable, so the answer
    // stays Ok.
    EXPECT_EQ(later.verdict, Verdict::Ok);
    std::ifstream victim(Root() / "victim");
    // A probe that opened the link would have truncated or changed this text, so the unchanged
    // content shows that nothing was written through it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "precious");
    EXPECT_TRUE(fs::is_symlink(Root() / ".kestrava-doctor-probe")) << "nothing of theirs is removed";
}

TEST(RuntimeFolderCheck, NoFolderIsAProblemAFallbackANote) {
    struct Case {
        std::string folder, refusal;
        Verdict verdict;
        std::string mentions;
    };
    // The folder decides first: an empty one is a problem whatever the refusal says. A folder with
    // a refusal is a fallback and gives a note that repeats the reason, and a folder without a
    // refusal is Ok.
    const std::vector<Case> cases = {
        {"/run/user/1000/kestrava", "", Verdict::Ok, "/run/user/1000/kestrava"},
        {"/home/u/.cache/kestrava-runtime", "/tmp/kestrava-1000 belongs to another user", Verdict::Note,
         "belongs to another user"},
        {"", "/tmp/kestrava-1000 belongs to another user; no cache folder", Verdict::Problem,
         "will not start"},
    };
    for (const Case& c : cases) {
        const Finding finding = CheckRuntimeFolder(c.folder, c.refusal);
        EXPECT_EQ(finding.verdict, c.verdict) << c.folder;
        EXPECT_NE(finding.text.find(c.mentions), std::string::npos) << finding.text;
        EXPECT_EQ(finding.fix.empty(), c.verdict == Verdict::Ok) << c.folder;
    }
}

TEST(FindingText, ProblemsCarryTheirFixOnTheirOwnLine) {
    // The label is padded to ten columns: "[ok]" and six blanks, or "[problem]" and one. The fix
    // line is indented by the same ten, and an empty fix prints no second line. The program tests
    // below search for labels with this exact padding.
    EXPECT_EQ(FormatFinding({"Monitor", Verdict::Ok, "Running.", ""}), "[ok]      Monitor: Running.\n");
    EXPECT_EQ(FormatFinding({"Tray", Verdict::Problem, "None.", "Add one."}),
              "[problem] Tray: None.\n          Fix: Add one.\n");
}

// The program against the virtual keyboard and a monitor endpoint in a private runtime folder.
class DoctorProgram : public Sandbox {
  protected:
    void SetUp() override {
        runtime_ = (Root() / "run").string();
        fs::create_directories(runtime_);
        // The runtime folder must belong to its user alone, mode 0700, as the XDG rules for it
        // demand.
        fs::permissions(runtime_, fs::perms::owner_all);
        // Set in the test process too and not just for the children, because one test opens an
        // Endpoint in this process and the doctor must look for it in the same folder.
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime_));
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_));
        // Without a display a missing tray is only a note, as TrayCheck shows. The exit status
        // then does not depend on the desktop of the machine that runs the tests.
        env_.remove("DISPLAY");
        env_.remove("WAYLAND_DISPLAY");
        // Node and rule together make a state with nothing to fix. Each test takes away or adds
        // what it needs from there.
        AddNode("hidraw3", kKestravaUevent);
        WriteFile(Root() / "rules/60-kestrava.rules",
                  "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"1d57\", ATTRS{idProduct}==\"5e13\", "
                  "TAG+=\"uaccess\"\n");
    }
    // Stops the virtual keyboard while the runtime folder still exists, since dir_ is deleted only
    // after this. Tests that never started it skip the wait of up to five seconds.
    void TearDown() override {
        if (sim_.state() != QProcess::NotRunning) {
            sim_.terminate();
            sim_.waitForFinished(5000);
        }
    }
    static QString Bin(const char* name) { return QStringLiteral(KESTRAVA_BIN_DIR "/") + name; }

    int Run(const QString& program, const QStringList& arguments, QString* output = nullptr) {
        QProcess process;
        process.setProcessEnvironment(env_);
        process.start(program, arguments);
        // Also false when the program could not be started. The result -1 cannot be confused with
        // the statuses 0, 1 and 2 that the tests expect, and output keeps its former content.
        if (!process.waitForFinished(30000)) return -1;
        if (output) *output = QString::fromUtf8(process.readAllStandardOutput());
        return process.exitCode();
    }
    // Points each folder option into the sandbox, so the machine's own devices, rules and settings
    // stay out of the result. The settings folder is never made, which the check accepts as the
    // state before a first start.
    int Doctor(QString* output) {
        return Run(Bin("kestrava-doctor"),
                   {"--sysfs", QString::fromStdString(Sys()), "--dev", QString::fromStdString(Dev()),
                    "--rules-dir", QString::fromStdString((Root() / "rules").string()), "--settings",
                    QString::fromStdString((Root() / "settings/Kestrava/").string())},
                   output);
    }
    // Returns nothing because the ASSERT macros need a void function. A failed one leaves only
    // this helper, not the test that called it.
    void StartKeyboard() {
        sim_.setProcessEnvironment(env_);
        sim_.start(Bin("kestrava-sim"), {"serve"});  // on the default socket, where the doctor looks
        ASSERT_TRUE(sim_.waitForStarted());
        // Ready once it answers a question; bounded, not a timing assertion.
        for (int i = 0; i < 200 && Run(Bin("kestrava-sim"), {"state"}) != 0; ++i) QThread::msleep(25);
        // The loop also ends after 200 tries, about five seconds of sleep in total, so one more
        // question tells success from giving up.
        ASSERT_EQ(Run(Bin("kestrava-sim"), {"state"}), 0);
    }

    std::string runtime_;
    QProcessEnvironment env_;
    // A member and not a local, so the server keeps running across several doctor calls in one
    // test.
    QProcess sim_;
};

TEST_F(DoctorProgram, SeesTheVirtualKeyboardAbsentPluggedAndUnplugged) {
    QString output;
    // The virtual keyboard is not running yet, but that is a note, and notes leave the exit status
    // at 0.
    EXPECT_EQ(Doctor(&output), 0) << output.toStdString();  // nothing to fix: keyboard usable, rule there
    EXPECT_TRUE(output.contains("[ok]      Keyboard: A Kestrava keyboard is attached"))
        << output.toStdString();
    EXPECT_TRUE(output.contains("[ok]      Device access rule")) << output.toStdString();
    EXPECT_TRUE(
        output.contains("[note]    Virtual keyboard: The virtual keyboard (kestrava-sim) is not running."));

    StartKeyboard();
    Doctor(&output);
    EXPECT_TRUE(output.contains(
        "[ok]      Virtual keyboard: The virtual keyboard (kestrava-sim) is running and plugged in"))
        << output.toStdString();
    // A second kestrava-sim process passes the order to the running server. The server itself
    // stays up, which is why the finding says unplugged and not absent.
    ASSERT_EQ(Run(Bin("kestrava-sim"), {"unplug"}), 0);
    Doctor(&output);
    EXPECT_TRUE(output.contains("running but unplugged")) << output.toStdString();
}

// What a monitor that refused to start tells the user to run.
TEST_F(DoctorProgram, ExplainsWhyTheMonitorHasNoRuntimeFolder) {
    // The name carries the user id, so for user 1000 the folder is kestrava-1000 inside the
    // sandbox's tmp.
    const fs::path taken = Root() / "tmp" / ("kestrava-" + std::to_string(getuid()));
    fs::create_directories(taken);
    // Open to everyone with the sticky bit, like /tmp itself, and so not private enough to hold
    // the monitor's files.
    fs::permissions(taken, fs::perms::all | fs::perms::sticky_bit);
    // A plain file where the cache folder should be, so that nothing can be made below it and the
    // last resort fails too.
    WriteFile(Root() / "cache", "not a folder");
    // Changes only the environment handed to the child processes; the test process keeps its own.
    env_.remove("XDG_RUNTIME_DIR");
    env_.insert("TMPDIR", QString::fromStdString((Root() / "tmp").string()));
    env_.insert("XDG_CACHE_HOME", QString::fromStdString((Root() / "cache").string()));
    QString output;
    EXPECT_EQ(Doctor(&output), 1);
    EXPECT_TRUE(output.contains("[problem] Runtime folder:")) << output.toStdString();
    EXPECT_TRUE(output.contains(
        QString::fromStdString((Root() / "cache").string() + "/kestrava-runtime cannot be made")))
        << output.toStdString();

    // The temporary folder another user took plays no part: the cache folder is the one place.
    fs::remove(Root() / "cache");
    // With the plain file gone the cache folder can be used. The badly shared folder in tmp is
    // still there and must not change the result.
    Doctor(&output);
    EXPECT_TRUE(output.contains("[ok]      Runtime folder: The monitor's lock and the mailboxes are in " +
                                QString::fromStdString((Root() / "cache/kestrava-runtime").string())))
        << output.toStdString();
}

TEST_F(DoctorProgram, SeesARunningMonitorAndTellsProblemsByItsExitStatus) {
    // QCoreApplication keeps a reference to argc and uses argv, so both are declared before it and
    // outlive it.
    int argc = 1;
    char name[] = "doctor_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QString output;
    // Without the rule there is exactly the problem this test needs for status 1. The monitor that
    // is not running adds only a note.
    fs::remove(Root() / "rules/60-kestrava.rules");
    EXPECT_EQ(Doctor(&output), 1) << output.toStdString();
    EXPECT_TRUE(output.contains("[problem] Device access rule: The keyboard's udev rule is not installed"));
    EXPECT_TRUE(output.contains("[note]    Monitor: The monitor (Ostrum) is not running"));

    // An endpoint under the monitor's title, held by the test itself, is all the doctor needs to
    // see a running monitor. It closes at the end of the test.
    Endpoint monitor;
    ASSERT_TRUE(monitor.Open(kMonitorTitle));
    Doctor(&output);
    EXPECT_TRUE(output.contains("[ok]      Monitor: The monitor (Ostrum) is running."))
        << output.toStdString();
    // The option lacks its value. Wrong usage gives 2, which keeps it apart from 1 for problems
    // found.
    EXPECT_EQ(Run(Bin("kestrava-doctor"), {"--sysfs"}), 2);
}

TEST_F(DoctorProgram, NodeOnlyRootMayOpenIsAProblemForAnotherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the doctor as another user";
    if (QStandardPaths::findExecutable("setpriv").isEmpty()) GTEST_SKIP() << "no setpriv";
    // What a node looks like without the rule: root's, mode 0600. The sandbox itself must be
    // readable to the other user, who stands for the logged-in user.
    fs::permissions(Root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(Root() / "dev/hidraw3", fs::perms::owner_read | fs::perms::owner_write);
    QString output;
    // User and group 65534 own nothing in the sandbox, and --clear-groups drops root's extra
    // groups, which the child would otherwise keep and might gain access by.
    const int status = Run("setpriv",
                           {"--reuid=65534", "--regid=65534", "--clear-groups", Bin("kestrava-doctor"),
                            "--sysfs", QString::fromStdString(Sys()), "--dev", QString::fromStdString(Dev()),
                            "--rules-dir", QString::fromStdString((Root() / "rules").string()), "--settings",
                            "/nonexistent-kestrava/Kestrava/"},
                           &output);
    EXPECT_EQ(status, 1) << output.toStdString();
    // The status says only that some finding is a problem, so the text has to show that it is the
    // keyboard node.
    EXPECT_TRUE(output.contains("[problem] Keyboard: A Kestrava keyboard is attached, but you may not open " +
                                QString::fromStdString(Dev()) + "/hidraw3"))
        << output.toStdString();
}

}  // namespace
}  // namespace kestrava::doctor

namespace kestrava::doctor {
namespace {

TEST(SteamGamesCheck, NamesTheSourcesAndEachGamesAppId) {
    using B = ForegroundBackend;
    // Profiles count from 0 here but from 1 in the text, so this game, with profile 1, is reported
    // as "Profile 2".
    const BoundGame race{1, "/home/u/.local/share/Steam/steamapps/common/Race/race", true, 4242};
    // Lies in a Steam library, but its app id is 0, meaning unknown. The text must shorten the
    // Windows path to golf.exe, so backslashes count as separators too.
    const BoundGame unknown{2, "C:\\Steam\\steamapps\\common\\Golf\\golf.exe", true, 0};
    const BoundGame native{3, "/usr/games/chess", false, 0};
    struct Case {
        B backend;
        std::vector<BoundGame> games;
        Verdict verdict;
        std::vector<const char*> mentions;
    };
    // One game without an app id is enough to turn the whole verdict into a note. It stands first
    // in the last case to show that the games after it are still listed.
    const Case cases[] = {
        {B::Gamescope, {race}, Verdict::Ok, {"gamescope's focused Steam app", "Profile 2: race is Steam app 4242."}},
        {B::X11, {race, native}, Verdict::Ok, {"(X11 EWMH)", "Steam app id", "Profile 4: chess is matched by its program."}},
        {B::Sway, {}, Verdict::Ok, {"sway IPC", "No profile names a game."}},
        {B::X11, {unknown, race}, Verdict::Note, {"Profile 3: golf.exe lies in a Steam library", "Profile 2: race is Steam app 4242."}},
    };
    for (const Case& c : cases) {
        const Finding finding = CheckSteamGames(c.backend, c.games);
        EXPECT_EQ(finding.verdict, c.verdict) << finding.text;
        for (const char* text : c.mentions) EXPECT_NE(finding.text.find(text), std::string::npos) << text << " in " << finding.text;
        EXPECT_EQ(finding.fix.empty(), c.verdict == Verdict::Ok) << finding.fix;
    }
}

// The profile files as the programs wrote them, and a Steam library in the home.
TEST(SteamGamesCheck, ReadsTheProfilesGamesAndTheirManifests) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const std::string home = root.path().toStdString() + "/home", settings = root.path().toStdString() + "/Kestrava";
    // The place where the Flatpak build of Steam keeps its library, so finding the game proves
    // that this path below the home is searched as well.
    const std::string library = home + "/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps";
    std::filesystem::create_directories(library + "/common/Race");
    // The app id comes from the manifest, and installdir ties it to the folder common/Race, in
    // which the bound program lies.
    std::ofstream(library + "/appmanifest_4242.acf") << "\"AppState\" { \"installdir\" \"Race\" }";
    std::filesystem::create_directories(settings + "/config");
    // Writes the profile number into the file name and ends lines with CR LF. The carriage return
    // must not become part of the game's path, which the exact comparison of gameFile below would
    // show.
    auto bind = [&](int profile, const std::string& gameFile) {
        std::ofstream(settings + "/config/Default" + std::to_string(profile) + ".gkp")
            << "[Setting]\r\nGameFile=" << gameFile << "\r\n";
    };
    bind(0, library + "/common/Race/race");
    bind(2, "/usr/games/chess");
    bind(3, "");
    const std::vector<BoundGame> games = BoundGames(settings, home);
    // Three files are written but only two games come back: profile 3 names no game, and profile 1
    // has no file at all.
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].profile, 0);
    EXPECT_EQ(games[0].steamAppId, 4242u);
    EXPECT_TRUE(games[0].inSteamLibrary);
    // The number is taken from the file and not from the position in the list: the second entry is
    // profile 2, because the gap at 1 is kept.
    EXPECT_EQ(games[1].profile, 2);
    EXPECT_EQ(games[1].gameFile, "/usr/games/chess");
    EXPECT_EQ(games[1].steamAppId, 0u);
    EXPECT_FALSE(games[1].inSteamLibrary);
}

}  // namespace
}  // namespace kestrava::doctor
