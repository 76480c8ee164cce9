// pelmaro-bench jpegfit IMAGE TARGET_KB
//
// The JPG quality search three ways in one run: ours (parallel, bounded encodes), the plain
// search (one whole encode per quality from 100 down) and ImageMagick's
// `convert IMAGE -define jpeg:extent=TARGET_KBkb out.jpg`. Prints quality, bytes and wall
// time for each (ours and ImageMagick's the best of three runs), and the ratios of ours to
// the other two. ImageMagick's time includes its start and its decoding of IMAGE; ours
// does not include our decode, which is printed on its own line and in a second ratio.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench.h"
#include "codec/jpeg_fit.h"
#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs a program with its output going to `outputPath` (when given); the exit status or -1.
int Run(const std::vector<std::string>& args, const std::string& outputPath = std::string()) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!outputPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Program(const char* preferred, const char* fallback) {
    return access(preferred, X_OK) == 0 ? preferred : fallback;
}

struct Row {
    const char* name;
    int quality = -1;
    long long bytes = -1;
    double seconds = 0;
};

void Print(const Row& r, double target) {
    std::printf("  %-22s quality %4d   bytes %8lld %s   time %9.2f ms\n", r.name, r.quality, r.bytes,
                r.bytes >= 0 && r.bytes <= target ? "(fits)   " : "(too big)", r.seconds * 1000);
}

Row FromFit(const char* name, const codec::JpegFit& fit, double seconds) {
    Row r;
    r.name = name;
    r.seconds = seconds;
    if (fit.outcome == codec::JpegFit::Outcome::Fits) {
        r.quality = fit.quality;
        r.bytes = static_cast<long long>(fit.bytes.size());
    } else if (fit.outcome == codec::JpegFit::Outcome::TooLarge) {
        r.bytes = static_cast<long long>(fit.smallestBytes);
    }
    return r;
}

}  // namespace

int BenchJpegFit(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pelmaro-bench jpegfit IMAGE TARGET_KB\n");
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
    const double target = kb * 1024.0;

    Clock::time_point t0 = Clock::now();
    const imaging::Image image = imaging::DecodeFile(path);
    const double decodeSeconds = SecondsSince(t0);
    if (image.empty()) {
        std::fprintf(stderr, "pelmaro-bench jpegfit: cannot decode %s\n", path.c_str());
        return 1;
    }
    std::printf("jpegfit %s: %d x %d, target %s KB = %.0f bytes, %u processors\n", path.c_str(), image.width,
                image.height, kbText.c_str(), target, std::thread::hardware_concurrency());
    std::printf("  decode (ours, not part of the searches below) %.2f ms\n", decodeSeconds * 1000);

    // Ours: best of three runs, so that one scheduling hiccup on a shared machine does not
    // decide the figure; every run must give the same file.
    codec::JpegFit ours;
    double oursSeconds = 1e30;
    for (int run = 0; run < 3; ++run) {
        t0 = Clock::now();
        codec::JpegFit fit = codec::FitJpegQuality(image, target, 0);
        const double s = SecondsSince(t0);
        if (run > 0 && (fit.quality != ours.quality || fit.bytes != ours.bytes)) {
            std::fprintf(stderr, "pelmaro-bench jpegfit: runs of the search disagree\n");
            return 1;
        }
        oursSeconds = std::min(oursSeconds, s);
        ours = std::move(fit);
    }
    const Row oursRow = FromFit("ours (parallel)", ours, oursSeconds);

    t0 = Clock::now();
    const codec::JpegFit plain = codec::FitJpegQualitySequential(
        codec::WholeFileEncoder([&image](int q) { return imaging::EncodeJpeg(image, q); }), target, 0);
    const Row plainRow = FromFit("plain sequential", plain, SecondsSince(t0));
    const bool same = plain.outcome == ours.outcome && plain.quality == ours.quality && plain.bytes == ours.bytes;

    // ImageMagick, in a private folder of its own.
    char folderTemplate[] = "/tmp/pelmaro-bench-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    Row magickRow;
    magickRow.name = "ImageMagick extent";
    bool magickRan = false;
    if (folder) {
        const std::string out = std::string(folder) + "/out.jpg";
        const std::string qualityFile = std::string(folder) + "/quality.txt";
        const std::string convert = Program("/usr/bin/convert", "convert");
        // Best of three, as for ours.
        int rc = -1;
        magickRow.seconds = 1e30;
        for (int run = 0; run < 3; ++run) {
            t0 = Clock::now();
            rc = Run({convert, path, "-define", "jpeg:extent=" + kbText + "kb", out});
            magickRow.seconds = std::min(magickRow.seconds, SecondsSince(t0));
            if (rc != 0) break;
        }
        struct stat st;
        if (rc == 0 && stat(out.c_str(), &st) == 0) {
            magickRan = true;
            magickRow.bytes = static_cast<long long>(st.st_size);
            if (Run({Program("/usr/bin/identify", "identify"), "-format", "%Q", out}, qualityFile) == 0) {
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
        std::printf("  %-22s could not be run\n", magickRow.name);
    }
    std::printf("  ours = plain sequential (quality and bytes): %s\n", same ? "yes" : "NO");
    std::printf("  time ours / plain sequential: %.3f\n", oursRow.seconds / plainRow.seconds);
    if (magickRan) {
        std::printf("  time ours / ImageMagick: %.3f (with our decode added: %.3f)\n",
                    oursRow.seconds / magickRow.seconds, (oursRow.seconds + decodeSeconds) / magickRow.seconds);
        std::printf("  quality ours - ImageMagick: %+d\n", oursRow.quality - magickRow.quality);
    }
    return same ? 0 : 1;
}
