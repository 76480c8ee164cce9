// pelmaro-bench preview: ten seconds of live preview of a 1280 x 720, 30 fps source in a real
// CameraWindow (offscreen), against gst-launch-1.0 converting the same source for the same time.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench/bench.h"
#include "bench/bench_camera.h"
#include "camera/camera_window.h"
#include "camera/records.h"
#include "platform/gui/fatal.h"
#include "workspace/main_window.h"

// POSIX leaves this declaration to the program; BaselineCpuSeconds hands it on so that the child
// gets the same environment.
extern char** environ;

namespace benchcamera {

void UseLiveSourceOffscreen() {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("PELMARO_CAMERA_SOURCE", kSource, 1);
}

bool OpenCameraOnLiveSource() {
    LoadMainWindow();
    Main().menuShoot->trigger();
    // An open window is not enough: the shutter button's caption is what tells that the source was
    // connected.
    if (CameraPreview.windowOpen == 1 &&
        Camera().拍照按钮->text() == QString::fromUtf8(kCaptionConnected)) {
        return true;
    }
    std::fprintf(stderr, "pelmaro-bench: the camera window did not connect the source\n");
    return false;
}

double ProcessCpuSeconds() {
    // RUSAGE_SELF leaves out child processes, so the gst-launch run never counts as preview time.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec +
           u.ru_stime.tv_usec / 1e6;
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    // Rounds to the nearest index of the sorted values: for 300 values, 0.9 gives 0.9 * 299 + 0.5
    // = 269.6, so index 269, and 1.0 gives index 299, the largest.
    const size_t i = static_cast<size_t>(fraction * (values.size() - 1) + 0.5);
    return values[std::min(i, values.size() - 1)];
}

}  // namespace benchcamera

namespace {

// CPU seconds of gst-launch-1.0 converting the source to nothing for `seconds` (paced by the
// live source: 30 frames a second); -1 when it cannot be run.
double BaselineCpuSeconds(int seconds) {
    // The buffer count makes the pipeline end by itself: 10 seconds give 300 frames.
    const std::string buffers = "num-buffers=" + std::to_string(seconds * 30);
    // No shell is involved, so each "!" is passed as a plain argument; the closing null ends the
    // list.
    const char* args[] = {"gst-launch-1.0",
                          "-q",
                          "videotestsrc",
                          "is-live=true",
                          buffers.c_str(),
                          "!",
                          "video/x-raw,width=1280,height=720,framerate=30/1",
                          "!",
                          "videoconvert",
                          "!",
                          "fakesink",
                          nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, const_cast<char**>(args), environ) != 0)
        return -1;
    int status = 0;
    rusage u{};
    // wait4 also returns the usage of this one child, over its whole life, start-up included.
    if (wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec +
           u.ru_stime.tv_usec / 1e6;
}

}  // namespace

int BenchPreview(int argc, char** argv) {
    // Text that is no number reads as 0 and is raised to 1 second.
    const int seconds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 10;
    benchcamera::UseLiveSourceOffscreen();
    // Qt keeps references to both, so they must outlive app; the seconds argument is not passed
    // on.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    gui::Application app(qtArgc, qtArgv);

    if (!benchcamera::OpenCameraOnLiveSource()) return 1;
    std::vector<double> agesMs;
    Camera().视频设备1->SetTickObserver([&](int64_t ns) { agesMs.push_back(ns / 1e6); });
    // Read once the window is open, so start-up is not charged to the preview.
    const double cpu0 = benchcamera::ProcessCpuSeconds();
    QTimer::singleShot(seconds * 1000, &app, [] { QCoreApplication::exit(0); });
    app.exec();
    const double cpu = benchcamera::ProcessCpuSeconds() - cpu0;
    // Closed before the baseline starts, so that the two do not compete for the processor.
    Camera().window->CloseFromCode();

    const double baseline = BaselineCpuSeconds(seconds);
    const double median = benchcamera::Percentile(agesMs, 0.5);
    std::printf("preview %d s of 1280x720 at 30 fps in CameraWindow (412x309 video)\n", seconds);
    std::printf("  CPU                         %.3f s\n", cpu);
    // Also keeps the -1 of a failed run out of the ratio.
    if (baseline > 0) {
        std::printf("  gst-launch convert baseline %.3f s\n", baseline);
        std::printf("  ratio to baseline           %.2fx (goal <= 2x)\n", cpu / baseline);
    } else {
        std::printf("  gst-launch-1.0 baseline could not be run\n");
    }
    // With 0 ticks the ages below print as 0.0, because Percentile returns that for an empty list.
    std::printf("  preview ticks               %zu\n", agesMs.size());
    std::printf("  frame age at a tick         median %.1f ms, p90 %.1f ms, max %.1f ms\n", median,
                benchcamera::Percentile(agesMs, 0.9), benchcamera::Percentile(agesMs, 1.0));
    std::printf("  median age / frame period   %.2f (goal <= 1)\n",
                median / benchcamera::kFramePeriodMs);
    return 0;
}
