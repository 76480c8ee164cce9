// pelmaro-bench paste FILE: Ctrl+V of the photo on the clipboard until the view is ready,
// against decoding FILE, measured in the same run. Two clipboards: a picture put there by a
// Qt program (this one's Ctrl+C among them) and a PNG file as browsers and GIMP offer it.
#include <QClipboard>
#include <QMimeData>
#include <cstdio>
#include <cstdlib>

#include "bench/bench.h"
#include "bench/bench_photo.h"
#include "bench/offscreen_app.h"
#include "codec/picture_qimage.h"
#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"
#include "workspace/main_window.h"
#include "workspace/records.h"
#include "workspace/view_keys.h"

namespace {

constexpr int kKeyV = 86;
constexpr int kCtrl = 1;

}  // namespace

int BenchPaste(int argc, char** argv) {
    const char* path = bench::FileArgument(argc, argv, "paste FILE");
    if (!path) return 2;
    bench::OffscreenApp app(argv[0]);

    double decodeMs = 0;
    const imaging::Image decoded = bench::DecodeForBench(path, 3, &decodeMs);
    if (decoded.empty()) return 1;
    LoadMainWindow(false);
    QClipboard* clipboard = QGuiApplication::clipboard();

    clipboard->setImage(ToQImage(decoded));
    const double qtMs = bench::BestMs(3, [] { OnViewPanelKeyDown(kKeyV, kCtrl); });
    const bool qtOk = PictureView.pictureHandle.width() == decoded.width;

    const imaging::Bytes png = imaging::EncodePng(decoded);
    auto* data = new QMimeData;
    data->setData("image/png", QByteArray(reinterpret_cast<const char*>(png.data()),
                                          static_cast<qsizetype>(png.size())));
    clipboard->setMimeData(data);
    PictureView.pictureHandle = QImage();
    const double pngMs = bench::BestMs(2, [] { OnViewPanelKeyDown(kKeyV, kCtrl); });
    const bool pngOk = PictureView.pictureHandle.width() == decoded.width;

    std::printf("picture               %d x %d\n", decoded.width, decoded.height);
    std::printf("decode FILE           %9.2f ms\n", decodeMs);
    std::printf("paste, Qt picture     %9.2f ms  ratio to decode %.3f (goal <= 1.5)%s\n", qtMs,
                qtMs / decodeMs, qtOk ? "" : "  FAILED");
    std::printf("paste, image/png      %9.2f ms  ratio to decode %.3f%s\n", pngMs, pngMs / decodeMs,
                pngOk ? "" : "  FAILED");
    return 0;
}
