// kestrava-sim: the virtual Kestrava keyboard and its control commands.

#include "sim/CommandLine.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return kestrava::sim::RunCommandLine(args, std::cout, std::cerr);
}
