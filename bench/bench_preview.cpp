// pelmaro-bench preview [SECONDS]: live preview of a 1280 x 720, 30 fps camera in a real
// CameraWindow (offscreen), against gst-launch-1.0 bringing the same camera's frames to the
// same 32-bit pixels (BGRx) for the same time. Each side runs in a process of its own and is
// measured alike from outside: its CPU time (user + system, all threads) over SECONDS, after
// a second of warm-up. The cameras are a photo sent raw (YUY2) and as MJPEG, as webcams send
// it, or the one PELMARO_CAMERA_SOURCE chooses.
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench.h"
#include "bench/bench_camera.h"
#include "bench/offscreen_app.h"
#include "bench/process.h"
#include "camera/camera_window.h"
#include "camera/records.h"
#include "platform/gui/fatal.h"
#include "workspace/main_window.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kWarmUpSeconds = 1.0;
// The program side's window runs this much longer than it is measured, so that its closing
// is not counted.
constexpr double kTailSeconds = 0.5;
// What the program side writes once its preview runs, and its frame ages at the end.
constexpr const char* kReadyLine = "preview running";
constexpr const char* kAgesLine = "frame ages ms";

// Reads `child`'s output up to the first line that starts with `start` (or holds it, when
// anywhere is set); that line, or "" when the output ended first.
std::string LineWith(bench::Process& child, const char* start, bool anywhere = false) {
    std::string line;
    while (child.ReadLine(&line)) {
        if (anywhere ? line.find(start) != std::string::npos : line.rfind(start, 0) == 0)
            return line;
    }
    return {};
}

// CPU seconds per second of `child` over `seconds`, after the warm-up; -1 when it cannot be
// read.
double CpuPerSecond(const bench::Process& child, double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(kWarmUpSeconds));
    const auto t0 = Clock::now();
    const double cpu0 = child.CpuSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu1 = child.CpuSeconds();
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    return cpu0 < 0 || cpu1 < 0 ? -1 : (cpu1 - cpu0) / wall;
}

struct ProgramSide {
    double cpuPerSecond = -1;
    size_t ticks = 0;
    double medianMs = 0, p90Ms = 0, maxMs = 0;
};

// The program's side: this bench again, running the preview window on the camera.
ProgramSide MeasureProgram(const benchcamera::CameraSource& camera, double seconds) {
    ProgramSide side;
    bench::Process child(bench::SelfPath(), {"preview", "--window", std::to_string(seconds)},
                         {.env = {benchcamera::UseSource(camera.source)}, .readOutput = true});
    if (LineWith(child, kReadyLine).empty()) return side;
    const double cpu = CpuPerSecond(child, seconds);
    const std::string ages = LineWith(child, kAgesLine);
    if (ages.empty() || !child.Wait() ||
        std::sscanf(ages.c_str() + std::strlen(kAgesLine), "%zu %lf %lf %lf", &side.ticks,
                    &side.medianMs, &side.p90Ms, &side.maxMs) != 4) {
        return side;
    }
    side.cpuPerSecond = cpu;
    return side;
}

// The words of a pipeline as a shell gives them to gst-launch-1.0: split at blanks, except
// within double quotes, which go.
std::vector<std::string> ShellWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\n')) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// gst-launch-1.0 running `pipeline` until it has been measured; its CPU seconds per second.
double MeasureGstLaunch(const std::string& pipeline, double seconds) {
    std::vector<std::string> args = ShellWords(pipeline);
    // Untranslated messages, so that the line saying it plays is known.
    bench::Process child("gst-launch-1.0", args, {.env = {"LC_ALL=C"}, .readOutput = true});
    if (LineWith(child, "PLAYING", true).empty()) return -1;
    return CpuPerSecond(child, seconds);
}

// The preview window on the camera PELMARO_CAMERA_SOURCE names: ready, then the frame ages
// of the ticks within the measured time.
int RunPreviewWindow(char* program, double seconds) {
    benchcamera::UseTestPatternUnlessChosen();
    bench::OffscreenApp app(program);
    if (!benchcamera::OpenCameraOnLiveSource()) return 1;

    std::vector<double> agesMs;
    bool measuring = false;
    Camera().视频设备1->SetTickObserver([&](int64_t ns) {
        if (measuring) agesMs.push_back(ns / 1e6);
    });
    QTimer::singleShot(static_cast<int>(kWarmUpSeconds * 1000), qApp, [&] { measuring = true; });
    QTimer::singleShot(static_cast<int>((kWarmUpSeconds + seconds) * 1000), qApp,
                       [&] { measuring = false; });
    QTimer::singleShot(static_cast<int>((kWarmUpSeconds + seconds + kTailSeconds) * 1000), qApp,
                       [] { QCoreApplication::exit(0); });
    std::printf("%s\n", kReadyLine);
    std::fflush(stdout);
    QCoreApplication::exec();
    std::printf("%s %zu %.3f %.3f %.3f\n", kAgesLine, agesMs.size(), bench::Percentile(agesMs, 0.5),
                bench::Percentile(agesMs, 0.9), bench::Percentile(agesMs, 1.0));
    std::fflush(stdout);
    Camera().window->CloseFromCode();
    return 0;
}

bool MeasureCamera(const benchcamera::CameraSource& camera, double seconds) {
    std::printf("camera: %s\n", camera.name.c_str());
    std::fflush(stdout);
    const ProgramSide program = MeasureProgram(camera, seconds);
    const std::string toPixels =
        camera.source + " ! decodebin ! videoconvert ! video/x-raw,format=BGRx ! fakesink";
    const double baseline = MeasureGstLaunch(toPixels, seconds);
    const double alone = MeasureGstLaunch(camera.source + " ! fakesink", seconds);
    if (program.cpuPerSecond < 0) {
        std::printf("  the preview window did not run on this camera\n");
        return false;
    }
    std::printf("  CPU seconds per second        program %.3f", program.cpuPerSecond);
    if (baseline > 0) {
        std::printf(", gst-launch to BGRx %.3f, ratio %.2fx (goal <= 2x)\n", baseline,
                    program.cpuPerSecond / baseline);
    } else {
        std::printf(", gst-launch-1.0 could not be run\n");
    }
    if (alone >= 0 && baseline > alone) {
        std::printf(
            "  the camera itself              %.3f; beyond it program %.3f, gst-launch %.3f, "
            "ratio %.2fx\n",
            alone, program.cpuPerSecond - alone, baseline - alone,
            (program.cpuPerSecond - alone) / (baseline - alone));
    }
    std::printf(
        "  shown frame's age (taken -> shown) median %.1f ms, p90 %.1f ms, max %.1f ms, "
        "%zu ticks\n",
        program.medianMs, program.p90Ms, program.maxMs, program.ticks);
    std::printf("  median age / frame period      %.2f (goal <= 1)\n",
                program.medianMs / benchcamera::kFramePeriodMs);
    std::fflush(stdout);
    return true;
}

}  // namespace

int BenchPreview(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--window") == 0)
        return RunPreviewWindow(argv[0], std::max(1.0, std::atof(argv[2])));
    const double seconds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 10;

    std::vector<benchcamera::CameraSource> cameras;
    benchcamera::ScratchFolder scratch("preview");
    if (!benchcamera::ChosenCamera().source.empty()) {
        cameras.push_back(benchcamera::ChosenCamera());
    } else {
        const std::string photo =
            scratch.path().empty() ? std::string() : benchcamera::WriteCameraPhoto(scratch.path());
        if (photo.empty()) return 1;
        cameras = {benchcamera::StillPhotoCamera(photo), benchcamera::StillPhotoMjpegCamera(photo)};
    }
    std::printf(
        "preview in CameraWindow (412 x 309 video) against gst-launch-1.0, %.0f s each after "
        "%.0f s of warm-up, each side a process of its own\n",
        seconds, kWarmUpSeconds);
    bool ok = true;
    for (const auto& camera : cameras) ok = MeasureCamera(camera, seconds) && ok;
    return ok ? 0 : 1;
}
