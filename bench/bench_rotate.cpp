// pelmaro-bench rotate FILE: the whole quarter turn of the toolbar (scratch BMP of the picture,
// the turn, loading the turned picture, rebuilding the view) against ImageMagick turning the
// same BMP (`convert in.bmp -rotate 90 out.bmp`), measured in the same run.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench.h"
#include "codec/picture_qimage.h"
#include "platform/gui/drawing_panel.h"
#include "platform/gui/fatal.h"
#include "platform/imaging/decode.h"
#include "workspace/main_window.h"
#include "workspace/picture_view.h"
#include "workspace/records.h"
#include "workspace/rotation.h"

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

bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int BenchRotate(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pelmaro-bench rotate FILE\n");
        return 2;
    }
    const char* path = argv[1];
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    gui::Application app(qtArgc, qtArgv);

    const imaging::Image decoded = imaging::DecodeFile(path);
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
    RebuildView();

    // Clockwise and back, so every run turns a picture of the same shape.
    float angle = 90.0f;
    const double turnMs = BestMs(4, [&] {
        RotatePicture(angle);
        angle = -angle;
    });

    const std::string in = AppState.tempDir + "bench-in.bmp";
    const std::string out = AppState.tempDir + "bench-out.bmp";
    if (!WriteAll(in, gui::BmpFileOf(PictureView.pictureHandle))) {
        std::fprintf(stderr, "pelmaro-bench: cannot write %s\n", in.c_str());
        return 1;
    }
    const std::string command = "convert '" + in + "' -rotate 90 '" + out + "'";
    int status = 0;
    const double magickMs = BestMs(3, [&] { status = std::system(command.c_str()); });
    std::remove(in.c_str());
    std::remove(out.c_str());

    std::printf("picture              %d x %d\n", decoded.width, decoded.height);
    std::printf("toolbar quarter turn %9.2f ms  (zoom %.4f)\n", turnMs, PictureView.zoom);
    if (status != 0) {
        std::printf("convert -rotate 90   not available (status %d)\n", status);
        return 0;
    }
    std::printf("convert -rotate 90   %9.2f ms\n", magickMs);
    std::printf("ratio turn / convert %9.3f  (goal <= 0.5)\n", turnMs / magickMs);
    return 0;
}
