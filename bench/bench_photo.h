// Steps of the benches that work on one photo in MainWindow (rotate, paste).
#pragma once

#include <chrono>

#include "platform/imaging/image.h"

namespace bench {

// The best of `runs` timings of f, in milliseconds.
template <class F>
double BestMs(int runs, F&& f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        if (ms < best) best = ms;
    }
    return best;
}

// The picture of `path`, decoded `runs` times, the best time in *decodeMs; an empty image,
// after saying so, when the file is no picture we read.
imaging::Image DecodeForBench(const char* path, int runs, double* decodeMs);
// MainWindow, loaded hidden, with `picture` as the current picture, fitted to the view and
// scrolled to the middle as a load leaves it (the view not yet drawn).
void LoadWindowWithPicture(const imaging::Image& picture);

}  // namespace bench
