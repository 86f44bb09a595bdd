/*
 * Checks what the keyboard, the monitor and the configurator need from the machine and reports
 * each point as a Finding with a verdict, a text and, where there is something to do, a fix. The
 * checks do not depend on each other and share no state: flags, folders and a probe come in as
 * arguments, and some checks then read the file system themselves. BoundGames gathers from the
 * profile files what CheckSteamGames reports on. FormatFinding turns a Finding into the lines to
 * print.
 */
#include "tools/doctor/DoctorChecks.h"

#include "platform/base/FreshFile.h"
#include "platform/base/SteamLibrary.h"
#include "settings/IniFile.h"
#include "settings/SettingsFiles.h"
#include "settings/SettingsJson.h"
#include "settings/SettingsRecord.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace kestrava::doctor {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRuleFile = "60-kestrava.rules";
// The trigger with action=change makes udev apply the reloaded rules to hidraw devices already
// present; reloading alone affects only later events.
constexpr const char* kReloadRules =
    "sudo udevadm control --reload-rules && sudo udevadm trigger --subsystem-match=hidraw --action=change";

// tolower is undefined for negative values other than EOF, so the lambda takes each character as
// unsigned char.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// At most the first 64 KiB: uevent and rule files are small; anything bigger is not ours.
std::string ReadSmallFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string text(64 * 1024, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    // Cuts the buffer to the bytes really read; without it a short file would carry a long tail of
    // zero characters. A file that cannot be opened gives an empty string, which callers treat
    // like a file without a match.
    text.resize(size_t(in.gcount()));
    return text;
}

bool IsKestravaUevent(const std::string& uevent) {
    std::istringstream lines(uevent);
    for (std::string line; std::getline(lines, line);) {
        // rfind from position 0 matches only at the start of the line. Lowering the line first
        // makes the case of the key and of the hex digits irrelevant.
        if (Lower(line).rfind("hid_id=0003:00001d57:00005e13", 0) == 0) return true;
    }
    return false;
}

std::string JoinNodes(const std::vector<std::string>& nodes) {
    std::string text;
    for (const auto& node : nodes) text += (text.empty() ? "" : ", ") + node;
    return text;
}

// Both ids must occur somewhere in the text, in either order and not necessarily side by side.
// Callers pass a whole file, not a single rule.
bool MentionsKeyboard(const std::string& rule) {
    const std::string text = Lower(rule);
    return text.find("1d57") != std::string::npos && text.find("5e13") != std::string::npos;
}

// A substring test that ignores case, not a match of whole words: "ubuntu:GNOME" contains "gnome".
bool ContainsWord(const std::string& text, const std::string& word) {
    return Lower(text).find(Lower(word)) != std::string::npos;
}

}  // namespace

// Opening with in and out together neither creates nor empties a file, so a missing node fails
// instead of being made. The stream closes on return and nothing is written.
bool CanOpenForReadWrite(const std::string& node) {
    std::fstream stream(node, std::ios::in | std::ios::out | std::ios::binary);
    return bool(stream);
}

// Finds the keyboard's hidraw entries under sysfsRoot and maps each to the node of the same name:
// with the roots /sys and /dev, class/hidraw/hidraw3 becomes /dev/hidraw3. canOpen is asked only
// about nodes that exist.
Finding CheckKeyboard(const std::string& sysfsRoot, const std::string& devRoot, const NodeProbe& canOpen) {
    Finding finding{"Keyboard", Verdict::Ok, {}, {}};
    std::vector<std::string> nodes;
    std::error_code error;
    // With the error code, a missing class/hidraw folder gives an empty loop instead of an
    // exception, and the result is the note that no keyboard is attached.
    for (const auto& entry : fs::directory_iterator(fs::path(sysfsRoot) / "class/hidraw", error)) {
        if (IsKestravaUevent(ReadSmallFile(entry.path() / "device/uevent")))
            nodes.push_back((fs::path(devRoot) / entry.path().filename()).string());
    }
    // Directory order is unspecified; sorting keeps the list in the message stable. The order is
    // that of text, so hidraw10 comes before hidraw2.
    std::sort(nodes.begin(), nodes.end());
    if (nodes.empty()) {
        finding.verdict = Verdict::Note;
        finding.text = "No Kestrava keyboard is attached.";
        finding.fix =
            "Plug the keyboard in. To try the programs without one, run the virtual keyboard: "
            "kestrava-sim serve, then Ostrum --device virtual.";
        return finding;
    }
    std::vector<std::string> missing, denied;
    for (const auto& node : nodes) {
        // Existence is tested first, because a node that is not there would also fail to open and
        // would then be reported as a matter of permission.
        if (!fs::exists(node, error))
            missing.push_back(node);
        else if (!canOpen(node))
            denied.push_back(node);
    }
    // Denied nodes take precedence: with one node denied and another missing, only the denied one
    // is named, and the missing one shows up in a later run.
    if (!denied.empty()) {
        finding.verdict = Verdict::Problem;
        finding.text = "A Kestrava keyboard is attached, but you may not open " + JoinNodes(denied) +
                       ": the udev rule is missing, or it was installed after you logged in.";
        finding.fix = std::string("Install the package (or the rule, see below), then run ") + kReloadRules +
                      " or log out and in again.";
    } else if (!missing.empty()) {
        finding.verdict = Verdict::Problem;
        finding.text = "A Kestrava keyboard is attached, but its device nodes " + JoinNodes(missing) +
                       " do not exist: udev is not running or has not handled the keyboard yet.";
        finding.fix =
            "Unplug the keyboard and plug it in again; if that does not help, check that the "
            "systemd-udevd service runs.";
    } else {
        finding.text = "A Kestrava keyboard is attached and you may use it (" + JoinNodes(nodes) + ").";
        // A single collection keeps the verdict at Ok and only adds this sentence.
        if (nodes.size() < 2)
            finding.text += " Only one of its two collections is there yet; the monitor waits for both.";
    }
    return finding;
}

// The order is part of the result: CheckUdevRule lets the first folder holding the rule file
// decide, so /etc has to stay ahead of the package's folders.
std::vector<std::string> DefaultRulesFolders() {
    return {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d", "/usr/lib/udev/rules.d",
            "/lib/udev/rules.d"};
}

// Works in two passes. The first looks for kRuleFile in every folder by precedence and returns at
// the first one found, good or bad. Only if no folder has it does the second pass read the other
// .rules files.
Finding CheckUdevRule(const std::vector<std::string>& folders) {
    Finding finding{"Device access rule", Verdict::Ok, {}, {}};
    std::error_code error;
    for (const auto& folder : folders) {
        // Our own file first: the first folder that has it decides, as udevd does.
        const fs::path own = fs::path(folder) / kRuleFile;
        // This has to come before the exists test below, which follows links: /dev/null exists, so
        // the masked rule would be read as an empty file and reported with the wrong cause. The
        // link's target is compared as written.
        if (fs::is_symlink(own, error) && fs::read_symlink(own, error) == "/dev/null") {
            finding.verdict = Verdict::Problem;
            finding.text =
                "The keyboard's udev rule is switched off by " + own.string() + " (a link to /dev/null).";
            finding.fix = "Remove that link: sudo rm " + own.string() + ", then run " + kReloadRules + ".";
            return finding;
        }
        if (fs::exists(own, error)) {
            const std::string rule = ReadSmallFile(own);
            // The file must name both ids and uaccess, the tag by which logind gives the user of
            // the active session access to the device.
            if (MentionsKeyboard(rule) && ContainsWord(rule, "uaccess")) {
                finding.text = "The keyboard's udev rule is installed (" + own.string() + ").";
                return finding;
            }
            finding.verdict = Verdict::Problem;
            finding.text = own.string() +
                           " does not give the logged-in user the keyboard (it does not name "
                           "1d57:5e13 with TAG+=\"uaccess\"), and it hides the package's rule.";
            finding.fix = "Remove or repair that file, then run " + std::string(kReloadRules) + ".";
            // Returning here instead of trying the next folder matters: a correct file in /usr/lib
            // has no effect while one of the same name in /etc hides it.
            return finding;
        }
    }
    // A rule of the user's own under another name.
    for (const auto& folder : folders) {
        // A folder that does not exist yields no entries and is passed over.
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            if (entry.path().extension() != ".rules") continue;
            const std::string rule = ReadSmallFile(entry.path());
            // Under another name the two ids are enough; uaccess is asked for only in kRuleFile.
            if (MentionsKeyboard(rule)) {
                finding.text = "A udev rule for the keyboard is installed (" + entry.path().string() + ").";
                return finding;
            }
        }
    }
    finding.verdict = Verdict::Problem;
    finding.text = "The keyboard's udev rule is not installed, so only root may use the keyboard.";
    finding.fix = std::string(
                      "Install the kestrava package, or copy packaging/60-kestrava.rules to "
                      "/etc/udev/rules.d/ and run ") +
                  kReloadRules + ".";
    return finding;
}

// hasDisplay is looked at first, because without a desktop session trayAvailable says nothing
// about the desktop. That case is a note, while a session without a tray is a problem.
Finding CheckTray(bool hasDisplay, bool trayAvailable, const std::string& currentDesktop) {
    Finding finding{"Tray", Verdict::Ok, {}, {}};
    if (!hasDisplay) {
        finding.verdict = Verdict::Note;
        finding.text = "No desktop session is reachable from here, so the tray cannot be checked.";
        finding.fix = "Run kestrava-doctor in a terminal of your desktop session.";
        return finding;
    }
    if (trayAvailable) {
        finding.text =
            "Your desktop shows tray icons; the monitor's icon appears while the keyboard is attached.";
        return finding;
    }
    finding.verdict = Verdict::Problem;
    finding.text =
        "Your desktop shows no tray icons, so the monitor runs without its icon and menu "
        "(it still keeps the keyboard in step).";
    // A desktop list such as "ubuntu:GNOME" counts as GNOME too, since this only looks for the
    // substring.
    if (ContainsWord(currentDesktop, "gnome")) {
        finding.fix =
            "Install and turn on the AppIndicator extension: sudo apt install "
            "gnome-shell-extension-appindicator, enable \"AppIndicator and KStatusNotifierItem Support\" "
            "in the Extensions app, then log out and in again.";
    } else {
        finding.fix = "Add a system tray (notification area or status notifier) widget to your panel.";
    }
    return finding;
}

namespace {

// Goes from the most to the least that is known: no X display, a named program, a window with a
// process id, a window without one, and no window at all. Each step relies on the earlier ones
// having returned, so their order must stay.
Finding CheckX11Foreground(const std::string& display, const std::string& waylandDisplay,
                           const FrontProgram& front) {
    const std::string& frontProgram = front.name;
    Finding finding{"Game detection", Verdict::Ok, {}, {}};
    if (display.empty()) {
        // Without X and Wayland the check was probably started outside the desktop, which is only
        // a note. With Wayland alone the session is there but cannot be followed, which is a
        // problem.
        finding.verdict = waylandDisplay.empty() ? Verdict::Note : Verdict::Problem;
        finding.text =
            waylandDisplay.empty()
                ? "No X display is reachable from here, so the program in front cannot be checked."
                : "Your Wayland desktop is not one the monitor can ask (sway, Hyprland, KDE Plasma, GNOME) "
                  "and the "
                  "session has no X display (XWayland), so profiles cannot follow the game in front.";
        finding.fix = waylandDisplay.empty() ? "Run kestrava-doctor in a terminal of your desktop session."
                                             : "Turn on XWayland in your desktop's settings; games started "
                                               "through Steam, Proton or Wine use it.";
        return finding;
    }
    if (!frontProgram.empty()) {
        finding.text = "The monitor can tell which program is in front (now: " + frontProgram + ").";
        if (!waylandDisplay.empty())
            finding.text += " Under this Wayland desktop it sees X11 (XWayland) programs only.";
        return finding;
    }
    finding.verdict = Verdict::Note;
    // The name is empty at this point, so a known window with a process id means that the process
    // was found but its program could not be told.
    if (front.windowKnown && front.pid > 0) {
        finding.text = "The window in front belongs to process " + std::to_string(front.pid) +
                       ", whose program the monitor may not read: it runs as another user, or has ended.";
        finding.fix = "Start your games as yourself (not with sudo or as another user), so the monitor can "
                      "match them to their profiles.";
        return finding;
    }
    if (front.windowKnown) {
        finding.text =
            "The window in front names no process: the X server does not say which program made it (a "
            "program on another machine, or a server without the X-Resource extension) and the window "
            "carries no _NET_WM_PID.";
        finding.fix = "Games started on this machine switch profiles; a program shown from another machine "
                      "cannot be matched.";
        return finding;
    }
    finding.text =
        "The monitor cannot tell which program is in front right now: the window manager does not "
        "announce the active window, or the window in front is a native Wayland window.";
    finding.fix =
        "Games that run under X11 or XWayland (Steam, Proton, Wine) switch profiles; "
        "native Wayland programs are seen on sway, Hyprland, KDE Plasma and GNOME only.";
    return finding;
}

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a backend is added. X11 gives an empty fix; CheckForegroundWatcher deals with that backend
// before it asks for one.
std::string DesktopFix(ForegroundBackend backend) {
    switch (backend) {
        case ForegroundBackend::Sway:
            return "Run the monitor and kestrava-doctor inside your sway session (SWAYSOCK must name sway's "
                   "running IPC socket).";
        case ForegroundBackend::Hyprland:
            return "Run the monitor and kestrava-doctor inside your Hyprland session "
                   "(HYPRLAND_INSTANCE_SIGNATURE must name the running instance).";
        case ForegroundBackend::KWin:
            return "Start the monitor inside your Plasma session: it loads its KWin script there, through "
                   "KWin on the session bus.";
        case ForegroundBackend::GnomeShell:
            return "Turn on the Kestrava game detection extension: gnome-extensions enable "
                   "kestrava-foreground@kestrava.org (log out and in first if it was just installed).";
        case ForegroundBackend::Gamescope:
            return "Run the monitor and kestrava-doctor inside the gamescope session (DISPLAY must name "
                   "gamescope's own X display).";
        case ForegroundBackend::X11:
            break;
    }
    return {};
}

}  // namespace

// X11 gets its own detailed check. For the other backends desktopReady alone sets the verdict, and
// the front program's name only changes the text.
Finding CheckForegroundWatcher(ForegroundBackend backend, bool desktopReady, const std::string& display,
                               const std::string& waylandDisplay, const FrontProgram& front) {
    const std::string& frontProgram = front.name;
    if (backend == ForegroundBackend::X11) {
        Finding finding = CheckX11Foreground(display, waylandDisplay, front);
        finding.text += " (Backend: X11 EWMH.)";
        return finding;
    }
    const std::string name = ForegroundBackendName(backend);
    if (desktopReady) {
        std::string text = "The monitor follows the window in front through the " + name;
        // An empty name is no fault here: the backend answers, and there is just no program in
        // front.
        text += frontProgram.empty() ? " (no program in front now)." : " (now: " + frontProgram + ").";
        return {"Game detection", Verdict::Ok, text, {}};
    }
    std::string text = "The " + name + " does not answer, so only X11 (XWayland) programs switch profiles.";
    // The verdict is Problem either way. Without an X display the fallback to X11 programs is gone
    // as well, so this text replaces the milder one.
    if (display.empty())
        text = "The " + name +
               " does not answer and there is no X display: profiles cannot follow "
               "the game in front.";
    return {"Game detection", Verdict::Problem, text, DesktopFix(backend)};
}

// Reads the profile files one by one and keeps those that name a game. The result can be shorter
// than kProfileCount, so each entry carries its profile index, counted from 0; its position in the
// list is not the profile.
std::vector<BoundGame> BoundGames(const std::string& settingsFolder, const std::string& home) {
    // The libraries are looked up once, ahead of the loop, and serve every profile.
    const std::vector<std::string> libraries = SteamLibraries(SteamRootsOf(home), home);
    const std::string folder = settingsFolder.ends_with('/') ? settingsFolder : settingsFolder + "/";
    std::vector<BoundGame> games;
    for (int profile = 0; profile < kProfileCount; ++profile) {
        // A fresh zeroed block for each profile keeps one profile's game from carrying over into
        // the next.
        alignas(8) ProfileBlock block{};
        ReadProfileFile(block, ProfileFilePath(folder, profile));
        const std::string gameFile = Utf16ToUtf8(FieldText(block.GameFile, kGameFileUnits));
        if (gameFile.empty()) continue;
        games.push_back({profile, gameFile, SteamGamePlaceOf(gameFile).has_value(),
                         SteamAppIdOfGameFile(gameFile, libraries)});
    }
    return games;
}

// Adds one sentence per bound game to a single finding. The verdict starts at Ok and can only drop
// to Note, so one unmatched library game marks the whole finding, whatever games come after it.
Finding CheckSteamGames(ForegroundBackend backend, const std::vector<BoundGame>& games) {
    Finding finding{"Steam games", Verdict::Ok, {}, {}};
    finding.text = backend == ForegroundBackend::Gamescope
                       ? "The game in front is told by gamescope's focused Steam app and window"
                       : std::string("The game in front is told by the window system (") +
                             ForegroundBackendName(backend) + ")";
    finding.text += ", and by the Steam app id Steam gives every game it starts.";
    if (games.empty()) finding.text += " No profile names a game.";
    for (const BoundGame& game : games) {
        // Cuts after the last slash or backslash, so "C:\Games\run.exe" gives "run.exe". With
        // neither in the name, npos + 1 wraps to 0 and the whole name is kept.
        const std::string name = game.gameFile.substr(game.gameFile.find_last_of("/\\") + 1);
        finding.text += " Profile " + std::to_string(game.profile + 1) + ": " + name;
        // An id of 0 means that no Steam app was found. A found id settles the matter, and
        // inSteamLibrary is then not looked at.
        if (game.steamAppId != 0) {
            finding.text += " is Steam app " + std::to_string(game.steamAppId) + ".";
        } else if (game.inSteamLibrary) {
            finding.text += " lies in a Steam library, but no appmanifest there names its folder, so it "
                            "matches only while its own program is in front.";
            finding.verdict = Verdict::Note;
            finding.fix = "Keep Steam's library as Steam left it (steamapps/appmanifest_<id>.acf names each "
                          "game's folder), or bind the program the game really runs.";
        } else {
            finding.text += " is matched by its program.";
        }
    }
    return finding;
}

// Only xcb without a Wayland display counts as Ok. xcb together with a Wayland display means the
// program runs through XWayland, where an X11 keyboard grab does not hold for the whole desktop,
// so it shares the answer for wayland.
Finding CheckKeyCapture(const std::string& qtPlatform, const std::string& waylandDisplay) {
    Finding finding{"Key capture", Verdict::Note, {}, {}};
    if (qtPlatform == "xcb" && waylandDisplay.empty()) {
        finding.verdict = Verdict::Ok;
        finding.text =
            "While you choose a key, the configurator takes the whole keyboard: no other program "
            "and no desktop shortcut sees the keys.";
        return finding;
    }
    if (qtPlatform == "xcb" || qtPlatform == "wayland") {
        finding.text =
            "Under Wayland no program may take the whole keyboard: while you choose a key, the "
            "configurator sees the keys only while its dialog has the focus, and desktop shortcuts act "
            "first.";
        finding.fix =
            "Keep the key assignment dialog in front while you press the key; to assign a key your "
            "desktop uses as a shortcut, log in to an X11 session.";
        return finding;
    }
    // Reached for any other platform name, an empty one included.
    finding.text = "No desktop session is reachable from here, so the key capture cannot be checked.";
    finding.fix = "Run kestrava-doctor in a terminal of your desktop session.";
    return finding;
}

// Tells three situations apart: no folder name at all, something already at that path, and a path
// still to be made. The last case is judged by the nearest ancestor that exists.
Finding CheckSettingsFolder(const std::string& folder) {
    Finding finding{"Settings folder", Verdict::Ok, {}, {}};
    if (folder.empty()) {
        finding.verdict = Verdict::Problem;
        finding.text = "There is no settings folder: neither XDG_CONFIG_HOME nor HOME is set.";
        finding.fix = "Run the programs in a normal login session (HOME set).";
        return finding;
    }
    std::error_code error;
    // Without its trailing slash, so a file in the folder's place is seen as that file.
    std::string trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    // The trimming above stops at one character, so "/" stays the root instead of becoming an
    // empty path.
    const fs::path path(trimmed);
    if (fs::exists(path, error)) {
        if (!fs::is_directory(path, error)) {
            finding.verdict = Verdict::Problem;
            finding.text = "The settings folder " + folder + " is a file, not a folder.";
            finding.fix = "Move that file away; the monitor makes the folder at its next start.";
            return finding;
        }
        // What counts is whether files can be created in the folder; that it exists is not enough.
        const bool writable = CanCreateFilesIn(path);
        finding.verdict = writable ? Verdict::Ok : Verdict::Problem;
        finding.text = writable ? "Your settings are kept in " + folder + "."
                                : "You may not write to the settings folder " + folder + ".";
        if (!writable) finding.fix = "Give yourself the folder back: sudo chown -R $USER " + folder;
        return finding;
    }
    // Made at first start: the nearest folder that exists must take it.
    fs::path parent = path.parent_path();
    // Climbs until something exists: for /home/u/.config/kestrava without a .config folder it
    // stops at /home/u. The root test ends the climb for absolute paths, the empty test for
    // relative ones.
    while (!parent.empty() && !fs::exists(parent, error) && parent != parent.root_path())
        parent = parent.parent_path();
    // The climb may have stopped at a plain file, in which no folder can be made, so the type is
    // tested before the permission.
    const bool creatable = fs::is_directory(parent, error) && CanCreateFilesIn(parent);
    finding.verdict = creatable ? Verdict::Ok : Verdict::Problem;
    finding.text = creatable ? "The settings folder " + folder +
                                   " does not exist yet; the monitor makes it at its first start."
                             : "The settings folder " + folder + " cannot be made: " + parent.string() +
                                   " is not a folder you may write to.";
    if (!creatable)
        finding.fix = "Make sure " + parent.string() + " is a folder you own, or set XDG_CONFIG_HOME.";
    return finding;
}

// The two strings together give the case. An empty folder is a problem, with refusal as its
// reason; a folder with a refusal is a fallback and only a note; a folder without one is the usual
// place.
Finding CheckRuntimeFolder(const std::string& folder, const std::string& refusal) {
    Finding finding{"Runtime folder", Verdict::Ok, {}, {}};
    if (folder.empty()) {
        finding.verdict = Verdict::Problem;
        finding.text = "The programs have no private folder for the monitor's lock and their mailboxes (" +
                       refusal +
                       "), so the monitor will not start: two monitors would fight over the keyboard.";
        finding.fix =
            "Log in through the desktop, which sets XDG_RUNTIME_DIR, or make sure your cache folder "
            "($XDG_CACHE_HOME or ~/.cache) is a folder you own.";
        return finding;
    }
    finding.text = "The monitor's lock and the mailboxes are in " + folder + ".";
    if (!refusal.empty()) {
        finding.verdict = Verdict::Note;
        finding.text += " The usual place was refused: " + refusal + ".";
        finding.fix = "Nothing needs doing; log in through the desktop to have XDG_RUNTIME_DIR set.";
    }
    return finding;
}

// A stopped monitor is a note, not a problem, since the user can start it at any time.
Finding CheckMonitor(bool monitorRunning) {
    Finding finding{"Monitor", Verdict::Ok, {}, {}};
    if (monitorRunning) {
        finding.text = "The monitor (Ostrum) is running.";
        return finding;
    }
    finding.verdict = Verdict::Note;
    finding.text =
        "The monitor (Ostrum) is not running, so the keyboard does not get your profiles and "
        "games do not switch them.";
    finding.fix =
        "Start Ostrum (the desktop starts it at login), or open Kestrava from the application menu, "
        "which starts it.";
    return finding;
}

// Starts as a note, and only a plugged-in virtual keyboard raises it to Ok. realKeyboardAttached
// matters only when the simulator is not running.
Finding CheckVirtualKeyboard(VirtualKeyboard state, bool realKeyboardAttached) {
    Finding finding{"Virtual keyboard", Verdict::Note, {}, {}};
    switch (state) {
        case VirtualKeyboard::Plugged:
            finding.verdict = Verdict::Ok;
            finding.text =
                "The virtual keyboard (kestrava-sim) is running and plugged in; a monitor started with "
                "--device virtual uses it.";
            break;
        case VirtualKeyboard::Unplugged:
            finding.text = "The virtual keyboard (kestrava-sim) is running but unplugged.";
            finding.fix = "Plug it in: kestrava-sim plug.";
            break;
        case VirtualKeyboard::NotRunning:
            finding.text = "The virtual keyboard (kestrava-sim) is not running.";
            // With a real keyboard attached the finding stays without a fix, as there is nothing
            // to set up.
            if (!realKeyboardAttached)
                finding.fix =
                    "Without a keyboard, try the programs with it: kestrava-sim serve &, then "
                    "Ostrum --device virtual &, then Varnel.";
            break;
    }
    return finding;
}

std::string FormatFinding(const Finding& finding) {
    // The labels are padded to nine characters, the length of "[problem]". With the space after
    // them the topic starts in column eleven, and the ten blanks before "Fix:" put it right below.
    // An empty fix adds no second line.
    const char* label = finding.verdict == Verdict::Ok     ? "[ok]     "
                        : finding.verdict == Verdict::Note ? "[note]   "
                                                           : "[problem]";
    std::string text = std::string(label) + " " + finding.topic + ": " + finding.text + "\n";
    if (!finding.fix.empty()) text += "          Fix: " + finding.fix + "\n";
    return text;
}

}  // namespace kestrava::doctor
