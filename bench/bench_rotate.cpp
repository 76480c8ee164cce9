// pelmaro-bench rotate FILE: the whole quarter turn of the toolbar (scratch BMP of the picture,
// the turn, loading the turned picture, rebuilding the view) against ImageMagick turning the
// same BMP (`convert in.bmp -rotate 90 out.bmp`), measured in the same run.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench.h"
#include "bench/bench_photo.h"
#include "bench/measure.h"
#include "bench/offscreen_app.h"
#include "codec/picture_qimage.h"
#include "platform/gui/drawing_panel.h"
#include "platform/imaging/decode.h"
#include "workspace/main_window.h"
#include "workspace/picture_view.h"
#include "workspace/records.h"
#include "workspace/rotation.h"

namespace {

bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int BenchRotate(int argc, char** argv) {
    const char* path = bench::FileArgument(argc, argv, "rotate FILE");
    if (!path) return 2;
    bench::OffscreenApp app(argv[0]);

    const imaging::Image decoded = bench::DecodeForBench(path, 1, nullptr);
    if (decoded.empty()) return 1;
    bench::LoadWindowWithPicture(decoded);
    RebuildView();

    // Clockwise and back, so every run turns a picture of the same shape.
    float angle = 90.0f;
    const double turnMs = bench::BestMs(4, [&] {
        RotatePicture(angle);
        angle = -angle;
    });

    const std::string in = AppState.tempDir + "bench-in.bmp";
    const std::string out = AppState.tempDir + "bench-out.bmp";
    if (!WriteAll(in, gui::BmpFileOf(PictureView.pictureHandle))) {
        std::fprintf(stderr, "pelmaro-bench: cannot write %s\n", in.c_str());
        return 1;
    }
    bench::Cost magick;
    for (int i = 0; i < 3; ++i)
        magick.KeepBest(bench::CostOfProgram({"convert", in, "-rotate", "90", out}));
    const double magickMs = magick.wallMs;
    const bool converted = magick.ok;
    std::remove(in.c_str());
    std::remove(out.c_str());

    std::printf("picture              %d x %d\n", decoded.width, decoded.height);
    std::printf("toolbar quarter turn %9.2f ms  (zoom %.4f)\n", turnMs, PictureView.zoom);
    if (!converted) {
        std::printf("convert -rotate 90   not available\n");
        return 0;
    }
    std::printf("convert -rotate 90   %9.2f ms\n", magickMs);
    std::printf("ratio turn / convert %9.3f  (goal <= 0.5)\n", turnMs / magickMs);
    return 0;
}
