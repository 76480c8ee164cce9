// pelmaro-bench jpegfit IMAGE TARGET_KB [RUNS]
//
// The JPG quality search three ways in one run: ours (FitJpegQuality on the decoded
// picture), the plain search (one whole encode per quality from 100 down) and ImageMagick's
// `convert IMAGE -define jpeg:extent=TARGET_KBkb out.jpg`. For each it prints quality,
// bytes, wall time, CPU time (all threads) and peak memory, each column the best of RUNS
// runs (default 3), every run in a child process of its own; then the ratios of ours to
// the other two. ImageMagick's figures include its start and its decoding of IMAGE; ours
// do not include our decode, which is printed on its own line and in a second ratio. Our
// peak is what the search adds to the held picture, printed also with the picture and as a
// ratio to the raw picture (4 bytes a pixel).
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
    std::printf("  %-20s quality %4d  bytes %8lld %s  wall %9.2f ms  cpu %9.2f ms  peak %8.1f MB\n",
                r.name, r.quality, r.bytes,
                r.bytes >= 0 && r.bytes <= target ? "(fits)   " : "(too big)", r.cost.wallMs,
                r.cost.cpuMs, r.cost.peakMb);
}

void Take(Row& r, const codec::JpegFit& fit) {
    if (fit.outcome == codec::JpegFit::Outcome::Fits) {
        r.quality = fit.quality;
        r.bytes = static_cast<long long>(fit.bytes.size());
    } else if (fit.outcome == codec::JpegFit::Outcome::TooLarge) {
        r.bytes = static_cast<long long>(fit.smallestBytes);
    }
}

}  // namespace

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
    bool stable = true;
    for (int run = 0; run < runs; ++run) {
        oursRow.cost.KeepBest(bench::CostInChild([&] {
            const codec::JpegFit fit = codec::FitJpegQuality(image, target, 0);
            return fit.quality == ours.quality && fit.bytes == ours.bytes;
        }));
        plainRow.cost.KeepBest(bench::CostInChild([&] {
            codec::FitJpegQualitySequential(
                codec::WholeFileEncoder([&image](int q) { return imaging::EncodeJpeg(image, q); }),
                target, 0);
            return true;
        }));
    }
    if (!oursRow.cost.ok) stable = false;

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
                stable ? "" : " (but a timed run of ours disagreed)");
    std::printf("  ours peak with the picture held: %.1f MB = %.2f x the raw picture\n",
                oursRow.cost.peakMb + rawMb, (oursRow.cost.peakMb + rawMb) / rawMb);
    std::printf("  ours / plain sequential: wall %.3f  cpu %.3f\n",
                oursRow.cost.wallMs / plainRow.cost.wallMs,
                oursRow.cost.cpuMs / plainRow.cost.cpuMs);
    if (magickRan) {
        const double decodeMs = decodeSeconds * 1000;
        std::printf(
            "  ours / ImageMagick: wall %.3f  cpu %.3f  (with our decode added: wall %.3f)\n",
            oursRow.cost.wallMs / magickRow.cost.wallMs, oursRow.cost.cpuMs / magickRow.cost.cpuMs,
            (oursRow.cost.wallMs + decodeMs) / magickRow.cost.wallMs);
        std::printf("  quality ours - ImageMagick: %+d\n", oursRow.quality - magickRow.quality);
    }
    return same && stable ? 0 : 1;
}
