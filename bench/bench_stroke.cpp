// pelmaro-bench stroke FILE: the pen on a real photo in a 1000 x 800 view. One held pen move
// (a segment on DisplayPanel, then DisplayPanel copied onto ViewPanel with the frame) against
// one plain copy of an image of the view's size; the commit of a stroke into the picture, the
// release that ends it, against decoding FILE, at the fitted zoom and at zoom 1 (the photo at
// its own size, scrolled to its middle, as the view holds it after an open).
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench.h"
#include "bench/bench_photo.h"
#include "bench/offscreen_app.h"
#include "codec/picture_qimage.h"
#include "platform/gui/fatal.h"
#include "platform/gui/geometry.h"
#include "platform/imaging/decode.h"
#include "workspace/edit_tool_window.h"
#include "workspace/main_window.h"
#include "workspace/picture_view.h"
#include "workspace/records.h"
#include "workspace/view_pointer.h"

namespace {

constexpr int kViewWidth = 1000;
constexpr int kViewHeight = 800;

using bench::TimeMs;

double Median(const std::vector<double>& v) { return bench::Percentile(v, 0.5); }

void ShowFitted(const QImage& picture) {
    bench::ShowPictureFitted(picture);
    RebuildView();
}

}  // namespace

int BenchStroke(int argc, char** argv) {
    const char* path = bench::FileArgument(argc, argv, "stroke FILE");
    if (!path) return 2;
    bench::OffscreenApp app(argv[0]);

    imaging::Image decoded;
    std::vector<double> decodes;
    for (int i = 0; i < 5; ++i)
        decodes.push_back(TimeMs([&] { decoded = imaging::DecodeFile(path); }));
    if (decoded.empty()) {
        std::fprintf(stderr, "pelmaro-bench: %s is no picture we can read\n", path);
        return 1;
    }
    const double decodeMs = Median(decodes);

    LoadMainWindow(false);
    MainWindowUi& ui = Main();
    gui::Place(ui.可视画板, gui::Left(ui.可视画板), gui::Top(ui.可视画板), kViewWidth, kViewHeight);
    gui::Place(ui.显图画板, gui::Left(ui.显图画板), gui::Top(ui.显图画板), kViewWidth, kViewHeight);
    const QImage picture = ToQImage(decoded);
    ShowFitted(picture);
    const double zoom = PictureView.zoom;

    // The baseline: one plain copy of an image of the view's size.
    const QImage source = std::as_const(*ui.显图画板).Bitmap().copy();
    QImage target(source.size(), source.format());
    std::vector<double> copies;
    for (int i = 0; i < 200; ++i) {
        copies.push_back(TimeMs([&] {
            for (int y = 0; y < source.height(); ++y)
                std::memcpy(target.scanLine(y), source.constScanLine(y),
                            size_t(source.bytesPerLine()));
        }));
    }
    const double copyMs = Median(copies);

    // Held pen moves of a 5-pixel pen across the view.
    EditTools.penOn = 1;
    Tools().线宽编辑框->setText(QStringLiteral("5"));
    std::vector<double> moves;
    OnViewPanelMouseDown(100, 100, 0);
    for (int i = 1; i <= 400; ++i) {
        const int x = 100 + (i * 7) % 800, y = 100 + (i * 3) % 600;
        moves.push_back(TimeMs([&] { OnViewPanelMouseMove(x, y, 0); }));
    }
    const double moveMs = Median(moves);

    // Commits of a stroke: each from the fitted view of the photo, as after its first stroke.
    std::vector<double> commits;
    for (int i = 0; i < 7; ++i) {
        ShowFitted(picture);
        OnViewPanelMouseMove(300, 300, 0);
        commits.push_back(TimeMs([] { OnViewPanelMouseUp(300, 300, 0); }));
        PictureView.leftButtonHeld = 1;
    }
    PictureView.leftButtonHeld = 0;
    const double commitMs = Median(commits);

    // Strokes at zoom 1, one after another, on a picture the view alone holds (as an open
    // leaves it; a copy the bench kept would make every first write copy the picture).
    PictureView.pictureHandle = picture.copy();
    PictureView.zoom = 1.0;
    PictureView.hScrollFraction = 0.5;
    PictureView.vScrollFraction = 0.5;
    RebuildView();
    std::vector<double> zoomOneCommits;
    for (int i = 0; i < 7; ++i) {
        OnViewPanelMouseDown(200 + i * 20, 200, 0);
        OnViewPanelMouseMove(400 + i * 20, 500, 0);
        zoomOneCommits.push_back(TimeMs([&] { OnViewPanelMouseUp(400 + i * 20, 500, 0); }));
    }
    const double zoomOneMs = Median(zoomOneCommits);
    const bool zoomOneOk =
        PictureView.zoom == 1.0 && PictureView.pictureHandle.size() == picture.size() &&
        PictureView.pictureHandle.pixel(PictureView.sourceX + 400, PictureView.sourceY + 500 - 1) !=
            picture.pixel(PictureView.sourceX + 400, PictureView.sourceY + 500 - 1);

    std::printf("picture             %d x %d, fitted zoom %.4f in a %d x %d view\n", decoded.width,
                decoded.height, zoom, kViewWidth, kViewHeight);
    std::printf("decode              %9.3f ms (median of 5)\n", decodeMs);
    std::printf("plain view copy     %9.3f ms (median of 200)\n", copyMs);
    std::printf(
        "held pen move       %9.3f ms (median of 400)  ratio to plain copy %.2f  (goal <= 3)\n",
        moveMs, moveMs / copyMs);
    std::printf(
        "commit, fitted zoom %9.3f ms (median of 7)    ratio to decode %.3f  (goal <= 0.05)\n",
        commitMs, commitMs / decodeMs);
    std::printf(
        "commit, zoom 1      %9.3f ms (median of 7)    ratio to decode %.3f  (goal <= 0.05)%s\n",
        zoomOneMs, zoomOneMs / decodeMs,
        zoomOneOk ? "" : "  FAILED: the stroke is not in the picture");
    return 0;
}
