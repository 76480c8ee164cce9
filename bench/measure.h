// What one piece of work costs: wall time, CPU time (user + system, every thread) and peak
// memory.
//
// Memory is measured as /usr/bin/time does, in a process of its own started from nothing:
// - CostOfProgram runs a program (a baseline such as djpeg or ImageMagick) through the small
//   launcher pelmaro-bench-launch and takes wait4's ru_maxrss of it. (Started straight from
//   the benchmark, a program's peak would include the benchmark's own memory: the kernel
//   counts the memory of the process an exec'd program was forked from.)
// - CostInFreshProcess runs a piece of work registered with PELMARO_BENCH_WORK in a fresh
//   pelmaro-bench (the same executable, exec'd again through the launcher) that does only
//   that work: it reads its file, decodes, holds what the program holds. Its peak is that
//   whole process's, like the baseline's, and its wall and CPU times are those of the work
//   alone, timed inside it.
// - CostInChild (a forked copy of the benchmark) is for timings only: a fork shares the
//   parent's pages and reuses its heap, so its memory figure undercounts (a file buffer the
//   parent had once allocated is not counted). Its peakMb is kept for old callers.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct Cost {
    double wallMs = 0;
    double cpuMs = 0;
    double peakMb = 0;  // peak resident memory of the whole process (CostInChild: added)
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

// Runs f() in a forked child: for timings. The peak is the child's high-water mark less what
// it had resident when it started; it undercounts whatever f() got from heap the parent had
// already made resident, so memory figures come from CostInFreshProcess.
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

namespace detail {

inline std::string SelfPath() {
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    path.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return path;
}

// The launcher beside the running executable.
inline std::string LauncherPath() {
    const std::string self = SelfPath();
    const size_t slash = self.rfind('/');
    return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) +
           "pelmaro-bench-launch";
}

inline std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    return text;
}

// Runs `args` through the launcher. The launcher's line goes to `launcherLine`; the worker's
// own report (work timings), when `workerReport` is given, comes through a second pipe whose
// descriptor the worker finds in PELMARO_BENCH_REPORT_FD.
inline bool Launch(const std::vector<std::string>& args, const std::string& outputPath,
                   std::string& launcherLine, std::string* workerReport) {
    int launcherPipe[2], workerPipe[2] = {-1, -1};
    if (pipe(launcherPipe) != 0) return false;
    if (workerReport && pipe(workerPipe) != 0) {
        close(launcherPipe[0]);
        close(launcherPipe[1]);
        return false;
    }
    std::vector<std::string> all = {LauncherPath(), std::to_string(launcherPipe[1])};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "PELMARO_BENCH_REPORT_FD=", 24) != 0) env.emplace_back(*e);
    }
    if (workerReport) env.push_back("PELMARO_BENCH_REPORT_FD=" + std::to_string(workerPipe[1]));
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, launcherPipe[0]);
    if (workerReport) posix_spawn_file_actions_addclose(&actions, workerPipe[0]);
    if (!outputPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(launcherPipe[1]);
    if (workerReport) close(workerPipe[1]);
    if (rc == 0) {
        if (workerReport) *workerReport = ReadAll(workerPipe[0]);
        launcherLine = ReadAll(launcherPipe[0]);
    }
    close(launcherPipe[0]);
    if (workerReport) close(workerPipe[0]);
    if (rc != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The launcher's line as a cost: exit status 0 makes it ok; the peak and the times are the
// program's whole.
inline Cost CostOfLine(const std::string& line) {
    Cost cost;
    int code = -1;
    long peakKb = 0;
    long long userUs = 0, systemUs = 0, wallUs = 0;
    if (std::sscanf(line.c_str(), "%d %ld %lld %lld %lld", &code, &peakKb, &userUs, &systemUs,
                    &wallUs) != 5) {
        return cost;
    }
    cost.wallMs = wallUs / 1e3;
    cost.cpuMs = (userUs + systemUs) / 1e3;
    cost.peakMb = peakKb / 1024.0;
    cost.ok = code == 0;
    return cost;
}

using Work = bool (*)(const std::vector<std::string>& args);

// Where the timing of the work in this fresh process starts.
struct WorkClock {
    std::chrono::steady_clock::time_point start;
    rusage usage{};
};
inline WorkClock& Clock() {
    static WorkClock clock;
    return clock;
}

inline std::map<std::string, Work>& Works() {
    static std::map<std::string, Work> works;
    return works;
}

}  // namespace detail

// Runs a program to its end with its standard output going to `outputPath` (when given), in
// a process of its own: wall and CPU time of its whole run, its whole peak.
inline Cost CostOfProgram(const std::vector<std::string>& args,
                          const std::string& outputPath = std::string()) {
    std::string line;
    if (!detail::Launch(args, outputPath, line, nullptr)) return Cost{};
    return detail::CostOfLine(line);
}

// Registers a piece of work that CostInFreshProcess can run: `name` is what the fresh process
// is asked for, and the work gets the arguments given there; true when it did its work.
struct WorkRegistration {
    WorkRegistration(const char* name, detail::Work work) { detail::Works()[name] = work; }
};

// Defines and registers the work `name`:
//   PELMARO_BENCH_WORK(open) { return !ToQImage(imaging::DecodeFile(args.at(0))).isNull(); }
#define PELMARO_BENCH_WORK(name)                                                       \
    static bool BenchWork_##name(const std::vector<std::string>& args);                \
    static const ::bench::WorkRegistration kBenchWork_##name(#name, BenchWork_##name); \
    static bool BenchWork_##name([[maybe_unused]] const std::vector<std::string>& args)

// Inside a piece of work: the timing starts again now, so that what the work had to prepare
// (reading and decoding the picture it works on) is not timed. Its memory still counts, as it
// does in the program, which holds the picture too.
inline void RestartWorkTiming() {
    getrusage(RUSAGE_SELF, &detail::Clock().usage);
    detail::Clock().start = std::chrono::steady_clock::now();
}

// The hidden subcommand of pelmaro-bench that a fresh process runs.
inline constexpr const char* kWorkCommand = "--measured-work";

// Runs the registered work `name` in a fresh pelmaro-bench of its own that does nothing else.
// Wall and CPU time are the work's alone; the peak is the whole process's (the program's
// libraries included, as for any program; print PeakOfNothing() beside it to show that part).
inline Cost CostInFreshProcess(const std::string& name, const std::vector<std::string>& args = {}) {
    std::vector<std::string> all = {detail::SelfPath(), kWorkCommand, name};
    all.insert(all.end(), args.begin(), args.end());
    std::string line, report;
    if (!detail::Launch(all, std::string(), line, &report)) return Cost{};
    Cost cost = detail::CostOfLine(line);
    double wallMs = 0, cpuMs = 0;
    int ok = 0;
    if (std::sscanf(report.c_str(), "%lf %lf %d", &wallMs, &cpuMs, &ok) != 3) return Cost{};
    cost.wallMs = wallMs;
    cost.cpuMs = cpuMs;
    cost.ok = cost.ok && ok == 1;
    return cost;
}

// The peak of a fresh pelmaro-bench that does no work at all: what every CostInFreshProcess
// figure holds before its work begins.
inline double PeakOfNothing() {
    Cost best;
    for (int i = 0; i < 3; ++i) best.KeepBest(CostInFreshProcess("nothing"));
    return best.peakMb;
}

// In main(): runs the work a fresh process was started for and gives the exit code; -1 when
// the command line asks for no work.
inline int RunMeasuredWork(int argc, char** argv) {
    if (argc < 3 || std::strcmp(argv[1], kWorkCommand) != 0) return -1;
    const auto found = detail::Works().find(argv[2]);
    if (found == detail::Works().end()) {
        std::fprintf(stderr, "pelmaro-bench: no work named %s\n", argv[2]);
        return 2;
    }
    const std::vector<std::string> args(argv + 3, argv + argc);
    RestartWorkTiming();
    const bool ok = found->second(args);
    const double wallMs = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - detail::Clock().start)
                              .count();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const rusage& before = detail::Clock().usage;
    if (const char* fd = std::getenv("PELMARO_BENCH_REPORT_FD")) {
        char line[128];
        const int n = std::snprintf(line, sizeof line, "%.3f %.3f %d\n", wallMs,
                                    CpuMs(after) - CpuMs(before), ok ? 1 : 0);
        if (n > 0) (void)!write(std::atoi(fd), line, static_cast<size_t>(n));
    }
    return ok ? 0 : 1;
}

}  // namespace bench
