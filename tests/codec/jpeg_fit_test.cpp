// The JPG quality search gives exactly the answer of the plain top-down search, on real
// pictures and on scripted encoders whose sizes jump about, and words the smallest size.
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "codec/jpeg_fit.h"
#include "platform/imaging/encode.h"

namespace {

using codec::JpegFit;
using imaging::Bytes;

// A file of `size` bytes that says which quality made it.
Bytes FileOf(int quality, size_t size) { return Bytes(size, static_cast<uint8_t>(quality)); }

struct Script {
    const char* name;
    std::map<int, size_t> sizes;  // quality -> file size; 0 = the encoder fails there
    size_t otherwise;             // size at every quality not listed
    double target;
    int lowest;
    JpegFit::Outcome outcome;
    int quality;           // expected winner (or failing quality)
    size_t smallestBytes;  // expected when nothing fits
};

void ExpectSame(const JpegFit& got, const JpegFit& want, const std::string& what) {
    EXPECT_EQ(got.outcome, want.outcome) << what;
    EXPECT_EQ(got.quality, want.quality) << what;
    EXPECT_EQ(got.bytes, want.bytes) << what;
    EXPECT_EQ(got.smallestBytes, want.smallestBytes) << what;
}

TEST(JpegFit, ScriptedSizesGiveThePlainSearchAnswer) {
    using O = JpegFit::Outcome;
    const Script scripts[] = {
        // 100..83 too large, 82 exactly on the target.
        {"first fit at 82", {{82, 30720}}, 40000, 30720, 0, O::Fits, 82, 0},
        // Sizes that rise and fall: 60 fits while 59..41 do not; lower ones fit again.
        {"bumpy", {{60, 900}, {40, 800}, {39, 700}, {10, 100}}, 1500, 1000, 0, O::Fits, 60, 0},
        {"higher fits beat a smaller lower", {{97, 1000}, {96, 10}}, 5000, 1000, 0, O::Fits, 97, 0},
        {"only the lowest fits", {{0, 100}}, 5000, 1000, 0, O::Fits, 0, 0},
        {"quality 0 not tried for batch", {{0, 100}}, 5000, 1000, 1, O::TooLarge, -1, 5000},
        {"nothing fits", {{0, 5172}, {1, 5200}}, 9000, 5000, 0, O::TooLarge, -1, 5172},
        {"batch reports quality 1", {{0, 5172}, {1, 5200}}, 9000, 5000, 1, O::TooLarge, -1, 5200},
        {"target 0", {}, 700, 0, 0, O::TooLarge, -1, 700},
        {"negative target", {}, 700, -3, 0, O::TooLarge, -1, 700},
        {"NaN target", {}, 700, std::nan(""), 0, O::TooLarge, -1, 700},
        {"30.01 KB takes 30730 bytes",
         {{50, 30731}, {49, 30730}},
         31000,
         30730.24,
         0,
         O::Fits,
         49,
         0},
        {"everything fits", {}, 10, 1e300, 0, O::Fits, 100, 0},
        {"failure before any fit", {{70, 0}, {60, 10}}, 5000, 1000, 0, O::EncoderFailed, 70, 0},
        {"failure below the fit is never met", {{60, 10}, {40, 0}}, 5000, 1000, 0, O::Fits, 60, 0},
        {"failure at the lowest", {{0, 0}}, 5000, 1000, 0, O::EncoderFailed, 0, 0},
    };
    for (const Script& s : scripts) {
        std::mutex lock;
        std::vector<int> asked;
        auto encoder = codec::WholeFileEncoder([&](int quality) {
            {
                std::lock_guard<std::mutex> guard(lock);
                asked.push_back(quality);
            }
            auto it = s.sizes.find(quality);
            const size_t size = it == s.sizes.end() ? s.otherwise : it->second;
            return FileOf(quality, size);
        });

        JpegFit want;
        want.outcome = s.outcome;
        want.quality = s.quality;
        want.smallestBytes = s.smallestBytes;
        if (s.outcome == JpegFit::Outcome::Fits) {
            want.bytes =
                FileOf(s.quality, s.sizes.count(s.quality) ? s.sizes.at(s.quality) : s.otherwise);
        }

        const JpegFit plain = codec::FitJpegQualitySequential(encoder, s.target, s.lowest);
        ExpectSame(plain, want, std::string(s.name) + ", plain search");
        // The plain search tries the qualities from 100 down, one each, stopping at the answer.
        const int last = s.outcome == JpegFit::Outcome::TooLarge ? s.lowest : s.quality;
        std::vector<int> order;
        for (int q = 100; q >= last; --q) order.push_back(q);
        EXPECT_EQ(asked, order) << s.name;

        asked.clear();
        ExpectSame(codec::FitJpegQuality(encoder, s.target, s.lowest), want,
                   std::string(s.name) + ", fast search");
        // Without a floor the fast search asks for the same qualities in the same order.
        EXPECT_EQ(asked, order) << s.name;
    }
}

TEST(JpegFit, FloorSparesEncodesButNotTheAnswer) {
    // Sizes fall by 100 bytes a step from 20000 at quality 100, with a dip at 50.
    auto sizeAt = [](int q) -> size_t {
        return q == 50 ? 500 : 10000 + 100 * static_cast<size_t>(q);
    };
    struct Case {
        const char* name;
        double target;
        int floorFrom;  // qualities from here up have their true size as floor, the rest 0
        int winner;     // -1: nothing fits
    };
    const Case cases[] = {
        {"floor rules out the top", 15000, 70, 50},
        {"winner below the floored ones", 15000, 0, 50},
        {"nothing fits: only the lowest is encoded", 100, 0, -1},
    };
    for (const Case& c : cases) {
        std::mutex lock;
        std::vector<int> asked;
        auto encoder = codec::WholeFileEncoder([&](int q) {
            std::lock_guard<std::mutex> guard(lock);
            asked.push_back(q);
            return FileOf(q, sizeAt(q));
        });
        auto floor = [&](int q) -> size_t { return q >= c.floorFrom ? sizeAt(q) : 0; };
        const JpegFit plain = codec::FitJpegQualitySequential(encoder, c.target, 0);
        asked.clear();
        const JpegFit fast = codec::FitJpegQuality(encoder, c.target, 0, floor);
        ExpectSame(fast, plain, c.name);
        EXPECT_EQ(fast.quality, c.winner) << c.name;
        // Every quality from the top down to the answer is encoded unless its floor rules
        // it out; the lowest always is.
        std::vector<int> want;
        for (int q = 100; q >= std::max(c.winner, 0); --q) {
            if (q == 0 || !(q >= c.floorFrom && sizeAt(q) > c.target)) want.push_back(q);
        }
        EXPECT_EQ(asked, want) << c.name;
    }
}

// Smooth shading with fine grain: sizes fall with quality roughly as a photograph's do.
imaging::Image Photo(int w, int h) {
    imaging::Image image = imaging::MakeImage(w, h);
    uint32_t seed = 99;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = static_cast<int>((seed >> 24) & 0x1F) - 16;
            auto c = [&](double v) {
                return static_cast<uint32_t>(std::clamp(v + grain, 0.0, 255.0));
            };
            const double r = 128 + 100 * std::sin(x / 23.0) * std::cos(y / 31.0);
            const double g = 128 + 90 * std::sin((x + y) / 17.0);
            const double b = 128 + 80 * std::cos(x * y / 4000.0);
            image.at(x, y) = 0xFF000000u | (c(r) << 16) | (c(g) << 8) | c(b);
        }
    }
    return image;
}

TEST(JpegFit, RealPictureGivesThePlainSearchAnswer) {
    const imaging::Image image = Photo(160, 210);
    auto whole = codec::WholeFileEncoder([&](int q) { return imaging::EncodeJpeg(image, q); });
    const size_t at37 = imaging::EncodeJpeg(image, 37).size();
    const size_t at0 = imaging::EncodeJpeg(image, 0).size();
    const size_t at1 = imaging::EncodeJpeg(image, 1).size();
    ASSERT_GT(at37, at0);

    const double targets[] = {static_cast<double>(at37),
                              static_cast<double>(at37) - 1,
                              at37 * 0.5,
                              static_cast<double>(at1),
                              static_cast<double>(at0),
                              static_cast<double>(at0) - 0.5,
                              0,
                              1e12};
    for (double target : targets) {
        for (int lowest : {0, 1}) {
            const std::string what =
                "target " + std::to_string(target) + " lowest " + std::to_string(lowest);
            const JpegFit plain = codec::FitJpegQualitySequential(whole, target, lowest);
            const JpegFit fast = codec::FitJpegQuality(image, target, lowest, 6);
            ExpectSame(fast, plain, what);
            if (fast.outcome == JpegFit::Outcome::Fits) {
                EXPECT_EQ(fast.bytes, imaging::EncodeJpeg(image, fast.quality)) << what;
                EXPECT_TRUE(codec::JpegFitsTarget(fast.bytes.size(), target)) << what;
            } else {
                EXPECT_EQ(fast.outcome, JpegFit::Outcome::TooLarge) << what;
                EXPECT_EQ(fast.smallestBytes, lowest == 0 ? at0 : at1) << what;
            }
        }
    }
    EXPECT_EQ(codec::FitJpegQuality(image, static_cast<double>(at37), 0).quality,
              codec::FitJpegQualitySequential(whole, static_cast<double>(at37), 0).quality);
}

TEST(JpegFit, EmptyPictureIsAnEncoderFailure) {
    const JpegFit fit = codec::FitJpegQuality(imaging::Image{}, 30720, 0);
    EXPECT_EQ(fit.outcome, JpegFit::Outcome::EncoderFailed);
    EXPECT_TRUE(fit.bytes.empty());
}

TEST(JpegFit, MinimumSizeMessageRoundsToOneDecimal) {
    struct Case {
        size_t bytes;
        const char* kb;
    };
    const Case cases[] = {
        {5172, "5.1"},  // 5.05078125 KB
        {5120, "5"},    // 5.0 shows without the decimal
        {5171, "5"},    // 5.0498... KB
        {256, "0.3"},   // 0.25 KB: a half goes up
        {12288, "12"}, {0, "0"}, {1234567, "1205.6"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codec::JpegMinimumSizeMessage(c.bytes),
                  std::string("当前采集区域输出图片所能达到的最小体积为") + c.kb +
                      "KB大小，\r\n请重新设置JPG输出体积。")
            << c.bytes;
    }
}

}  // namespace
