// pelmaro-bench decode FILE: decodes the file (read and decode, as opening a picture
// does) several times and prints its size (or "none") and the median time; for a JPEG also
// the median time of `djpeg -outfile /dev/null FILE` in the same run, and the ratio. Then
// the peak memory of opening the picture as the program does (read, decode, held as the
// view's picture), each in a fresh process of its own, against the raw picture (4 bytes a
// pixel) and against djpeg's whole peak, measured the same way; for a file that is refused,
// the peak of trying.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/bench.h"
#include "bench/measure.h"
#include "codec/picture_qimage.h"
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
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Runs djpeg once on the file; false when it cannot be started or fails.
bool RunDjpeg(const char* path) {
    char arg0[] = "djpeg", arg1[] = "-outfile", arg2[] = "/dev/null";
    char* argv[] = {arg0, arg1, arg2, const_cast<char*>(path), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// Opening the picture as the program does, in a fresh process: read, decode, held as the
// view's picture. A picture that is refused is measured too: what trying to open it costs.
PELMARO_BENCH_WORK(open) {
    if (args.size() != 1) return false;
    static QImage held;  // held to the end, as the view holds it
    held = ToQImage(imaging::DecodeFile(args[0]));
    return true;
}

int BenchDecode(int argc, char** argv) {
    const char* path = bench::FileArgument(argc, argv, "decode FILE");
    if (!path) return 2;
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
    bench::Cost open;
    for (int i = 0; i < 3; ++i) open.KeepBest(bench::CostInFreshProcess("open", {path}));
    if (image.empty()) {
        std::printf("open (refused): peak %.1f MB; a process doing nothing: %.1f MB\n", open.peakMb,
                    bench::PeakOfNothing());
    } else {
        const double rawMb = static_cast<double>(image.pixels.size()) * 4 / (1024.0 * 1024.0);
        std::printf(
            "open: peak %.1f MB = %.2f x the raw picture (%.1f MB); a process doing nothing: "
            "%.1f MB\n",
            open.peakMb, open.peakMb / rawMb, rawMb, bench::PeakOfNothing());
        if (format == imaging::Format::Jpeg) {
            bench::Cost djpeg;
            for (int i = 0; i < 3; ++i)
                djpeg.KeepBest(bench::CostOfProgram({"djpeg", "-outfile", "/dev/null", path}));
            if (djpeg.ok)
                std::printf("djpeg: peak %.1f MB; open / djpeg %.2f\n", djpeg.peakMb,
                            open.peakMb / djpeg.peakMb);
        }
    }
    if (format == imaging::Format::Jpeg) {
        if (!withDjpeg) {
            std::printf("djpeg: no result (not installed, or it failed on the file)\n");
            return 0;
        }
        const double djpegMs = MedianMs(theirs);
        std::printf("djpeg: %.2f ms (median of %d)\n", djpegMs, kRuns);
        std::printf("ratio: %.3f (decode / djpeg)\n", oursMs / djpegMs);
    }
    return 0;
}
