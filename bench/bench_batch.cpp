// pelmaro-bench batchshot / batchsoak N: batch shots through a real camera window on a
// 1280 x 720 camera at 30 frames/s (PELMARO_CAMERA_SOURCE, when set, chooses the camera),
// frame 358 x 441, JPG target 30 KB.
//
//   batchshot    press -> photo file closed, median of 50 shots in naming mode 1, as a ratio to
//                one frame period: in an empty folder, then in one holding 0001 to 10000. Unless
//                PELMARO_CAMERA_SOURCE chooses one, on two cameras, each in a process of its
//                own: the test pattern, and a photo held still before the camera (its JPGs
//                take the quality search further down, as real faces do).
//   batchsoak N  N shots in naming mode 0 as fast as they go: the number of distinct files,
//                and peak RSS after the first 100 shots and at the end.
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/bench_camera.h"
#include "bench/measure.h"
#include "bench/offscreen_app.h"
#include "camera/batch_naming.h"
#include "camera/camera_window.h"
#include "camera/records.h"
#include "platform/files/files.h"
#include "platform/gui/edit_box.h"
#include "platform/gui/fatal.h"
#include "workspace/main_window.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Session {
    std::string scratch;  // settings and photos live here for the run
};

// A private scratch folder with the settings file, MainWindow and CameraWindow on the live
// source at 358 x 441 / 30 KB, batch mode ticked. False when the camera window shows nothing.
bool OpenBatchCamera(Session& s) {
    char pattern[] = "/tmp/pelmaro-bench-batch-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    s.scratch = std::string(pattern) + "/";
    SetSettingsFolderForTesting(s.scratch);
    if (!benchcamera::OpenCameraOnLiveSource()) return false;
    Main().像宽编辑框->SetTextFromCode(QStringLiteral("358"));
    Main().像高编辑框->SetTextFromCode(QStringLiteral("441"));
    Main().数值编辑框->SetTextFromCode(QStringLiteral("30"));
    if (!QTest::qWaitFor([] { return !Camera().视频设备1->RenderedFrame().isNull(); }, 10000))
        return false;
    Camera().批量速拍选择框->click();  // as the user ticks it
    return BatchSession.batchModeOn == 1;
}

std::string MakeFolder(const Session& s, const char* name) {
    const std::string folder = s.scratch + name;
    fs::create_directory(folder);
    return folder;
}

// Press -> photo file closed, in ms.
double TimedShot() {
    return bench::TimeMs([] { Camera().拍照按钮->click(); });
}

size_t FileCount(const std::string& folder) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(folder)) n += e.is_regular_file() ? 1 : 0;
    return n;
}

void Finish(const Session& s) {
    if (CameraPreview.windowOpen == 1) Camera().window->CloseFromCode();
    std::error_code ignored;
    fs::remove_all(s.scratch, ignored);
}

// The application with the batch camera open in a naming mode (JPG, no shutter sound), then
// `measure` on it; the exit status.
int RunWithBatchCamera(char* program, int namingMode,
                       const std::function<void(Session&)>& measure) {
    benchcamera::UseTestPatternUnlessChosen();
    bench::OffscreenApp app(program);
    Session s;
    if (!OpenBatchCamera(s)) {
        std::fprintf(stderr, "pelmaro-bench: the camera window shows no frame\n");
        return 1;
    }
    BatchSettings.namingMode = namingMode;
    BatchSettings.format = ".JPG";
    BatchSettings.shutterSound = 0;
    measure(s);
    Finish(s);
    return 0;
}

// The bytes of the photo of median size in `folder`.
std::vector<uint8_t> MedianPhoto(const std::string& folder) {
    std::vector<std::pair<uintmax_t, fs::path>> photos;
    for (const auto& e : fs::directory_iterator(folder))
        photos.emplace_back(e.file_size(), e.path());
    if (photos.empty()) return {};
    std::sort(photos.begin(), photos.end());
    std::ifstream in(photos[photos.size() / 2].second, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

// The median time of the photo's create alone (no replace, flushed to the disk, as a shot
// writes it) in `folder`, over `runs` new names: what the disk costs every shot.
double SafeWriteMs(const std::string& folder, const std::vector<uint8_t>& bytes, int runs) {
    std::vector<double> ms;
    for (int i = 0; i <= runs; ++i) {
        const std::string path = folder + "/" + SequenceNumberText(i + 1) + ".JPG";
        const double took = bench::TimeMs([&] { CreateNewFileExclusive(path, bytes); });
        if (i > 0) ms.push_back(took);
    }
    return bench::Percentile(ms, 0.5);
}

void MeasureShots(Session& s) {
    constexpr int kShots = 50;
    auto run = [&](const std::string& folder) {
        BatchSettings.saveDir = folder;
        std::vector<double> ms;
        TimedShot();  // warm-up, not counted
        for (int i = 0; i < kShots; ++i) ms.push_back(TimedShot());
        return bench::Percentile(ms, 0.5);
    };
    const std::string emptyFolder = MakeFolder(s, "empty");
    const double empty = run(emptyFolder);
    const std::string full = MakeFolder(s, "full");
    for (int n = 1; n <= 10000; ++n) std::ofstream(full + "/" + SequenceNumberText(n) + ".JPG");
    const double crowded = run(full);
    const std::vector<uint8_t> photo = MedianPhoto(emptyFolder);
    const double write = SafeWriteMs(MakeFolder(s, "write"), photo, kShots);

    std::printf(
        "frame 358 x 441, JPG target 30 KB, source 1280 x 720 at 30 frames/s (period %.2f ms)\n",
        benchcamera::kFramePeriodMs);
    std::printf(
        "press -> file closed, median of %d, empty folder      %8.2f ms  ratio to frame period "
        "%.3f\n",
        kShots, empty, empty / benchcamera::kFramePeriodMs);
    std::printf(
        "press -> file closed, median of %d, 10,000 photos     %8.2f ms  ratio to frame period "
        "%.3f\n",
        kShots, crowded, crowded / benchcamera::kFramePeriodMs);
    std::printf("10,000 photos / empty folder                                       ratio %.3f\n",
                crowded / empty);
    std::printf(
        "of which the disk: the same create of a %4.1f KB photo alone %8.2f ms  ratio to frame "
        "period %.3f\n",
        photo.size() / 1024.0, write, write / benchcamera::kFramePeriodMs);
}

void MeasureSoak(Session& s, int shots) {
    BatchSettings.saveDir = MakeFolder(s, "soak");

    long rssAfter100 = 0;
    const auto t0 = Clock::now();
    for (int i = 1; i <= shots; ++i) {
        Camera().拍照按钮->click();
        QApplication::processEvents();  // frames keep arriving as they would between presses
        if (i == 100) rssAfter100 = bench::StatusKb("VmHWM");
        if (i == shots / 2)
            std::printf("peak RSS after %d shots %ld KB\n", i, bench::StatusKb("VmHWM"));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const long rssEnd = bench::StatusKb("VmHWM");
    const size_t files = FileCount(BatchSettings.saveDir);
    std::printf("shots %d in %.1f s (%.1f per second), distinct files %zu%s\n", shots, seconds,
                shots / seconds, files,
                files == static_cast<size_t>(shots) ? "" : "  <-- MISSING PHOTOS");
    std::printf("peak RSS after 100 shots %ld KB, at the end %ld KB, ratio %.3f\n", rssAfter100,
                rssEnd, static_cast<double>(rssEnd) / rssAfter100);
}

}  // namespace

int BenchBatchShot(int argc, char** argv) {
    const benchcamera::CameraSource chosen = benchcamera::ChosenCamera();
    if (!chosen.source.empty()) {
        std::printf("camera: %s\n", chosen.name.c_str());
        return RunWithBatchCamera(argv[0], 1, MeasureShots);
    }
    benchcamera::ScratchFolder scratch("batchshot");
    const std::string photo =
        scratch.path().empty() ? std::string() : benchcamera::WriteCameraPhoto(scratch.path());
    if (photo.empty()) return 1;
    return benchcamera::RunOncePerCamera(
        argc, argv, {benchcamera::TestPatternCamera(), benchcamera::StillPhotoCamera(photo)});
}

int BenchBatchSoak(int argc, char** argv) {
    const int shots = argc >= 2 ? std::atoi(argv[1]) : 0;
    if (shots < 100) {
        std::fprintf(stderr, "usage: pelmaro-bench batchsoak N   (N >= 100)\n");
        return 2;
    }
    return RunWithBatchCamera(argv[0], 0, [shots](Session& s) { MeasureSoak(s, shots); });
}
