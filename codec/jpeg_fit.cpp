#include "codec/jpeg_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "platform/imaging/encode.h"
#include "platform/imaging/jpeg_size_floor.h"
#include "platform/text/text.h"

namespace codec {
namespace {

constexpr size_t kUnbounded = SIZE_MAX;

// The largest byte count that still fits the target; false when no count does.
bool LargestFitting(double target, size_t* limit) {
    if (!(target >= -kNumberTolerance)) return false;  // also refuses NaN
    if (target >= 1e15) {                  // far beyond any picture we encode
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

enum class Result { NotTried, Fits, TooLarge, Failed, Cancelled };

struct Attempt {
    Result result = Result::NotTried;
    imaging::Bytes bytes;  // the file, kept only while it fits
    size_t size = 0;       // the file's size, known for whole files
};

// Classifies one call of the encoder; the fit is judged on the real size, whatever bound
// the encoder was given.
Attempt Try(const JpegQualityEncoder& encode, int quality, size_t limit, double target,
            const std::atomic<bool>* cancel) {
    Attempt a;
    bool tooLarge = false;
    try {
        a.bytes = encode(quality, limit, &tooLarge, cancel);
    } catch (const std::exception&) {
        a.result = Result::Failed;
        return a;
    }
    if (a.bytes.empty()) {
        a.result = tooLarge                           ? Result::TooLarge
                   : cancel && cancel->load()         ? Result::Cancelled
                                                      : Result::Failed;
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
        if (a.result == Result::Failed || a.result == Result::NotTried || a.result == Result::Cancelled) {
            // NotTried and Cancelled cannot come before the decisive attempt; treated as a
            // failure so that a slip could never be taken for a fit.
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

JpegFit FitJpegQualitySequential(const JpegQualityEncoder& encode, double targetBytes, int lowestQuality) {
    lowestQuality = std::clamp(lowestQuality, 0, 100);
    std::vector<Attempt> attempts(static_cast<size_t>(101 - lowestQuality));
    for (size_t i = 0; i < attempts.size(); ++i) {
        attempts[i] = Try(encode, 100 - static_cast<int>(i), kUnbounded, targetBytes, nullptr);
        if (attempts[i].result != Result::TooLarge) break;
    }
    return Decide(attempts, lowestQuality);
}

JpegFit FitJpegQuality(const JpegQualityEncoder& encode, double targetBytes, int lowestQuality,
                       unsigned threads, const JpegSizeFloorFn& floor,
                       const std::vector<std::function<void()>>& sideJobs) {
    lowestQuality = std::clamp(lowestQuality, 0, 100);
    const size_t count = static_cast<size_t>(101 - lowestQuality);

    size_t limit = 0;
    // When no file can fit, each encode stops at its first byte, and a floor rules out all
    // but the lowest quality.
    if (!LargestFitting(targetBytes, &limit)) limit = 0;

    std::vector<Attempt> attempts(count);
    std::unique_ptr<std::atomic<bool>[]> cancel(new std::atomic<bool>[count]);
    std::unique_ptr<std::atomic<bool>[]> running(new std::atomic<bool>[count]);
    for (size_t i = 0; i < count; ++i) {
        cancel[i].store(false);
        running[i].store(false);
    }
    // Index (100 - quality) of the highest quality known to decide the search.
    std::atomic<size_t> decided{count};

    // The lowest quality is always encoded whole: its size is the one the message reports.
    auto ruledOut = [&](size_t i) { return floor && i + 1 < count && floor(100 - static_cast<int>(i)) > limit; };

    // Tasks in the order they are handed out: quality 100, the side jobs, the other qualities.
    const size_t jobs = sideJobs.size();
    const size_t tasks = count + jobs;
    std::atomic<size_t> next{0};
    std::atomic<size_t> startedQualities{0};

    auto encodeAt = [&](size_t i) {
        for (size_t seen = startedQualities.load(); seen < i + 1 && !startedQualities.compare_exchange_weak(seen, i + 1);) {
        }
        if (ruledOut(i)) {
            attempts[i].result = Result::TooLarge;
            return;
        }
        const bool lowest = i + 1 == count;
        running[i].store(true);
        attempts[i] = Try(encode, 100 - static_cast<int>(i), lowest ? kUnbounded : limit, targetBytes, &cancel[i]);
        running[i].store(false);
        if (attempts[i].result == Result::Cancelled && ruledOut(i)) attempts[i].result = Result::TooLarge;
        if (attempts[i].result == Result::Fits || attempts[i].result == Result::Failed) {
            size_t seen = decided.load();
            while (i < seen && !decided.compare_exchange_weak(seen, i)) {
            }
            for (size_t j = i + 1; j < count; ++j) cancel[j].store(true);
        }
    };

    auto work = [&] {
        for (;;) {
            const size_t t = next.fetch_add(1);
            if (t >= tasks) return;
            if (t >= 1 && t <= jobs) {
                if (decided.load() == count) sideJobs[t - 1]();
            } else {
                const size_t i = t == 0 ? 0 : t - jobs;
                if (i > decided.load()) return;
                encodeAt(i);
            }
            // The floor may have become known meanwhile: stop the encodes it rules out.
            const size_t started = std::min(startedQualities.load(), count);
            for (size_t j = 0; j < started; ++j) {
                if (running[j].load() && !cancel[j].load() && ruledOut(j)) cancel[j].store(true);
            }
        }
    };

    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    const size_t helpers = std::min<size_t>(threads, tasks) - 1;
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    for (size_t k = 0; k < helpers; ++k) {
        try {
            pool.emplace_back(work);
        } catch (const std::exception&) {
            break;  // fewer threads: the search is the same, only slower
        }
    }
    work();
    for (std::thread& t : pool) t.join();
    return Decide(attempts, lowestQuality);
}

JpegFit FitJpegQuality(const imaging::Image& image, double targetBytes, int lowestQuality, unsigned threads) {
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    // Each encode holds the whole picture's coefficients (about 3 bytes a pixel): as many
    // side by side as fit in a fixed budget, at least one.
    constexpr uint64_t kEncodeMemoryBudget = uint64_t{1} << 30;
    const uint64_t perEncode = static_cast<uint64_t>(image.pixels.size()) * 3 + 1;
    threads = static_cast<unsigned>(std::clamp<uint64_t>(kEncodeMemoryBudget / perEncode, 1, threads));

    // The size floor, learnt from bands of the picture side by side while quality 100 is
    // encoded; it spares the encodes of the qualities it proves too large.
    const int bandRows = std::max(16, (image.height / static_cast<int>(threads) + 15) / 16 * 16);
    const size_t bandCount = image.empty() ? 0 : static_cast<size_t>((image.height + bandRows - 1) / bandRows);
    std::vector<imaging::JpegSizeFloor> bands(bandCount);
    std::atomic<size_t> bandsLearnt{0};
    std::vector<std::function<void()>> learn;
    for (size_t b = 0; b < bandCount; ++b) {
        learn.push_back([&, b] {
            const int first = static_cast<int>(b) * bandRows;
            if (imaging::LearnJpegSizeFloor(image, first, std::min(bandRows, image.height - first), &bands[b])) {
                bandsLearnt.fetch_add(1, std::memory_order_release);
            }
        });
    }
    // Each quality's floor is worked out once, when all bands are in.
    std::unique_ptr<std::atomic<size_t>[]> known(new std::atomic<size_t>[101]);
    for (int q = 0; q <= 100; ++q) known[q].store(SIZE_MAX);
    auto floor = [&](int quality) -> size_t {
        if (bandCount == 0 || bandsLearnt.load(std::memory_order_acquire) != bandCount) return 0;
        size_t v = known[quality].load(std::memory_order_relaxed);
        if (v == SIZE_MAX) {
            v = imaging::JpegSizeFloor::AtQuality(bands.data(), bands.size(), quality);
            known[quality].store(v, std::memory_order_relaxed);
        }
        return v;
    };

    return FitJpegQuality(
        [&](int quality, size_t maxBytes, bool* tooLarge, const std::atomic<bool>* cancel) {
            return imaging::EncodeJpegWithin(image, quality, maxBytes, tooLarge, cancel);
        },
        targetBytes, lowestQuality, threads, floor, learn);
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
    return "当前采集区域输出图片所能达到的最小体积为" + FormatG13(kb) + "KB大小，\r\n请重新设置JPG输出体积。";
}

}  // namespace codec
