// Steps of the benches that work on one photo in MainWindow.
#include <cstdio>

#include "bench/bench_photo.h"
#include "codec/picture_qimage.h"
#include "platform/imaging/decode.h"
#include "workspace/main_window.h"
#include "workspace/picture_view.h"
#include "workspace/records.h"

namespace bench {

imaging::Image DecodeForBench(const char* path, int runs, double* decodeMs) {
    imaging::Image decoded;
    // Each run overwrites the same image, so the last decode is returned, whichever was fastest;
    // with runs at 0 nothing is decoded and the time stays 1e300.
    const double ms = BestMs(runs, [&] { decoded = imaging::DecodeFile(path); });
    // Written even when decoding failed, so callers check the image for empty before using the
    // time.
    if (decodeMs) *decodeMs = ms;
    if (decoded.empty())
        std::fprintf(stderr, "pelmaro-bench: %s is no picture we can read\n", path);
    return decoded;
}

void ShowPictureFitted(QImage picture) {
    PictureView.pictureHandle = std::move(picture);
    PictureView.hasPicture = 1;
    PictureView.hScrollFraction = 0.5;
    PictureView.vScrollFraction = 0.5;
    // Sets the zoom only; the caller runs RebuildView itself, which lets the rebuild bench time
    // that first draw.
    FitZoomToView();
}

void LoadWindowWithPicture(const imaging::Image& picture) {
    // Comes first, as the fit needs the window's view.
    LoadMainWindow(false);
    ShowPictureFitted(ToQImage(picture));
}

}  // namespace bench
