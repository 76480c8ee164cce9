// pelmaro-bench jpegfit IMAGE TARGET_KB [RUNS]
//
// The JPG quality search three ways in one run: ours (FitJpegQuality on the decoded
// picture), the plain search (one whole encode per quality from 100 down) and ImageMagick's
// `convert IMAGE -define jpeg:extent=TARGET_KBkb out.jpg`. For each it prints quality,
// bytes, wall time, CPU time (all threads) and peak memory, each column the best of RUNS
// runs (default 3), every run in a process of its own started from nothing. ImageMagick's
// figures include its start and its decoding of IMAGE; our times do not include our decode,
// which is printed on its own line and in a second ratio. Our peaks are those of a whole
// process that decodes IMAGE, holds it as the program does and searches; beside them, the
// peak of one that only decodes and holds it, and what the search adds to that.
// When no quality fits, a row says so in words and gives the smallest size it reached.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench.h"
#include "bench/measure.h"
#include "codec/jpeg_fit.h"
#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Program(const char* preferred, const char* fallback) {
    return access(preferred, X_OK) == 0 ? preferred : fallback;
}

struct Row {
    const char* name = "";
    int quality = -1;
    long long bytes = -1;
    bench::Cost cost;
};

void Print(const Row& r, double target) {
    char quality[64];
    if (r.quality >= 0) {
        std::snprintf(quality, sizeof quality, "quality %4d", r.quality);
    } else {
        std::snprintf(quality, sizeof quality, "no quality fits");
    }
    const char* verdict = r.bytes < 0 ? "" : r.bytes <= target ? "(fits)" : "(smallest, too big)";
    std::printf("  %-20s %-16s bytes %8lld %-20s wall %9.2f ms  cpu %9.2f ms  peak %8.1f MB\n",
                r.name, quality, r.bytes, verdict, r.cost.wallMs, r.cost.cpuMs, r.cost.peakMb);
}

void Take(Row& r, const codec::JpegFit& fit) {
    if (fit.outcome == codec::JpegFit::Outcome::Fits) {
        r.quality = fit.quality;
        r.bytes = static_cast<long long>(fit.bytes.size());
    } else if (fit.outcome == codec::JpegFit::Outcome::TooLarge) {
        r.bytes = static_cast<long long>(fit.smallestBytes);
    }
}

// The measured works, each in a fresh process: the picture decoded and held (as the program
// holds it), then the search, timed alone.
bool DecodeHeld(const std::vector<std::string>& args, imaging::Image& image, double& target) {
    if (args.size() != 2) return false;
    image = imaging::DecodeFile(args[0]);
    target = std::strtod(args[1].c_str(), nullptr);
    bench::RestartWorkTiming();
    return !image.empty();
}

}  // namespace

PELMARO_BENCH_WORK(jpegfit_hold) {
    imaging::Image image;
    double target = 0;
    return DecodeHeld(args, image, target);
}

PELMARO_BENCH_WORK(jpegfit_ours) {
    imaging::Image image;
    double target = 0;
    if (!DecodeHeld(args, image, target)) return false;
    const codec::JpegFit fit = codec::FitJpegQuality(image, target, 0);
    return fit.outcome != codec::JpegFit::Outcome::EncoderFailed;
}

PELMARO_BENCH_WORK(jpegfit_plain) {
    imaging::Image image;
    double target = 0;
    if (!DecodeHeld(args, image, target)) return false;
    codec::FitJpegQualitySequential(
        codec::WholeFileEncoder([&image](int q) { return imaging::EncodeJpeg(image, q); }), target,
        0);
    return true;
}

int BenchJpegFit(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: pelmaro-bench jpegfit IMAGE TARGET_KB [RUNS]\n");
        return 2;
    }
    const std::string path = argv[1];
    const std::string kbText = argv[2];
    char* end = nullptr;
    const double kb = std::strtod(kbText.c_str(), &end);
    if (end == kbText.c_str() || *end != '\0' || !(kb > 0)) {
        std::fprintf(stderr, "pelmaro-bench jpegfit: TARGET_KB must be a positive number\n");
        return 2;
    }
    const int runs = argc == 4 ? std::max(1, std::atoi(argv[3])) : 3;
    const double target = kb * 1024.0;

    Clock::time_point t0 = Clock::now();
    const imaging::Image image = imaging::DecodeFile(path);
    const double decodeSeconds = SecondsSince(t0);
    if (image.empty()) {
        std::fprintf(stderr, "pelmaro-bench jpegfit: cannot decode %s\n", path.c_str());
        return 1;
    }
    const double rawMb = static_cast<double>(image.pixels.size()) * 4 / (1024.0 * 1024.0);
    std::printf(
        "jpegfit %s: %d x %d (raw %.1f MB), target %s KB = %.0f bytes, %u processors, best of %d\n",
        path.c_str(), image.width, image.height, rawMb, kbText.c_str(), target,
        std::thread::hardware_concurrency(), runs);
    std::printf("  decode (ours, not part of the searches below) %.2f ms\n", decodeSeconds * 1000);

    // The answers, once in this process; the costs in children.
    const codec::JpegFit ours = codec::FitJpegQuality(image, target, 0);
    const codec::JpegFit plain = codec::FitJpegQualitySequential(
        codec::WholeFileEncoder([&image](int q) { return imaging::EncodeJpeg(image, q); }), target,
        0);
    const bool same =
        plain.outcome == ours.outcome && plain.quality == ours.quality && plain.bytes == ours.bytes;

    Row oursRow, plainRow, magickRow;
    oursRow.name = "ours";
    plainRow.name = "plain sequential";
    magickRow.name = "ImageMagick extent";
    Take(oursRow, ours);
    Take(plainRow, plain);
    char targetText[64];
    std::snprintf(targetText, sizeof targetText, "%.17g", target);
    const std::vector<std::string> workArgs = {path, targetText};
    bench::Cost held;
    for (int run = 0; run < runs; ++run) {
        held.KeepBest(bench::CostInFreshProcess("jpegfit_hold", workArgs));
        oursRow.cost.KeepBest(bench::CostInFreshProcess("jpegfit_ours", workArgs));
        plainRow.cost.KeepBest(bench::CostInFreshProcess("jpegfit_plain", workArgs));
    }
    const bool stable = oursRow.cost.ok && plainRow.cost.ok && held.ok;

    // ImageMagick, in a private folder of its own.
    char folderTemplate[] = "/tmp/pelmaro-bench-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    bool magickRan = false;
    if (folder) {
        const std::string out = std::string(folder) + "/out.jpg";
        const std::string qualityFile = std::string(folder) + "/quality.txt";
        const std::string convert = Program("/usr/bin/convert", "convert");
        for (int run = 0; run < runs; ++run) {
            magickRow.cost.KeepBest(bench::CostOfProgram(
                {convert, path, "-define", "jpeg:extent=" + kbText + "kb", out}));
        }
        struct stat st;
        if (magickRow.cost.ok && stat(out.c_str(), &st) == 0) {
            magickRan = true;
            magickRow.bytes = static_cast<long long>(st.st_size);
            if (bench::CostOfProgram(
                    {Program("/usr/bin/identify", "identify"), "-format", "%Q", out}, qualityFile)
                    .ok) {
                imaging::Bytes text;
                if (imaging::ReadFileBytes(qualityFile, text)) {
                    magickRow.quality = std::atoi(std::string(text.begin(), text.end()).c_str());
                }
            }
        }
        unlink(out.c_str());
        unlink(qualityFile.c_str());
        rmdir(folder);
    }

    Print(oursRow, target);
    Print(plainRow, target);
    if (magickRan) {
        Print(magickRow, target);
    } else {
        std::printf("  %-20s could not be run\n", magickRow.name);
    }
    std::printf("  ours = plain sequential (quality and bytes): %s%s\n", same ? "yes" : "NO",
                stable ? "" : " (but a measured run failed)");
    std::printf(
        "  a process that only decodes and holds the picture: peak %.1f MB (nothing at all: "
        "%.1f MB)\n",
        held.peakMb, bench::PeakOfNothing());
    std::printf("  ours adds to the held picture: %.1f MB = %.2f x the raw picture (%.1f MB)\n",
                oursRow.cost.peakMb - held.peakMb, (oursRow.cost.peakMb - held.peakMb) / rawMb,
                rawMb);
    std::printf("  ours / plain sequential: wall %.3f  cpu %.3f\n",
                oursRow.cost.wallMs / plainRow.cost.wallMs,
                oursRow.cost.cpuMs / plainRow.cost.cpuMs);
    if (magickRan) {
        const double decodeMs = decodeSeconds * 1000;
        std::printf(
            "  ours / ImageMagick: wall %.3f  cpu %.3f  (with our decode added: wall %.3f)\n",
            oursRow.cost.wallMs / magickRow.cost.wallMs, oursRow.cost.cpuMs / magickRow.cost.cpuMs,
            (oursRow.cost.wallMs + decodeMs) / magickRow.cost.wallMs);
        if (oursRow.quality >= 0 && magickRow.quality >= 0) {
            std::printf("  quality ours - ImageMagick: %+d\n", oursRow.quality - magickRow.quality);
        } else if (oursRow.quality < 0) {
            std::printf("  quality ours - ImageMagick: none, no quality of ours fits the target\n");
        } else {
            std::printf("  quality ours - ImageMagick: none, ImageMagick reports no quality\n");
        }
    }
    return same && stable ? 0 : 1;
}
