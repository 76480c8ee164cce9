// pelmaro-bench rebuild FILE: the cost of redrawing the view from a picture, against the
// cost of decoding that picture, measured in the same run.
#include <cstdio>
#include <cstdlib>

#include "bench/bench.h"
#include "codec/picture_qimage.h"
#include "platform/imaging/decode.h"
#include "workspace/picture_view.h"
#include "workspace/main_window.h"
#include "workspace/records.h"


int BenchRebuild(int argc, char** argv) {
    const char* path = FileArgument(argc, argv, "rebuild FILE");
    if (!path) return 2;
    BenchApplication app(argv[0]);

    double decodeMs = 0;
    const imaging::Image decoded = DecodeForBench(path, 3, &decodeMs);
    if (decoded.empty()) return 1;

    LoadWindowWithPicture(decoded);
    const double fitted = PictureView.zoom;
    const double fittedMs = BestMs(5, [] { RebuildView(); });
    const int fittedW = PictureView.zoomedWidth, fittedH = PictureView.zoomedHeight;
    PictureView.zoom = 1.0;
    const double unitMs = BestMs(5, [] { RebuildView(); });

    std::printf("picture           %d x %d\n", decoded.width, decoded.height);
    std::printf("decode            %9.2f ms\n", decodeMs);
    std::printf("rebuild fitted    %9.2f ms  (zoom %.4f, %d x %d)  ratio to decode %.3f\n", fittedMs,
                fitted, fittedW, fittedH, fittedMs / decodeMs);
    std::printf("rebuild zoom 1.0  %9.2f ms  ratio to decode %.3f\n", unitMs, unitMs / decodeMs);
    return 0;
}
