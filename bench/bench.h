// Subcommands of pelmaro-bench. Each prints its figures and the ratios to a baseline
// measured in the same run; none passes or fails on time.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>

#include "platform/gui/fatal.h"
#include "platform/imaging/image.h"

int BenchDecode(int argc, char** argv);   // decode FILE
int BenchRebuild(int argc, char** argv);  // rebuild FILE
int BenchJpegFit(int argc, char** argv);  // jpegfit IMAGE TARGET_KB
int BenchRotate(int argc, char** argv);   // rotate FILE
int BenchPaste(int argc, char** argv);    // paste FILE
int BenchStroke(int argc, char** argv);   // stroke FILE
int BenchPreview(int argc, char** argv);   // preview [SECONDS]
int BenchSnapshot(int argc, char** argv);  // snapshot [CLICKS]
int BenchWorkbook(int argc, char** argv);  // workbook FILE

// Runs a program found on PATH with these arguments (argv[0] its name, null-terminated) and
// waits for it; false when it cannot be started or fails.
inline bool RunProgram(char* const argv[]) {
    extern char** environ;
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The best of `runs` timings of f, in milliseconds.
template <class F>
double BestMs(int runs, F&& f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (ms < best) best = ms;
    }
    return best;
}

// The program's Qt application for subcommands that load MainWindow, on the offscreen
// platform unless the environment chose one.
class BenchApplication {
public:
    explicit BenchApplication(char* argv0)
        : argv_{argv0, nullptr}, app_((UseOffscreenUnlessChosen(), argc_), argv_) {}

private:
    static void UseOffscreenUnlessChosen() {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    int argc_ = 1;
    char* argv_[2];
    gui::Application app_;
};

// The FILE argument of a subcommand; null, after printing the usage line, when it is missing.
const char* FileArgument(int argc, char** argv, const char* usage);
// The picture of `path`, decoded `runs` times, the best time in *decodeMs; an empty image,
// after saying so, when the file is no picture we read.
imaging::Image DecodeForBench(const char* path, int runs, double* decodeMs);
// MainWindow, loaded hidden, with `picture` as the current picture, fitted to the view and
// scrolled to the middle as a load leaves it (the view not yet drawn).
void LoadWindowWithPicture(const imaging::Image& picture);
