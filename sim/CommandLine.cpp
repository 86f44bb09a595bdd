/*
 * Runs the virtual keyboard as a foreground server, or sends one command to a server that is
 * already running. RunCommandLine strips the socket option, settles the socket path and then
 * branches. Serve prepares the keyboard, listens and runs with a stop flag that the signal handler
 * sets; other commands pass KnownControl and are sent as text by Control. Both sides must use the
 * same socket path to meet.
 */
#include "sim/CommandLine.h"

#include "platform/hid/linux/FrameSocket.h"
#include "sim/SimKeyboard.h"
#include "sim/VirtualHidServer.h"

#include <atomic>
#include <csignal>

namespace kestrava::sim {
namespace {

std::atomic<bool> stopServing{false};

// Sets the flag and nothing more, since few operations are allowed inside a signal handler.
void OnStopSignal(int) {
    stopServing.store(true);
}

// Takes "--socket PATH" out of args; false when PATH is missing.
bool TakeSocketOption(std::vector<std::string>& args, std::string* path) {
    // Scanning goes on after a match, so repeated options are all removed and the last path wins.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--socket") continue;
        if (i + 1 >= args.size()) return false;
        *path = args[i + 1];
        args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
        // Steps back because erase moved the next argument into this place. At i = 0 the unsigned
        // value wraps, and the loop's ++i brings it back to 0.
        --i;
    }
    return true;
}

bool ParseServeFaults(const std::vector<std::string>& args, Faults* faults, bool* startUnplugged,
                      std::ostream& err) {
    std::string error;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--unplugged") {
            *startUnplugged = true;
        } else if (args[i] == "--verbose") {
            // Accepted here so that it is not taken for a fault option; Serve looks for it itself.
            continue;
        } else if (!ApplyFaultOption(args, i, *faults, &error)) {
            err << "kestrava-sim: " << error << "\n";
            return false;
        }
    }
    return true;
}

int Serve(const std::vector<std::string>& args, const std::string& socketPath, std::ostream& out,
          std::ostream& err) {
    Faults faults;
    bool startUnplugged = false;
    if (!ParseServeFaults(args, &faults, &startUnplugged, err)) return 2;
    SimKeyboard keyboard;
    keyboard.GetFirmware().SetFaults(faults);
    for (const auto& a : args)
        if (a == "--verbose") keyboard.SetReportLog(&out);
    if (startUnplugged) {
        keyboard.Unplug();
        // Takes and drops the events pending after Unplug, before the server is created.
        keyboard.TakeEvents();
    }
    VirtualHidServer server(keyboard);
    std::string error;
    if (!server.Listen(socketPath, &error)) {
        err << "kestrava-sim: " << error << "\n";
        return 3;
    }
    // Must come before the handlers are installed: a later reset could wipe out a signal that had
    // just arrived.
    stopServing.store(false);
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    // Without this, writing to a client that has closed its socket would end the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Printed once Listen has succeeded, and endl flushes it, so a script can wait for this line
    // before connecting.
    out << "kestrava-sim: serving on " << socketPath << std::endl;
    server.Run(stopServing);
    return 0;
}

int Control(const std::vector<std::string>& args, const std::string& socketPath, std::ostream& out,
            std::ostream& err) {
    std::string command;
    // Joins the arguments with single spaces: "press-profile" and "2" become "press-profile 2".
    for (const auto& a : args) command += (command.empty() ? "" : " ") + a;
    std::string reply;
    bool accepted = false;
    if (!wire::SendControl(socketPath, command, &reply, &accepted)) {
        err << "kestrava-sim: no virtual keyboard serves " << socketPath << "\n";
        return 3;
    }
    (accepted ? out : err) << reply;
    return accepted ? 0 : 1;
}

// Checks the shape of a command before anything is sent; values such as the profile number go on
// to the keyboard unchecked. args must not be empty, and n counts the verb, so n == 2 means one
// argument.
bool KnownControl(const std::vector<std::string>& args) {
    const std::string& verb = args[0];
    size_t n = args.size();
    if (verb == "state") {
        for (size_t i = 1; i < n; ++i)
            if (args[i] != "--json" && args[i] != "--no-reports") return false;
        return true;
    }
    if (verb == "press-profile") return n == 2;
    if (verb == "send-input") return n <= 2;
    if (verb == "unplug" || verb == "plug" || verb == "reset") return n == 1;
    if (verb != "fault" || n < 2) return false;
    // A scratch object: the options are applied to it only to see whether they are accepted, and
    // the keyboard gets them later as text.
    Faults faults;
    std::string error;
    for (size_t i = 1; i < n; ++i)
        if (!ApplyFaultOption(args, i, faults, &error)) return false;
    return true;
}

}  // namespace

const char* const kUsage =
    "Usage: kestrava-sim COMMAND [--socket PATH]\n"
    "The virtual Kestrava keyboard. Every command takes --socket PATH (default: sim.socket in the\n"
    "user's private runtime folder).\n"
    "\n"
    "  serve [--verbose] [--no-answer] [--drop N] [--drop-skip N] [--unplug-after N] [--unplugged]\n"
    "                         run the keyboard in the foreground until interrupted; --verbose\n"
    "                         prints each report as it comes; faults: questions left\n"
    "                         unanswered, N received reports dropped (after letting --drop-skip\n"
    "                         reports through), unplug after N reports; or start unplugged\n"
    "  state [--json] [--no-reports]\n"
    "                         print the keyboard's state (JSON lists the recorded reports)\n"
    "  press-profile N        send the profile-switch input report 04 05 03 N\n"
    "  send-input HEX         send any input report (0 to 64 bytes)\n"
    "  unplug | plug          unplug or plug the keyboard\n"
    "  reset                  forget the state and the recorded reports\n"
    "  fault [--no-answer] [--answer] [--drop N] [--drop-skip N] [--unplug-after N] [--clear]\n"
    "                         change the faults of the running keyboard\n"
    "  --help                 show this text\n"
    "\n"
    "Exit status: 0 done, 1 refused by the keyboard, 2 bad command line, 3 no keyboard serving.\n";

int RunCommandLine(const std::vector<std::string>& argsIn, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args = argsIn;
    std::string socketPath;
    if (!TakeSocketOption(args, &socketPath)) {
        err << "kestrava-sim: --socket needs a path\n" << kUsage;
        return 2;
    }
    if (args.empty()) {
        err << kUsage;
        return 2;
    }
    // Comes before the socket path is settled, so help works even without a private runtime
    // folder.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        out << kUsage;
        return 0;
    }
    // An empty path given with --socket falls back to the default as well.
    if (socketPath.empty()) socketPath = wire::DefaultSocketPath();
    if (socketPath.empty()) {
        err << "kestrava-sim: the runtime folder is not private to this user; pass --socket PATH\n";
        return 3;
    }
    if (args[0] == "serve") return Serve(args, socketPath, out, err);
    if (!KnownControl(args)) {
        err << "kestrava-sim: unknown command or options\n" << kUsage;
        return 2;
    }
    return Control(args, socketPath, out, err);
}

}  // namespace kestrava::sim
