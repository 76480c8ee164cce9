// pelmaro-bench rebuild FILE: what redrawing the view costs against decoding the picture,
// measured in the same run. After the load (fitted zoom) the view goes to zoom 1 and real
// wheel steps are sent to the view, in and out over several notches; each step's time is
// printed with its ratio to the decode, then a rebuild that changes nothing, and the peak
// memory of the steps against the picture plus the largest back buffer: the peak of a fresh
// process that loads the window and the picture and takes the steps, less that of one that
// only loads the window.
#include <QApplication>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/bench_photo.h"
#include "bench/measure.h"
#include "bench/offscreen_app.h"
#include "codec/picture_qimage.h"
#include "platform/gui/drawing_panel.h"
#include "platform/gui/fatal.h"
#include "platform/imaging/decode.h"
#include "workspace/main_window.h"
#include "workspace/picture_view.h"
#include "workspace/records.h"

namespace {

// One notch of the wheel over the view, as the window system delivers it (positive: away
// from the user, which zooms out).
void Wheel(int notches) {
    QWidget* view = Main().可视画板;
    const QPointF at(view->width() / 2.0, view->height() / 2.0);
    QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &event);
}

// The wheel steps from zoom 1: four notches in, eight out, four in again.
std::vector<int> WheelSteps() {
    std::vector<int> steps;
    for (int i = 0; i < 4; ++i) steps.push_back(-1);
    for (int i = 0; i < 8; ++i) steps.push_back(1);
    for (int i = 0; i < 4; ++i) steps.push_back(-1);
    return steps;
}

// In a fresh process: the window; with `wheel`, the picture of args[0] loaded, rebuilt at
// zoom 1, and the steps.
bool WindowAndSteps(const std::vector<std::string>& args, bool wheel) {
    if (args.size() != 1) return false;
    static char name[] = "pelmaro-bench";
    bench::OffscreenApp app(name);
    LoadMainWindow(false);
    if (!wheel) return true;
    imaging::Image decoded = imaging::DecodeFile(args[0]);
    if (decoded.empty()) return false;
    bench::ShowPictureFitted(ToQImage(std::move(decoded)));
    RebuildView();
    PictureView.zoom = 1.0;
    RebuildView();
    for (int notches : WheelSteps()) Wheel(notches);
    return true;
}

}  // namespace

PELMARO_BENCH_WORK(rebuild_window) { return WindowAndSteps(args, false); }
PELMARO_BENCH_WORK(rebuild_wheel) { return WindowAndSteps(args, true); }

int BenchRebuild(int argc, char** argv) {
    const char* path = bench::FileArgument(argc, argv, "rebuild FILE");
    if (!path) return 2;
    bench::OffscreenApp app(argv[0]);
    LoadMainWindow(false);

    double decodeMs = 0;
    imaging::Image decoded = bench::DecodeForBench(path, 3, &decodeMs);
    if (decoded.empty()) return 1;
    const int w = decoded.width, h = decoded.height;
    const double pictureMb = static_cast<double>(w) * h * 4 / (1024.0 * 1024.0);

    bench::ShowPictureFitted(ToQImage(std::move(decoded)));
    const double fitted = PictureView.zoom;
    // The first rebuild after the load makes the back buffer; a later one at the same zoom
    // keeps it, so only that first one is timed here.
    const double fittedMs = bench::TimeMs([] { RebuildView(); });
    const int fittedW = PictureView.zoomedWidth, fittedH = PictureView.zoomedHeight;
    PictureView.zoom = 1.0;
    RebuildView();

    std::printf("picture           %d x %d (%.1f MB)\n", w, h, pictureMb);
    std::printf("decode            %9.2f ms (best of 3)\n", decodeMs);
    std::printf("rebuild fitted    %9.2f ms  (zoom %.4f, %d x %d)  ratio to decode %.3f\n",
                fittedMs, fitted, fittedW, fittedH, fittedMs / decodeMs);

    // Real wheel steps from zoom 1.
    const std::vector<int> steps = WheelSteps();
    std::vector<double> times;
    double largestBackMb = 0;
    for (int notches : steps) {
        const double ms = bench::TimeMs([&] { Wheel(notches); });
        times.push_back(ms);
        const double backMb = static_cast<double>(PictureView.zoomedWidth) *
                              PictureView.zoomedHeight * 4 / (1024.0 * 1024.0);
        largestBackMb = std::max(largestBackMb, backMb);
        std::printf("wheel %+d -> zoom %.4f  %5d x %-5d %8.2f ms  ratio to decode %.3f\n", notches,
                    PictureView.zoom, PictureView.zoomedWidth, PictureView.zoomedHeight, ms,
                    ms / decodeMs);
    }
    // A rebuild that changes neither the picture nor the zoom (a window resize, a refused
    // step) at the zoom the steps ended on.
    double sameMs = 1e300;
    for (int i = 0; i < 3; ++i) sameMs = std::min(sameMs, bench::TimeMs([] { RebuildView(); }));
    std::printf("rebuild same size %9.2f ms  (zoom %.4f, %d x %d)  ratio to decode %.3f\n", sameMs,
                PictureView.zoom, PictureView.zoomedWidth, PictureView.zoomedHeight,
                sameMs / decodeMs);
    const bench::Spread stepTimes = bench::SpreadOf(times);
    std::printf("wheel steps       median %.2f ms (ratio %.3f), slowest %.2f ms (ratio %.3f)\n",
                stepTimes.median, stepTimes.median / decodeMs, stepTimes.worst,
                stepTimes.worst / decodeMs);
    bench::Cost loaded, wheeled;
    for (int i = 0; i < 3; ++i) {
        loaded.KeepBest(bench::CostInFreshProcess("rebuild_window", {path}));
        wheeled.KeepBest(bench::CostInFreshProcess("rebuild_wheel", {path}));
    }
    const double peakMb = wheeled.peakMb - loaded.peakMb;
    std::printf(
        "wheel steps peak  %.1f MB over the window alone (fresh processes: the window %.1f MB, "
        "with the picture and the steps %.1f MB); picture + largest back buffer %.1f MB (ratio "
        "%.2f)\n",
        peakMb, loaded.peakMb, wheeled.peakMb, pictureMb + largestBackMb,
        peakMb / (pictureMb + largestBackMb));
    return 0;
}
