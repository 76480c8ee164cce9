// Steps of the benches that work on one photo in MainWindow.
#pragma once

#include <QImage>

#include "bench/bench.h"
#include "platform/imaging/image.h"

namespace bench {

// The best of `runs` timings of f, in milliseconds.
template <class F>
double BestMs(int runs, F&& f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) best = std::min(best, TimeMs(f));
    return best;
}

// The picture of `path`, decoded `runs` times, the best time in *decodeMs; an empty image,
// after saying so, when the file is no picture we read.
imaging::Image DecodeForBench(const char* path, int runs, double* decodeMs);
// `picture` as the current picture of the loaded MainWindow, fitted to the view and scrolled
// to the middle as a load leaves it (the view not yet drawn).
void ShowPictureFitted(QImage picture);
// MainWindow, loaded hidden, with `picture` shown as ShowPictureFitted shows it.
void LoadWindowWithPicture(const imaging::Image& picture);

}  // namespace bench
