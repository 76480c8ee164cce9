// pelmaro-bench snapshot: from a click on 拍 照 to MainWindow showing the snapshot, against one
// frame period of the 30 fps source.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench/bench.h"
#include "bench/bench_camera.h"
#include "bench/offscreen_app.h"
#include "camera/camera_window.h"
#include "camera/records.h"
#include "platform/gui/fatal.h"
#include "workspace/main_window.h"
#include "workspace/records.h"

int BenchSnapshot(int argc, char** argv) {
    // A count that is zero, negative or not a number becomes 1, so the percentiles below have at
    // least one sample.
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 20;
    benchcamera::UseTestPatternUnlessChosen();
    bench::OffscreenApp app(argv[0]);

    if (!benchcamera::OpenCameraOnLiveSource()) return 1;
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        // Runs the event loop between clicks, outside the timed span, so pending events are
        // handled before the clock starts.
        QTest::qWait(100);
        QElapsedTimer t;
        t.start();
        Camera().拍照按钮->click();
        // repaint() paints before it returns, where update() would only queue the painting, so the
        // time read next includes it.
        Main().window->repaint();  // MainWindow shows it
        ms.push_back(t.nsecsElapsed() / 1e6);
        // Checked after the time is taken, so the test adds nothing to the sample.
        if (PictureView.pictureHandle.isNull()) {
            std::fprintf(stderr, "pelmaro-bench: the snapshot gave no picture\n");
            return 1;
        }
    }
    Camera().window->CloseFromCode();
    const double median = bench::Percentile(ms, 0.5);
    std::printf("snapshot of 1280x720 live video (412x309 as shown), %d clicks\n", runs);
    std::printf("  click to MainWindow showing it  median %.2f ms, max %.2f ms\n", median,
                bench::Percentile(ms, 1.0));
    // A median of 10 ms, for example, gives about 0.30; above 1 the click outlasts a frame.
    std::printf("  median / frame period (33.3 ms) %.2f (goal <= 1)\n",
                median / benchcamera::kFramePeriodMs);
    return 0;
}
