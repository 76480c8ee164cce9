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
//   alone, timed inside it. Its addedMb is what the work added to the peak after it had
//   prepared (RestartWorkTiming): the high-water mark, reset there, less what was resident.
//   An environment change and the worker's standard output are there for work that needs
//   them (a window on a real X server; what the work saw beside its cost).
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/process.h"

namespace bench {

struct Cost {
    double wallMs = 0;
    double cpuMs = 0;
    double peakMb = 0;   // peak resident memory of the whole process
    double addedMb = 0;  // CostInFreshProcess: the peak the work added once it had prepared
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
        addedMb = std::min(addedMb, c.addedMb);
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

// The peak resident memory added from Start() on, in MB: the high-water mark, reset at the
// start, less what was resident then.
class PeakAdded {
public:
    void Start() {
        const int clear = open("/proc/self/clear_refs", O_WRONLY);
        if (clear >= 0) {
            (void)!write(clear, "5", 1);  // resets the high-water mark
            close(clear);
        }
        startKb_ = StatusKb("VmRSS");
    }
    double Mb() const { return (StatusKb("VmHWM") - startKb_) / 1024.0; }

private:
    long startKb_ = 0;
};

namespace detail {

// The launcher beside the running executable.
inline std::string LauncherPath() {
    const std::string self = SelfPath();
    const size_t slash = self.rfind('/');
    return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) +
           "pelmaro-bench-launch";
}

// A pipe whose reading end stays the bench's and whose writing end the program inherits.
struct ReportPipe {
    int fds[2] = {-1, -1};
    bool Open() { return pipe2(fds, O_CLOEXEC) == 0 && fcntl(fds[1], F_SETFD, 0) == 0; }
    ~ReportPipe() {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
    void CloseWritingEnd() {
        close(fds[1]);
        fds[1] = -1;
    }
};

// Runs `args` through the launcher with the environment changed by `options.env` and the
// standard output as `options` says (read to its end into *output when readOutput is set).
// The launcher's line goes to `launcherLine`; the worker's own report (work timings), when
// `workerReport` is given, comes through a second pipe whose descriptor the worker finds in
// PELMARO_BENCH_REPORT_FD.
inline bool Launch(const std::vector<std::string>& args, ProcessOptions options,
                   std::string& launcherLine, std::string* workerReport,
                   std::string* output = nullptr) {
    ReportPipe launcherPipe, workerPipe;
    if (!launcherPipe.Open() || (workerReport && !workerPipe.Open())) return false;
    std::vector<std::string> all = {std::to_string(launcherPipe.fds[1])};
    all.insert(all.end(), args.begin(), args.end());
    options.env.push_back(workerReport
                              ? "PELMARO_BENCH_REPORT_FD=" + std::to_string(workerPipe.fds[1])
                              : "PELMARO_BENCH_REPORT_FD");
    Process launcher(LauncherPath(), all, options);
    launcherPipe.CloseWritingEnd();
    if (workerReport) workerPipe.CloseWritingEnd();
    if (!launcher.running()) return false;
    // Its output first: what the two report is one short line each, which waits in its pipe.
    if (options.readOutput) {
        const std::string text = launcher.ReadOutput();
        if (output) *output = text;
    }
    if (workerReport) *workerReport = ReadAll(workerPipe.fds[0]);
    launcherLine = ReadAll(launcherPipe.fds[0]);
    return launcher.Wait();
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

// Where the timing of the work in this fresh process starts, and what it came to when the
// work ended it early (EndWorkTiming).
struct WorkClock {
    std::chrono::steady_clock::time_point start;
    rusage usage{};
    PeakAdded added;
    long peakBeforeKb = 0;  // the high-water mark that starting `added` reset
    bool ended = false;
    double wallMs = 0, cpuMs = 0, addedMb = 0;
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
    ProcessOptions options;
    options.outputPath = outputPath;
    if (!detail::Launch(args, options, line, nullptr)) return Cost{};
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
// (reading and decoding the picture it works on) is not timed. Its memory still counts in the
// whole peak, as it does in the program, which holds the picture too; the added peak starts
// here.
inline void RestartWorkTiming() {
    detail::WorkClock& clock = detail::Clock();
    clock.peakBeforeKb = std::max(clock.peakBeforeKb, StatusKb("VmHWM"));
    clock.added.Start();
    getrusage(RUSAGE_SELF, &clock.usage);
    clock.start = std::chrono::steady_clock::now();
}

// Inside a piece of work: the timing ends now, so that what the work does after it (checking
// its result, measuring a part of it alone) is not timed.
inline void EndWorkTiming() {
    detail::WorkClock& clock = detail::Clock();
    clock.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - clock.start)
            .count();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    clock.cpuMs = CpuMs(after) - CpuMs(clock.usage);
    clock.addedMb = clock.added.Mb();
    clock.ended = true;
}

// The hidden subcommand of pelmaro-bench that a fresh process runs.
inline constexpr const char* kWorkCommand = "--measured-work";

// How a fresh process is started beyond its work's name and arguments.
struct FreshProcess {
    std::vector<std::string> env = {};  // changes: "NAME=value" replaces or adds, "NAME" removes
    std::string* output = nullptr;      // when given, the worker's standard output goes here
};

// Runs the registered work `name` in a fresh pelmaro-bench of its own that does nothing else.
// Wall and CPU time are the work's alone; the peak is the whole process's (the program's
// libraries included, as for any program; print PeakOfNothing() beside it to show that part);
// addedMb is what the work added to it from RestartWorkTiming on.
inline Cost CostInFreshProcess(const std::string& name, const std::vector<std::string>& args = {},
                               const FreshProcess& how = {}) {
    std::vector<std::string> all = {SelfPath(), kWorkCommand, name};
    all.insert(all.end(), args.begin(), args.end());
    ProcessOptions options;
    options.env = how.env;
    options.readOutput = how.output != nullptr;
    std::string line, report;
    if (!detail::Launch(all, options, line, &report, how.output)) return Cost{};
    Cost cost = detail::CostOfLine(line);
    double wallMs = 0, cpuMs = 0, addedMb = 0;
    long peakBeforeKb = 0;
    int ok = 0;
    if (std::sscanf(report.c_str(), "%lf %lf %d %lf %ld", &wallMs, &cpuMs, &ok, &addedMb,
                    &peakBeforeKb) != 5) {
        return Cost{};
    }
    cost.wallMs = wallMs;
    cost.cpuMs = cpuMs;
    cost.addedMb = addedMb;
    // Starting the added peak reset the kernel's high-water mark, which the launcher's figure
    // comes from: the peak before it is the worker's own word.
    cost.peakMb = std::max(cost.peakMb, peakBeforeKb / 1024.0);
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
    const detail::WorkClock& clock = detail::Clock();
    if (!clock.ended) EndWorkTiming();
    std::fflush(stdout);
    if (const char* fd = std::getenv("PELMARO_BENCH_REPORT_FD")) {
        char line[160];
        const int n = std::snprintf(line, sizeof line, "%.3f %.3f %d %.3f %ld\n", clock.wallMs,
                                    clock.cpuMs, ok ? 1 : 0, clock.addedMb, clock.peakBeforeKb);
        if (n > 0) (void)!write(std::atoi(fd), line, static_cast<size_t>(n));
    }
    return ok ? 0 : 1;
}

}  // namespace bench
