// pelmaro-bench save FILE [WIDTH HEIGHT TARGET_KB RUNS]: the whole save of the framed region
// as the user pays it, from the view with FILE's photo in it and the output size typed into
// the size boxes (default 4000 x 5600, the window grown to hold the frame), through the save
// dialog (answered by the bench) to the file on disk, against the encoding alone of the same
// frame: for a JPG the quality search within TARGET_KB (default 1024), for PNG and BMP one
// encoding. Each save and each encoding runs in a fresh process of its own (the measured work
// `save`), the two alternating, and the memory it added is set against the raw frame (4 bytes
// a pixel).
#include <unistd.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/measure.h"
#include "bench/offscreen_app.h"
#include "codec/gdiplus_session.h"
#include "codec/jpeg_fit.h"
#include "codec/picture_qimage.h"
#include "codec/records.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/drawing_panel.h"
#include "platform/gui/edit_box.h"
#include "platform/gui/geometry.h"
#include "platform/imaging/decode.h"
#include "workspace/frame_capture.h"
#include "workspace/main_window.h"
#include "workspace/open_picture.h"
#include "workspace/records.h"
#include "workspace/save_region.h"

namespace {

struct Run {
    double ms = 0, peakMb = 0;
    long long bytes = 0;
    int quality = -1;
    std::string frame;
    bool ok = false;
};

Run InAProcessOfItsOwn(const std::vector<std::string>& args) {
    Run run;
    std::string output;
    const bench::Cost cost = bench::CostInFreshProcess("save", args, {.output = &output});
    int fields = 0;
    size_t start = 0;
    while (start < output.size()) {
        const size_t end = std::min(output.find('\n', start), output.size());
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        if (line.rfind("frame ", 0) == 0) run.frame = line;
        if (line.rfind("saved ", 0) == 0)
            fields =
                std::sscanf(line.c_str(), "saved %lld bytes quality %d", &run.bytes, &run.quality);
    }
    run.ms = cost.wallMs;
    run.peakMb = cost.addedMb;
    run.ok = cost.ok && fields == 2;
    return run;
}

}  // namespace

// save FILE WIDTH HEIGHT TARGET_KB FORMAT WHAT: the view with FILE's photo and the frame at
// that output size, then either one save into a file of that format ("jpg", "png", "bmp";
// WHAT "save") or the encoding alone of the frame's pixels, captured beforehand (WHAT
// "encode"), each timed, its added memory measured.
PELMARO_BENCH_WORK(save) {
    if (args.size() != 6) return false;
    const std::string format = args[4];
    const bool save = args[5] == "save";
    static char program[] = "pelmaro-bench";
    bench::OffscreenApp app(program);
    LoadMainWindow(false);
    MainWindowUi& ui = Main();
    gui::DialogScript script;
    // The output size, typed into the size boxes: the window grows to hold the frame.
    ui.像宽编辑框->SetTextFromCode(QString::fromStdString(args[1]));
    ui.像高编辑框->SetTextFromCode(QString::fromStdString(args[2]));
    ui.数值编辑框->SetTextFromCode(QString::fromStdString(args[3]));
    if (!script.Shown().empty()) {
        std::fprintf(stderr, "save: the size was refused: %s\n",
                     script.Last().text.toStdString().c_str());
        return false;
    }
    // The photo opened into the view, fitted as an open fits it.
    QImage picture = ToQImage(imaging::DecodeFile(args[0]));
    if (picture.isNull()) return false;
    ShowNewPicture(std::move(picture));

    char folder[] = "/tmp/pelmaro-bench-save-XXXXXX";
    if (!mkdtemp(folder)) return false;
    const std::string out = std::string(folder) + "/head." + format;
    script.Path(QString::fromStdString(out));
    long long bytes = -1;
    int quality = -1;
    if (save) {
        bench::RestartWorkTiming();
        SaveFramedRegion();
        bench::EndWorkTiming();
        if (FILE* f = std::fopen(out.c_str(), "rb")) {
            std::fseek(f, 0, SEEK_END);
            bytes = std::ftell(f);
            std::fclose(f);
        }
        unlink(out.c_str());
        if (bytes <= 0 || script.Shown().size() != 1) {
            std::fprintf(stderr, "save: nothing saved%s%s\n", script.Shown().size() > 1 ? ": " : "",
                         script.Shown().size() > 1 ? script.Last().text.toStdString().c_str() : "");
        }
    } else if (HoldGdiPlusBitmap(CaptureFramedPixels())) {
        bench::RestartWorkTiming();
        if (format == "jpg") {
            const codec::JpegFit fit =
                codec::FitJpegQuality(*GdiPlusState.bitmap, CaptureFrame.jpgTargetBytes, 0);
            quality = fit.quality;
            bytes = static_cast<long long>(fit.bytes.size());
        } else {
            bytes = static_cast<long long>(
                EncodeGdiPlusBitmap(format == "png" ? kEncoderPng : kEncoderBmp, 0, false).size());
        }
        bench::EndWorkTiming();
    }
    rmdir(folder);
    if (bytes <= 0) return false;
    std::printf("frame %d x %d in a %d x %d view, zoom %.4f\n", CaptureFrame.width,
                CaptureFrame.height, gui::Width(ui.可视画板), gui::Height(ui.可视画板),
                PictureView.zoom);
    std::printf("saved %lld bytes quality %d\n", bytes, quality);
    return true;
}

int BenchSave(int argc, char** argv) {
    const char* path = bench::FileArgument(argc, argv, "save FILE [WIDTH HEIGHT TARGET_KB RUNS]");
    if (!path) return 2;
    const std::string width = argc >= 3 ? argv[2] : "4000";
    const std::string height = argc >= 4 ? argv[3] : "5600";
    const std::string targetKb = argc >= 5 ? argv[4] : "1024";
    const int runs = argc >= 6 ? std::max(1, std::atoi(argv[5])) : 5;
    const double rawMb =
        std::atof(width.c_str()) * std::atof(height.c_str()) * 4 / (1024.0 * 1024.0);

    std::printf(
        "frame %s x %s (raw %.1f MB), JPG target %s KB, %d runs each, every run a fresh "
        "process\n",
        width.c_str(), height.c_str(), rawMb, targetKb.c_str(), runs);
    const struct {
        const char* format;
        const char* baseline;
        const char* goal;
    } formats[] = {
        {"jpg", "quality search alone", " (goal <= 1.3)"},
        {"png", "PNG encoding alone", ""},
        {"bmp", "BMP encoding alone", ""},
    };
    for (const auto& f : formats) {
        std::vector<double> saves, encodes, savePeaks, encodePeaks;
        Run last;
        // The two alternate, so that the machine's load falls on both alike.
        for (int i = 0; i < runs; ++i) {
            const Run s = InAProcessOfItsOwn({path, width, height, targetKb, f.format, "save"});
            const Run e = InAProcessOfItsOwn({path, width, height, targetKb, f.format, "encode"});
            if (s.ok) {
                saves.push_back(s.ms);
                savePeaks.push_back(s.peakMb);
                last = s;
            }
            if (e.ok) {
                encodes.push_back(e.ms);
                encodePeaks.push_back(e.peakMb);
                last.quality = e.quality;
            }
        }
        if (saves.empty() || encodes.empty()) {
            std::printf("%s: FAILED, no run saved a file\n", f.format);
            continue;
        }
        const bench::Spread s = bench::SpreadOf(saves), e = bench::SpreadOf(encodes);
        const bench::Spread sp = bench::SpreadOf(savePeaks), ep = bench::SpreadOf(encodePeaks);
        std::printf("%s (%lld bytes%s), %s:\n", f.format, last.bytes,
                    last.quality >= 0 ? (", quality " + std::to_string(last.quality)).c_str() : "",
                    last.frame.c_str());
        std::printf("  whole save             best %8.1f  median %8.1f  worst %8.1f ms\n", s.best,
                    s.median, s.worst);
        std::printf("  %-22s best %8.1f  median %8.1f  worst %8.1f ms\n", f.baseline, e.best,
                    e.median, e.worst);
        std::printf("  save / encoding        best %8.2f  median %8.2f%s\n", s.best / e.best,
                    s.median / e.median, f.goal);
        std::printf("  peak added, save       %.1f MB (%.2f x raw; worst %.1f MB)  (goal <= 2)\n",
                    sp.best, sp.best / rawMb, sp.worst);
        std::printf("  peak added, encoding   %.1f MB over the held frame (%.2f x raw with it)\n",
                    ep.best, (ep.best + rawMb) / rawMb);
    }
    return 0;
}
