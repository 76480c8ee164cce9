#include "codec/jpeg_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

#include "platform/imaging/encode.h"
#include "platform/imaging/jpeg_prepared.h"
#include "platform/imaging/jpeg_size_floor.h"
#include "platform/text/text.h"

namespace codec {
namespace {

constexpr size_t kUnbounded = SIZE_MAX;

// The largest byte count that still fits the target; false when no count does.
bool LargestFitting(double target, size_t* limit) {
    if (!(target >= -kNumberTolerance)) return false;  // also refuses NaN
    if (target >= 1e15) {                              // far beyond any picture we encode
        *limit = kUnbounded - 1;
        return true;
    }
    size_t m = static_cast<size_t>(std::floor(target + kNumberTolerance));
    while (JpegFitsTarget(m + 1, target)) ++m;
    while (m > 0 && !JpegFitsTarget(m, target)) --m;
    if (!JpegFitsTarget(m, target)) return false;
    *limit = m;
    return true;
}

enum class Result { NotTried, Fits, TooLarge, Failed };

struct Attempt {
    Result result = Result::NotTried;
    imaging::Bytes bytes;  // the file, kept only while it fits
    size_t size = 0;       // the file's size, known for whole files
};

// Classifies one call of the encoder; the fit is judged on the real size, whatever bound
// the encoder was given.
Attempt Try(const JpegQualityEncoder& encode, int quality, size_t limit, double target) {
    Attempt a;
    bool tooLarge = false;
    try {
        a.bytes = encode(quality, limit, &tooLarge, nullptr);
    } catch (const std::exception&) {
        a.result = Result::Failed;
        return a;
    }
    if (a.bytes.empty()) {
        a.result = tooLarge ? Result::TooLarge : Result::Failed;
        return a;
    }
    a.size = a.bytes.size();
    if (JpegFitsTarget(a.size, target)) {
        a.result = Result::Fits;
    } else {
        a.result = Result::TooLarge;
        a.bytes = imaging::Bytes();
    }
    return a;
}

// The first decisive attempt from the top, as the plain search would meet it.
JpegFit Decide(std::vector<Attempt>& attempts, int lowest) {
    JpegFit fit;
    for (size_t i = 0; i < attempts.size(); ++i) {
        Attempt& a = attempts[i];
        const int quality = 100 - static_cast<int>(i);
        if (a.result == Result::Fits) {
            fit.outcome = JpegFit::Outcome::Fits;
            fit.quality = quality;
            fit.bytes = std::move(a.bytes);
            return fit;
        }
        if (a.result == Result::Failed || a.result == Result::NotTried) {
            // NotTried cannot come before the decisive attempt; treated as a failure so that
            // a slip could never be taken for a fit.
            fit.outcome = JpegFit::Outcome::EncoderFailed;
            fit.quality = quality;
            return fit;
        }
        if (quality == lowest) {
            fit.outcome = JpegFit::Outcome::TooLarge;
            fit.smallestBytes = a.size;
        }
    }
    return fit;
}

}  // namespace

bool JpegFitsTarget(size_t n, double targetBytes) {
    return static_cast<double>(n) - targetBytes <= kNumberTolerance;
}

JpegFit FitJpegQualitySequential(const JpegQualityEncoder& encode, double targetBytes,
                                 int lowestQuality) {
    lowestQuality = std::clamp(lowestQuality, 0, 100);
    std::vector<Attempt> attempts(static_cast<size_t>(101 - lowestQuality));
    for (size_t i = 0; i < attempts.size(); ++i) {
        attempts[i] = Try(encode, 100 - static_cast<int>(i), kUnbounded, targetBytes);
        if (attempts[i].result != Result::TooLarge) break;
    }
    return Decide(attempts, lowestQuality);
}

JpegFit FitJpegQuality(const JpegQualityEncoder& encode, double targetBytes, int lowestQuality,
                       const JpegSizeFloorFn& floor) {
    lowestQuality = std::clamp(lowestQuality, 0, 100);
    size_t limit = 0;
    // When no file can fit, each encode stops at its first byte, and a floor rules out all
    // but the lowest quality.
    if (!LargestFitting(targetBytes, &limit)) limit = 0;
    std::vector<Attempt> attempts(static_cast<size_t>(101 - lowestQuality));
    for (size_t i = 0; i < attempts.size(); ++i) {
        const int quality = 100 - static_cast<int>(i);
        const bool lowest = quality == lowestQuality;
        if (!lowest && floor && floor(quality) > limit) {
            attempts[i].result = Result::TooLarge;
            continue;
        }
        attempts[i] = Try(encode, quality, lowest ? kUnbounded : limit, targetBytes);
        if (attempts[i].result != Result::TooLarge) break;
    }
    return Decide(attempts, lowestQuality);
}

JpegFit FitJpegQuality(const imaging::Image& image, double targetBytes, int lowestQuality,
                       unsigned threads) {
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    // Threads pay for themselves only on large pictures: one for each half megapixel, so a
    // small frame is searched on this thread alone and a 22-megapixel photo on every core.
    constexpr size_t kPixelsPerThread = size_t{1} << 19;
    threads = static_cast<unsigned>(
        std::clamp<size_t>(image.pixels.size() / kPixelsPerThread, 1, threads));

    // The colour conversion and the DCT once, for every quality.
    imaging::PreparedJpeg prepared;
    const bool ready = prepared.Prepare(image, threads);
    size_t limit = 0;
    if (!LargestFitting(targetBytes, &limit)) limit = 0;

    // A quality's floor: the cheap one (learnt from the same coefficients once a quality
    // below 100 is asked for, so that a file that fits at 100 costs no more than one plain
    // encode), and where that does not rule it out, its plan (the file bar the stuffed
    // bytes, or where counting stopped early, a size it passes). The plan is kept for the
    // encode that follows it.
    std::vector<imaging::JpegSizeFloor> bands;
    bool learnt = false;
    imaging::PreparedJpeg::Coding coding;
    auto floor = [&](int quality) -> size_t {
        if (!ready) return 0;
        if (quality < 100 && !learnt) learnt = prepared.LearnFloor(&bands, threads);
        size_t cheap =
            learnt ? imaging::JpegSizeFloor::AtQuality(bands.data(), bands.size(), quality) : 0;
        // Then with the DC codes counted (a pass over one coefficient a block).
        if (learnt && cheap <= limit) {
            cheap = imaging::JpegSizeFloor::AtQuality(bands.data(), bands.size(), quality,
                                                      prepared.DcBits(quality));
        }
        if (cheap > limit) return cheap;
        if (!prepared.Plan(quality, &coding, threads, limit)) return 0;
        return coding.unstuffedBytes;
    };
    // An unprepared picture gives no file: the search reports the encoder's failure.
    return FitJpegQuality(
        [&](int quality, size_t maxBytes, bool* tooLarge, const std::atomic<bool>* cancel) {
            if (ready && (coding.quality != quality || !coding.complete))
                prepared.Plan(quality, &coding, threads);
            return prepared.Encode(quality, maxBytes, tooLarge, cancel, &coding);
        },
        targetBytes, lowestQuality, floor);
}

JpegQualityEncoder WholeFileEncoder(std::function<imaging::Bytes(int quality)> encode) {
    return [encode = std::move(encode)](int quality, size_t maxBytes, bool* tooLarge,
                                        const std::atomic<bool>*) {
        imaging::Bytes bytes = encode(quality);
        if (!bytes.empty() && bytes.size() > maxBytes) {
            *tooLarge = true;
            return imaging::Bytes();
        }
        return bytes;
    };
}

std::string JpegMinimumSizeMessage(size_t smallestBytes) {
    const double kb = std::round(static_cast<double>(smallestBytes) / 1024.0 * 10.0 + 1e-12) / 10.0;
    return "当前采集区域输出图片所能达到的最小体积为" + FormatG13(kb) +
           "KB大小，\r\n请重新设置JPG输出体积。";
}

}  // namespace codec
