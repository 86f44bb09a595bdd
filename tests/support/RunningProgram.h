#pragma once
// A program started for the length of a test or benchmark, with the argv[0] and environment
// given, so it can present itself as another program would (Wine's loader shows the Windows
// program's path as argv[0]).

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace kestrava::test {

class RunningProgram {
  public:
    RunningProgram(const std::string& executable, std::vector<std::string> argv,
                   std::vector<std::string> env) {
        std::vector<char*> args, vars;
        for (std::string& a : argv) args.push_back(a.data());
        for (std::string& v : env) vars.push_back(v.data());
        args.push_back(nullptr);
        vars.push_back(nullptr);
        if (posix_spawn(&pid_, executable.c_str(), nullptr, nullptr, args.data(), vars.data()) != 0) pid_ = 0;
        // posix_spawn returns while the kernel still lays out the new program's arguments and
        // environment; the programs used here sleep once they run.
        for (int i = 0; i < 500 && pid_ > 0 && !Sleeping(); ++i) usleep(10000);
        if (pid_ > 0 && !Sleeping()) End();
    }
    ~RunningProgram() { End(); }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    void End() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    pid_t Pid() const { return pid_; }

  private:
    bool Sleeping() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t end = line.rfind(") ");
        return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
    }

    pid_t pid_ = 0;
};

}  // namespace kestrava::test
