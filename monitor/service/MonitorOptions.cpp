/*
 * Turns the monitor's arguments into a MonitorOptions and holds the help text. ParseMonitorOptions
 * starts from the defaults and the environment, then walks the arguments from left to right, so a
 * later option overrides an earlier one. Options with a value go through TakeValue, which moves
 * the loop's index when the value is a separate argument. The first error ends the walk and stays
 * in the result for the caller.
 */
#include "monitor/service/MonitorOptions.h"

namespace kestrava::ostrum {
namespace {

// "--name value" or "--name=value"; advances index past what it used.
bool TakeValue(const QStringList& arguments, qsizetype& index, const QString& name, QString& value,
               bool& missing) {
    const QString& argument = arguments[index];
    // With --socket=/tmp/a the name has 8 characters, so mid(9) yields /tmp/a; a bare --socket=
    // yields an empty value, which the caller must judge.
    if (argument.startsWith(name + '=')) {
        value = argument.mid(name.size() + 1);
        return true;
    }
    if (argument != name) return false;
    if (index + 1 >= arguments.size()) {
        // True although there is no value: the option was recognised, so the caller reports that
        // option's error and not an unknown argument.
        missing = true;
        return true;
    }
    // The next argument is taken whatever it looks like: --socket --debug makes --debug the path.
    value = arguments[++index];
    return true;
}

}  // namespace

MonitorOptions ParseMonitorOptions(const QStringList& arguments, const QString& deviceFromEnvironment) {
    MonitorOptions options;
    // Only this exact word counts; other text, or none, leaves the default Hid.
    if (deviceFromEnvironment == "virtual") options.device = MonitorOptions::Device::Virtual;
    for (qsizetype i = 0; i < arguments.size() && options.error.isEmpty(); ++i) {
        const QString& argument = arguments[i];
        QString value;
        bool missing = false;
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--debug") {
            options.debug = true;
        } else if (TakeValue(arguments, i, "--device", value, missing)) {
            if (missing || (value != "hid" && value != "virtual"))
                options.error = "--device takes hid or virtual";
            else
                options.device =
                    value == "virtual" ? MonitorOptions::Device::Virtual : MonitorOptions::Device::Hid;
        } else if (TakeValue(arguments, i, "--socket", value, missing)) {
            if (missing || value.isEmpty())
                options.error = "--socket takes the path of the virtual keyboard's socket";
            else
                options.socketPath = value;
        } else {
            // --debug=1 ends here too, since flags are compared whole.
            options.error = "unknown argument: " + argument;
        }
    }
    return options;
}

QString MonitorUsage() {
    return "Usage: Ostrum [--device hid|virtual] [--socket PATH] [--debug]\n"
           "The Kestrava keyboard monitor: finds the keyboard, writes the profiles into it, follows\n"
           "profile switches, hot-plug, session and resume events and the game in the foreground.\n"
           "\n"
           "  --device hid|virtual  the real keyboard (default) or kestrava-sim, the virtual keyboard;\n"
           "                        KESTRAVA_DEVICE=virtual in the environment also picks it\n"
           "  --socket PATH         the virtual keyboard's socket (default: the runtime folder's)\n"
           "  --debug               write debug lines to stderr (like KESTRAVA_DEBUG=1)\n"
           "  --help                show this text\n"
           "\n"
           "Exit status: 0 ended or another monitor runs, 2 bad command line, 3 no private runtime folder\n"
           "(kestrava-doctor tells why).\n";
}

}  // namespace kestrava::ostrum
