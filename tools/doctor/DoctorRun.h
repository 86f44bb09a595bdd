#pragma once
// kestrava-doctor: gathers what the checks need from this machine and session and prints the
// findings. The roots can be moved for tests.

#include "tools/doctor/DoctorChecks.h"

#include <string>
#include <vector>

namespace kestrava::doctor {

struct DoctorOptions {
    std::string sysfsRoot = "/sys";
    std::string devRoot = "/dev";
    std::vector<std::string> rulesFolders = DefaultRulesFolders();
    std::string settingsFolder;  // empty: the programs' own (GetSettingsFolder)
    std::string socketPath;      // empty: the virtual keyboard's default socket
    std::string error;           // set by ParseDoctorOptions on a bad command line
    bool help = false;
};

DoctorOptions ParseDoctorOptions(const std::vector<std::string>& arguments);

// Every finding, in the order they are printed. Needs a QApplication for the tray check.
std::vector<Finding> RunDoctor(const DoctorOptions& options);

// The whole program: 0 when nothing needs fixing, 1 when something does, 2 on a bad command line.
int DoctorMain(int argc, char** argv);

}  // namespace kestrava::doctor
