// JPEG files made in memory: colours survive in the right channels, quality is clamped,
// the bounded encode either gives exactly the unbounded file or nothing, failures give
// empty bytes.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/jpeg_size_floor.h"

#include "common/test_photos.h"

namespace {

using imaging::Bytes;
using imaging::Image;
using testsupport::Photo;

// Four flat colour quadrants, odd sizes so that the 4:2:0 blocks do not divide evenly.
Image Quadrants(int w, int h) {
    Image image = imaging::MakeImage(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2, bottom = y >= h / 2;
            uint32_t c = !right && !bottom ? 0xFFFF0000u   // red
                         : right && !bottom ? 0xFF00FF00u  // green
                         : !right           ? 0xFF0000FFu  // blue
                                            : 0xFFFFFFFFu; // white
            image.at(x, y) = c;
        }
    }
    return image;
}

// A picture with detail at every scale, so that quality changes the size a lot.
Image Texture(int w, int h) {
    Image image = imaging::MakeImage(w, h);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t noise = (seed >> 16) & 0x3F;
            const uint32_t r = (x * 3 + noise) & 0xFF, g = (y * 5 + noise) & 0xFF, b = ((x ^ y) + noise) & 0xFF;
            image.at(x, y) = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    return image;
}

int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

TEST(ImagingJpegEncode, ColoursComeBackInTheirOwnChannels) {
    const Image image = Quadrants(37, 23);
    const Bytes file = imaging::EncodeJpeg(image, 90);
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0xD8);
    EXPECT_EQ(file[file.size() - 2], 0xFF);
    EXPECT_EQ(file[file.size() - 1], 0xD9);

    const Image back = imaging::Decode(file);
    ASSERT_EQ(back.width, 37);
    ASSERT_EQ(back.height, 23);
    struct Probe {
        int x, y;
        uint32_t expected;
    };
    const Probe probes[] = {{4, 4, 0xFFFF0000u}, {32, 4, 0xFF00FF00u}, {4, 19, 0xFF0000FFu}, {32, 19, 0xFFFFFFFFu}};
    for (const Probe& p : probes) {
        const uint32_t got = back.at(p.x, p.y);
        for (int shift : {16, 8, 0}) {
            EXPECT_NEAR(Channel(got, shift), Channel(p.expected, shift), 12)
                << "pixel (" << p.x << "," << p.y << ") channel shift " << shift;
        }
    }
}

TEST(ImagingJpegEncode, QualityIsClampedAndChangesTheSize) {
    const Image image = Texture(64, 48);
    const Bytes q100 = imaging::EncodeJpeg(image, 100);
    const Bytes q0 = imaging::EncodeJpeg(image, 0);
    ASSERT_FALSE(q100.empty());
    ASSERT_FALSE(q0.empty());
    EXPECT_EQ(imaging::EncodeJpeg(image, 150), q100);
    EXPECT_EQ(imaging::EncodeJpeg(image, -5), q0);
    EXPECT_LT(q0.size(), q100.size() / 4);
    EXPECT_NE(imaging::EncodeJpeg(image, 50), q100);
}

TEST(ImagingJpegEncode, BoundedEncodeGivesTheWholeFileOrNothing) {
    const Image image = Texture(200, 150);
    for (int quality : {100, 75, 10, 0}) {
        const Bytes full = imaging::EncodeJpeg(image, quality);
        ASSERT_FALSE(full.empty());
        const size_t n = full.size();
        struct Case {
            size_t limit;
            bool fits;
        };
        const Case cases[] = {{n, true}, {n + 1, true}, {n - 1, false}, {n / 2, false},
                              {0, false}, {SIZE_MAX, true}};
        for (const Case& c : cases) {
            bool tooLarge = !c.fits;
            const Bytes got = imaging::EncodeJpegWithin(image, quality, c.limit, &tooLarge);
            if (c.fits) {
                EXPECT_EQ(got, full) << "quality " << quality << " limit " << c.limit;
            } else {
                EXPECT_TRUE(got.empty()) << "quality " << quality << " limit " << c.limit;
            }
            EXPECT_EQ(tooLarge, !c.fits) << "quality " << quality << " limit " << c.limit;
        }
    }
}

TEST(ImagingJpegEncode, PicturesThatCannotBeEncodedGiveEmptyBytes) {
    Image mismatched;
    mismatched.width = 10;
    mismatched.height = 10;
    mismatched.pixels.assign(50, 0xFFFFFFFFu);
    const Image tooWide = imaging::MakeImage(70000, 1);  // beyond what a JPEG file can state
    ASSERT_FALSE(tooWide.empty());

    for (const Image* image : {static_cast<const Image*>(&mismatched), &tooWide}) {
        EXPECT_TRUE(imaging::EncodeJpeg(*image, 80).empty());
        bool tooLarge = true;
        EXPECT_TRUE(imaging::EncodeJpegWithin(*image, 80, 1000000, &tooLarge).empty());
        EXPECT_FALSE(tooLarge);
    }
    EXPECT_TRUE(imaging::EncodeJpeg(Image{}, 80).empty());

    // An encode nobody waits for any more stops without a file and is not "too large".
    const std::atomic<bool> cancel{true};
    bool tooLarge = true;
    EXPECT_TRUE(imaging::EncodeJpegWithin(Texture(64, 48), 80, SIZE_MAX, &tooLarge, &cancel).empty());
    EXPECT_FALSE(tooLarge);
    const std::atomic<bool> carryOn{false};
    EXPECT_EQ(imaging::EncodeJpegWithin(Texture(64, 48), 80, SIZE_MAX, nullptr, &carryOn),
              imaging::EncodeJpeg(Texture(64, 48), 80));
}

TEST(ImagingJpegEncode, SizeFloorNeverExceedsTheFile) {
    const Image flat = imaging::MakeImage(40, 40, 0xFF3366CCu);
    const Image pictures[] = {Photo(120, 90), Texture(37, 23), Quadrants(17, 50), flat, imaging::MakeImage(1, 1)};
    for (const Image& image : pictures) {
        const std::string what = std::to_string(image.width) + "x" + std::to_string(image.height);
        imaging::JpegSizeFloor whole;
        ASSERT_TRUE(imaging::LearnJpegSizeFloor(image, 0, image.height, &whole)) << what;
        // Bands of 16 rows learnt apart add up to the whole picture's floor.
        std::vector<imaging::JpegSizeFloor> bands((image.height + 15) / 16);
        for (size_t b = 0; b < bands.size(); ++b) {
            const int first = static_cast<int>(b) * 16;
            ASSERT_TRUE(imaging::LearnJpegSizeFloor(image, first, std::min(16, image.height - first), &bands[b]));
        }
        for (int quality = 0; quality <= 100; ++quality) {
            const size_t floor = whole.AtQuality(quality);
            EXPECT_GT(floor, 0u) << what;
            EXPECT_LE(floor, imaging::EncodeJpeg(image, quality).size()) << what << " quality " << quality;
            EXPECT_EQ(imaging::JpegSizeFloor::AtQuality(bands.data(), bands.size(), quality), floor)
                << what << " quality " << quality;
        }
    }
    // The floor is worth having: for a photograph at quality 100 it is a good part of the file.
    const Image photo = Photo(120, 90);
    imaging::JpegSizeFloor floor;
    ASSERT_TRUE(imaging::LearnJpegSizeFloor(photo, 0, photo.height, &floor));
    EXPECT_GT(floor.AtQuality(100) * 4, imaging::EncodeJpeg(photo, 100).size());
}

TEST(ImagingJpegEncode, SizeFloorRefusesBadBands) {
    const Image image = Photo(32, 40);
    struct Band {
        int first, rows;
    };
    const Band bad[] = {{-16, 16}, {8, 16}, {0, 0}, {32, 16}, {0, 41}};
    for (const Band& b : bad) {
        imaging::JpegSizeFloor floor;
        EXPECT_FALSE(imaging::LearnJpegSizeFloor(image, b.first, b.rows, &floor)) << b.first << "+" << b.rows;
        EXPECT_EQ(floor.AtQuality(50), 0u);
    }
    imaging::JpegSizeFloor none;
    EXPECT_FALSE(imaging::LearnJpegSizeFloor(Image{}, 0, 1, &none));
    const std::atomic<bool> cancel{true};
    EXPECT_FALSE(imaging::LearnJpegSizeFloor(image, 0, 40, &none, &cancel));
}

}  // namespace
