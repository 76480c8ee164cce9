// pelmaro-bench decode FILE: decodes the file (read and decode, as opening a picture
// does) several times and prints its size (or "none") and the median time; for a JPEG also
// the median time of `djpeg -outfile /dev/null FILE` in the same run, and the ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/bench.h"
#include "platform/imaging/decode.h"

namespace {

constexpr int kRuns = 9;

double MedianMs(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

template <typename F>
double TimeMs(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Runs djpeg once on the file; false when it cannot be started or fails.
bool RunDjpeg(const char* path) {
    char arg0[] = "djpeg", arg1[] = "-outfile", arg2[] = "/dev/null";
    char* argv[] = {arg0, arg1, arg2, const_cast<char*>(path), nullptr};
    return RunProgram(argv);
}

}  // namespace

int BenchDecode(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pelmaro-bench decode FILE\n");
        return 2;
    }
    const char* path = argv[1];
    imaging::Bytes bytes;
    if (!imaging::ReadFileBytes(path, bytes)) {
        std::fprintf(stderr, "pelmaro-bench: cannot read %s\n", path);
        return 1;
    }
    const imaging::Format format = imaging::SniffFormat(bytes.data(), bytes.size());

    imaging::Image image = imaging::Decode(bytes);  // warm-up, and the size to print
    if (image.empty()) {
        std::printf("none\n");
    } else {
        std::printf("%dx%d\n", image.width, image.height);
    }
    // For a JPEG the two decoders take turns, so that both see the same machine load.
    const bool withDjpeg = format == imaging::Format::Jpeg && RunDjpeg(path);  // warm-up
    std::vector<double> ours, theirs;
    for (int i = 0; i < kRuns; ++i) {
        image = imaging::Image{};
        ours.push_back(TimeMs([&] { image = imaging::DecodeFile(path); }));
        if (withDjpeg) theirs.push_back(TimeMs([&] { RunDjpeg(path); }));
    }
    const double oursMs = MedianMs(ours);
    std::printf("decode: %.2f ms (median of %d)\n", oursMs, kRuns);
    if (format == imaging::Format::Jpeg) {
        if (!withDjpeg) {
            std::printf("djpeg: not available\n");
            return 0;
        }
        const double djpegMs = MedianMs(theirs);
        std::printf("djpeg: %.2f ms (median of %d)\n", djpegMs, kRuns);
        std::printf("ratio: %.3f (decode / djpeg)\n", oursMs / djpegMs);
    }
    return 0;
}
