// pelmaro-bench rebuild FILE: the cost of redrawing the view from a picture, against the
// cost of decoding that picture, measured in the same run.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/bench.h"
#include "codec/picture_qimage.h"
#include "platform/gui/fatal.h"
#include "platform/imaging/decode.h"
#include "workspace/picture_view.h"
#include "workspace/main_window.h"
#include "workspace/records.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double BestMs(int runs, F&& f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (ms < best) best = ms;
    }
    return best;
}

}  // namespace

int BenchRebuild(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pelmaro-bench rebuild FILE\n");
        return 2;
    }
    const char* path = argv[1];
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    gui::Application app(qtArgc, qtArgv);

    imaging::Image decoded;
    const double decodeMs = BestMs(3, [&] { decoded = imaging::DecodeFile(path); });
    if (decoded.empty()) {
        std::fprintf(stderr, "pelmaro-bench: %s is no picture we can read\n", path);
        return 1;
    }

    LoadMainWindow(false);
    PictureView.pictureHandle = ToQImage(decoded);
    PictureView.hasPicture = 1;
    PictureView.hScrollFraction = 0.5;
    PictureView.vScrollFraction = 0.5;
    FitZoomToView();
    const double fitted = PictureView.zoom;
    const double fittedMs = BestMs(5, [] { RebuildView(); });
    const int fittedW = PictureView.zoomedWidth, fittedH = PictureView.zoomedHeight;
    PictureView.zoom = 1.0;
    const double unitMs = BestMs(5, [] { RebuildView(); });

    std::printf("picture           %d x %d\n", decoded.width, decoded.height);
    std::printf("decode            %9.2f ms\n", decodeMs);
    std::printf("rebuild fitted    %9.2f ms  (zoom %.4f, %d x %d)  ratio to decode %.3f\n", fittedMs,
                fitted, fittedW, fittedH, fittedMs / decodeMs);
    std::printf("rebuild zoom 1.0  %9.2f ms  ratio to decode %.3f\n", unitMs, unitMs / decodeMs);
    return 0;
}
