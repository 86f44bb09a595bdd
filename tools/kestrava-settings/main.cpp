// kestrava-settings: show, check and create settings files. The logic lives in the settings
// library so the tests run the same code.
#include <iostream>
#include <string>
#include <vector>

#include "settings/SettingsTool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return kestrava::RunSettingsTool(args, std::cout, std::cerr);
}
