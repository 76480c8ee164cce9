// A subcommand of this bench run in a process of its own: figures measured in a fresh
// process (so that nothing an earlier run allocated or cached flatters the next), and the
// programs on both ends of a hand-over between processes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/measure.h"

extern char** environ;

namespace bench {

// A running child: its process and the read end of its standard output.
struct Child {
    pid_t pid = -1;
    int output = -1;
    bool running() const { return pid > 0; }
};

// Starts `program args...` with the environment changed by `env` ("NAME=value" entries
// replace or add), its standard output going to a pipe (standard error is shared).
inline Child Spawn(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env) {
    Child child;
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& change : env)
            replaced |=
                entry.compare(0, change.find('=') + 1, change, 0, change.find('=') + 1) == 0;
        if (!replaced) environment.push_back(entry);
    }
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> envp, argv;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return child;
    }
    child.pid = pid;
    child.output = fds[0];
    return child;
}

// One line of the child's output (without its line end); false at its end.
inline bool ReadLine(const Child& child, std::string* line) {
    line->clear();
    char c;
    while (read(child.output, &c, 1) == 1) {
        if (c == '\n') return true;
        *line += c;
    }
    return !line->empty();
}

// Waits for the child's end; true when it exited with 0.
inline bool Wait(Child* child) {
    if (!child->running()) return false;
    int status = 0;
    waitpid(child->pid, &status, 0);
    close(child->output);
    child->pid = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Ends a child that runs until told to stop.
inline void Stop(Child* child) {
    if (!child->running()) return;
    kill(child->pid, SIGTERM);
    Wait(child);
}

// This bench's own program, to start its subcommands.
inline std::string SelfProgram() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "pelmaro-bench";
    path[n] = '\0';
    return path;
}

// The peak resident memory added since the last ResetPeak, in MB: the high-water mark less
// what was resident at the reset.
class PeakMeter {
public:
    void Reset() {
        const int clear = open("/proc/self/clear_refs", O_WRONLY);
        if (clear >= 0) {
            (void)!write(clear, "5", 1);  // resets the high-water mark
            close(clear);
        }
        startKb_ = StatusKb("VmRSS");
    }
    double AddedMb() const { return (StatusKb("VmHWM") - startKb_) / 1024.0; }

private:
    long startKb_ = 0;
};

}  // namespace bench
