// pelmaro-bench-launch REPORT_FD PROGRAM [ARGS...]
//
// Runs PROGRAM as /usr/bin/time does and writes what it cost to the descriptor REPORT_FD as
// one line: "<exit status> <peak kB> <user µs> <system µs> <wall µs>". The peak is wait4's
// ru_maxrss of PROGRAM. This launcher is small on purpose: the kernel counts, in the peak of
// an exec'd program, the memory of the process it was forked from; forked from a large
// benchmark process, a 2 MB program would report the benchmark's hundred megabytes.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: pelmaro-bench-launch REPORT_FD PROGRAM [ARGS...]\n");
        return 2;
    }
    const int reportFd = std::atoi(argv[1]);
    timespec t0{}, t1{};
    clock_gettime(CLOCK_MONOTONIC, &t0);
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        close(reportFd);
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return 2;
    clock_gettime(CLOCK_MONOTONIC, &t1);
    const long long wallUs = (t1.tv_sec - t0.tv_sec) * 1000000LL + (t1.tv_nsec - t0.tv_nsec) / 1000;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    char line[160];
    const int n = std::snprintf(line, sizeof line, "%d %ld %lld %lld %lld\n", code, usage.ru_maxrss,
                                usage.ru_utime.tv_sec * 1000000LL + usage.ru_utime.tv_usec,
                                usage.ru_stime.tv_sec * 1000000LL + usage.ru_stime.tv_usec, wallUs);
    if (n > 0) (void)!write(reportFd, line, static_cast<size_t>(n));
    return 0;
}
