/*
 * Checks how the monitor's command line and its environment setting turn into options. The
 * environment value is passed in as a string, so the cases do not depend on the environment the
 * tests run in. Each row goes through the parser once, and its error state is checked before the
 * parsed values.
 */
#include <gtest/gtest.h>

#include "monitor/service/MonitorOptions.h"

namespace kestrava::ostrum {
namespace {

using Device = MonitorOptions::Device;

struct OptionsCase {
    QStringList arguments;
    // Chooses the device only when the arguments do not: with "virtual" here and --device hid on
    // the command line, the result is Hid.
    QString environment;  // KESTRAVA_DEVICE
    Device device;
    QString socket;
    bool debug;
    bool help;
    bool error;
};

class MonitorCommandLine : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(MonitorCommandLine, Parses) {
    const OptionsCase& c = GetParam();
    const MonitorOptions options = ParseMonitorOptions(c.arguments, c.environment);
    EXPECT_EQ(!options.error.isEmpty(), c.error) << options.error.toStdString();
    // After an error the other fields are not compared, so their values in the failing rows mean
    // nothing.
    if (c.error) return;
    EXPECT_EQ(options.device, c.device);
    EXPECT_EQ(options.socketPath, c.socket);
    EXPECT_EQ(options.debug, c.debug);
    EXPECT_EQ(options.help, c.help);
}

// The two sources differ in strictness: an environment value of "VIRTUAL" quietly gives Hid, while
// --device usb is an error. Options take their value after a space or an equals sign, and a
// missing or empty socket path is an error. The arguments come without the program's name, as any
// stray word is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, MonitorCommandLine,
    ::testing::Values(OptionsCase{{}, "", Device::Hid, "", false, false, false},
                      OptionsCase{{}, "virtual", Device::Virtual, "", false, false, false},
                      OptionsCase{{}, "hid", Device::Hid, "", false, false, false},
                      OptionsCase{{}, "VIRTUAL", Device::Hid, "", false, false, false},
                      OptionsCase{{"--device", "hid"}, "virtual", Device::Hid, "", false, false, false},
                      OptionsCase{
                          {"--device=virtual", "--debug"}, "", Device::Virtual, "", true, false, false},
                      OptionsCase{{"--socket", "/tmp/k.sock", "--device", "virtual"},
                                  "",
                                  Device::Virtual,
                                  "/tmp/k.sock",
                                  false,
                                  false,
                                  false},
                      OptionsCase{{"--socket=/a b"}, "virtual", Device::Virtual, "/a b", false, false, false},
                      OptionsCase{{"-h"}, "", Device::Hid, "", false, true, false},
                      OptionsCase{{"--help", "--debug"}, "", Device::Hid, "", true, true, false},
                      OptionsCase{{"--device"}, "", Device::Hid, "", false, false, true},
                      OptionsCase{{"--device", "usb"}, "", Device::Hid, "", false, false, true},
                      OptionsCase{{"--socket"}, "", Device::Hid, "", false, false, true},
                      OptionsCase{{"--socket="}, "", Device::Hid, "", false, false, true},
                      OptionsCase{{"--devices", "hid"}, "", Device::Hid, "", false, false, true},
                      OptionsCase{{"extra"}, "", Device::Hid, "", false, false, true}));

}  // namespace
}  // namespace kestrava::ostrum
