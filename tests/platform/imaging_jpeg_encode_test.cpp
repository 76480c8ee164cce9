// JPEG files made in memory: colours survive in the right channels, quality is clamped,
// the bounded encode either gives exactly the unbounded file or nothing, failures give
// empty bytes.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/jpeg_prepared.h"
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
            uint32_t c = !right && !bottom  ? 0xFFFF0000u  // red
                         : right && !bottom ? 0xFF00FF00u  // green
                         : !right           ? 0xFF0000FFu  // blue
                                            : 0xFFFFFFFFu;           // white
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
            const uint32_t r = (x * 3 + noise) & 0xFF, g = (y * 5 + noise) & 0xFF,
                           b = ((x ^ y) + noise) & 0xFF;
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
    const Probe probes[] = {
        {4, 4, 0xFFFF0000u}, {32, 4, 0xFF00FF00u}, {4, 19, 0xFF0000FFu}, {32, 19, 0xFFFFFFFFu}};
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
        const Case cases[] = {{n, true},      {n + 1, true}, {n - 1, false},
                              {n / 2, false}, {0, false},    {SIZE_MAX, true}};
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
    EXPECT_TRUE(
        imaging::EncodeJpegWithin(Texture(64, 48), 80, SIZE_MAX, &tooLarge, &cancel).empty());
    EXPECT_FALSE(tooLarge);
    const std::atomic<bool> carryOn{false};
    EXPECT_EQ(imaging::EncodeJpegWithin(Texture(64, 48), 80, SIZE_MAX, nullptr, &carryOn),
              imaging::EncodeJpeg(Texture(64, 48), 80));
}

// A photograph (a checked-in 420 x 440 JPEG) cut to w x h from its top left corner.
Image RealPhoto(int w, int h) {
    const Image whole = imaging::DecodeFile(testsupport::Fixture("platform", "photo_420x440.jpg"));
    Image cut = imaging::MakeImage(w, h);
    if (whole.width < w || whole.height < h) return Image{};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) cut.at(x, y) = whole.at(x, y);
    return cut;
}

struct Sized {
    std::string name;
    Image image;
};

// Real and made pictures of several sizes; odd ones leave partial blocks and MCUs.
std::vector<Sized> Pictures() {
    return {
        {"photo 1x1", RealPhoto(1, 1)},
        {"photo 9x7", RealPhoto(9, 7)},
        {"photo 17x33", RealPhoto(17, 33)},
        {"photo 160x210", RealPhoto(160, 210)},
        {"photo 295x413", RealPhoto(295, 413)},
        {"photo 420x440", RealPhoto(420, 440)},
        {"texture 37x23", Texture(37, 23)},
        {"quadrants 17x50", Quadrants(17, 50)},
        {"flat 40x40", imaging::MakeImage(40, 40, 0xFF3366CCu)},
        {"made photo 120x90", Photo(120, 90)},
    };
}

TEST(ImagingJpegEncode, APreparedPictureGivesEncodeJpegsFilesAtEveryQuality) {
    for (const Sized& p : Pictures()) {
        ASSERT_FALSE(p.image.empty()) << p.name;
        imaging::PreparedJpeg prepared;
        ASSERT_TRUE(prepared.Prepare(p.image, p.image.height > 200 ? 3 : 1)) << p.name;
        const bool large = p.image.width * p.image.height > 100000;
        for (int quality = 0; quality <= 100; quality += large ? 7 : 1) {
            const Bytes want = imaging::EncodeJpeg(p.image, quality);
            ASSERT_FALSE(want.empty());
            ASSERT_EQ(prepared.Encode(quality, SIZE_MAX, nullptr), want)
                << p.name << " quality " << quality;
            // Bounded: the whole file when it fits, nothing (and "too large") when it does not.
            bool tooLarge = true;
            EXPECT_EQ(prepared.Encode(quality, want.size(), &tooLarge), want)
                << p.name << " " << quality;
            EXPECT_FALSE(tooLarge);
            EXPECT_TRUE(prepared.Encode(quality, want.size() - 1, &tooLarge).empty())
                << p.name << " " << quality;
            EXPECT_TRUE(tooLarge);
        }
    }
    imaging::PreparedJpeg none;
    EXPECT_FALSE(none.Prepare(Image{}));
    EXPECT_TRUE(none.Encode(80, SIZE_MAX, nullptr).empty());
    const std::atomic<bool> cancel{true};
    imaging::PreparedJpeg prepared;
    ASSERT_TRUE(prepared.Prepare(Texture(64, 48)));
    bool tooLarge = true;
    EXPECT_TRUE(prepared.Encode(80, SIZE_MAX, &tooLarge, &cancel).empty());
    EXPECT_FALSE(tooLarge);
}

// Zero bytes stuffed after 0xFF in the coded data of one of our files (one scan).
size_t StuffedBytes(const Bytes& file) {
    size_t at = 2;
    while (at + 4 <= file.size() && !(file[at] == 0xFF && file[at + 1] == 0xDA))
        at += 2 + (file[at + 2] << 8 | file[at + 3]);
    if (at + 4 > file.size()) return SIZE_MAX;
    at += 2 + (file[at + 2] << 8 | file[at + 3]);
    size_t stuffed = 0;
    for (; at + 1 < file.size() - 2; ++at)
        if (file[at] == 0xFF && file[at + 1] == 0x00) ++stuffed, ++at;
    return stuffed;
}

TEST(ImagingJpegEncode, APlanKnowsTheFileSizeBarTheStuffedBytes) {
    for (const Sized& p : Pictures()) {
        imaging::PreparedJpeg prepared;
        ASSERT_TRUE(prepared.Prepare(p.image)) << p.name;
        for (int quality = 0; quality <= 100; quality += 3) {
            imaging::PreparedJpeg::Coding coding;
            ASSERT_TRUE(prepared.Plan(quality, &coding, 4)) << p.name;
            const Bytes file = prepared.Encode(quality, SIZE_MAX, nullptr);
            EXPECT_EQ(coding.unstuffedBytes, file.size() - StuffedBytes(file))
                << p.name << " quality " << quality;
            EXPECT_EQ(prepared.Encode(quality, SIZE_MAX, nullptr, nullptr, &coding), file)
                << p.name << " " << quality;
            // Bounded: a file that fits is never given up on; one far past the bound may be,
            // with a floor that is past the bound and not past the file.
            imaging::PreparedJpeg::Coding fits, half;
            ASSERT_TRUE(prepared.Plan(quality, &fits, 4, file.size()));
            EXPECT_TRUE(fits.complete);
            EXPECT_EQ(fits.unstuffedBytes, coding.unstuffedBytes);
            ASSERT_TRUE(prepared.Plan(quality, &half, 2, file.size() / 2));
            if (!half.complete) {
                EXPECT_GT(half.unstuffedBytes, file.size() / 2) << p.name << " " << quality;
                EXPECT_LE(half.unstuffedBytes, file.size()) << p.name << " " << quality;
                EXPECT_EQ(prepared.Encode(quality, SIZE_MAX, nullptr, nullptr, &half), file);
            }
        }
    }
}

// The fast search skips every quality whose floor is past the target, so it equals the plain
// search only while the floor never passes the real file.
TEST(ImagingJpegEncode, SizeFloorIsNeverAboveTheFileAtAnyQualityOfRealPictures) {
    for (const Sized& p : Pictures()) {
        imaging::PreparedJpeg prepared;
        ASSERT_TRUE(prepared.Prepare(p.image)) << p.name;
        // Bands learnt side by side add up to the floor of the picture learnt whole.
        std::vector<imaging::JpegSizeFloor> whole, bands;
        ASSERT_TRUE(prepared.LearnFloor(&whole, 1));
        ASSERT_TRUE(prepared.LearnFloor(&bands, 3));
        for (int quality = 0; quality <= 100; ++quality) {
            const size_t floor =
                imaging::JpegSizeFloor::AtQuality(whole.data(), whole.size(), quality);
            const size_t file = imaging::EncodeJpeg(p.image, quality).size();
            EXPECT_GT(floor, 0u);
            EXPECT_LE(floor, file) << p.name << " quality " << quality;
            // With the DC codes counted it is higher, and still not past the file.
            const size_t withDc = imaging::JpegSizeFloor::AtQuality(
                whole.data(), whole.size(), quality, prepared.DcBits(quality));
            EXPECT_GE(withDc, floor) << p.name << " quality " << quality;
            EXPECT_LE(withDc, file) << p.name << " quality " << quality;
            EXPECT_EQ(imaging::JpegSizeFloor::AtQuality(bands.data(), bands.size(), quality), floor)
                << p.name << " quality " << quality;
        }
    }
    // The floor is worth having: for a photograph at quality 100 it is a good part of the file.
    const Image photo = RealPhoto(295, 413);
    imaging::PreparedJpeg prepared;
    std::vector<imaging::JpegSizeFloor> floor;
    ASSERT_TRUE(prepared.Prepare(photo) && prepared.LearnFloor(&floor));
    EXPECT_GT(imaging::JpegSizeFloor::AtQuality(floor.data(), floor.size(), 100) * 4,
              imaging::EncodeJpeg(photo, 100).size());
    // Nothing is learnt of a picture that was never prepared.
    EXPECT_FALSE(imaging::PreparedJpeg().LearnFloor(&floor));
    EXPECT_EQ(imaging::PreparedJpeg().DcBits(50), 0u);
    EXPECT_EQ(imaging::JpegSizeFloor::AtQuality(nullptr, 0, 50), 0u);
}

}  // namespace
