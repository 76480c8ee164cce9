// What one piece of work costs: wall time, CPU time (user + system, every thread) and the
// peak memory it added, each measured in a child process of its own so that one run's
// allocations and page cache cannot flatter the next.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct Cost {
    double wallMs = 0;
    double cpuMs = 0;
    double peakMb = 0;  // resident memory added at the peak (a program: its whole peak)
    bool ok = false;

    // The best of each column over runs, column by column.
    void KeepBest(const Cost& c) {
        if (!c.ok) return;
        if (!ok) {
            *this = c;
            return;
        }
        wallMs = std::min(wallMs, c.wallMs);
        cpuMs = std::min(cpuMs, c.cpuMs);
        peakMb = std::min(peakMb, c.peakMb);
    }
};

inline double CpuMs(const rusage& u) {
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when missing.
inline long StatusKb(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            kb = std::atol(line + n + 1);
            break;
        }
    }
    std::fclose(f);
    return kb;
}

// Runs f() in a forked child. The peak is the child's high-water mark less what it had
// resident when it started (the parent's pages it shares), so it counts what f() added.
template <class F>
Cost CostInChild(F&& f) {
    Cost cost;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return cost;
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return cost;
    }
    if (pid == 0) {
        close(pipeFds[0]);
        const int clear = open("/proc/self/clear_refs", O_WRONLY);
        if (clear >= 0) {
            (void)!write(clear, "5", 1);  // resets the high-water mark
            close(clear);
        }
        const long startKb = StatusKb("VmRSS");
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = f();
        Cost c;
        c.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                       .count();
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        c.cpuMs = CpuMs(u);
        c.peakMb = (StatusKb("VmHWM") - startKb) / 1024.0;
        c.ok = ok;
        (void)!write(pipeFds[1], &c, sizeof c);
        _exit(0);
    }
    close(pipeFds[1]);
    Cost c;
    if (read(pipeFds[0], &c, sizeof c) == static_cast<ssize_t>(sizeof c)) cost = c;
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return cost;
}

// Runs a program to its end with its standard output going to `outputPath` (when given).
inline Cost CostOfProgram(const std::vector<std::string>& args,
                          const std::string& outputPath = std::string()) {
    Cost cost;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!outputPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return cost;
    int status = 0;
    rusage u{};
    if (wait4(pid, &status, 0, &u) != pid) return cost;
    cost.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    cost.cpuMs = CpuMs(u);
    cost.peakMb = u.ru_maxrss / 1024.0;
    cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return cost;
}

}  // namespace bench
