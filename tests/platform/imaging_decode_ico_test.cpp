// Decoding Icons and cursors: the largest image with its mask or alpha.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_support.h"
#include "platform/imaging/decode.h"
#include "platform/imaging_test_files.h"

namespace {

using namespace imaging_test;

TEST(ImagingDecodeIco, LargestImageWithItsMaskOrAlphaOverWhite) {
    // 24-bit 2 x 2: the AND mask clears the top-right pixel.
    const IconImage masked24{2, 2, 24,
                             IconDib(2, 2, 24, {kRed, kGreen, kBlue, kYellow}, {0, 1, 0, 0})};
    // 32-bit 3 x 1 with alpha: opaque red, transparent, half-transparent black; the AND
    // mask (all set) is ignored because the alpha is used.
    const IconImage alpha32{3, 1, 32,
                            IconDib(3, 1, 32, {kRed, 0x00000000u, 0x80000000u}, {1, 1, 1})};
    // 32-bit 2 x 1 whose alpha bytes are all 0: the AND mask decides.
    const IconImage noAlpha32{2, 1, 32, IconDib(2, 1, 32, {0x000000FFu, 0x00FF0000u}, {0, 1})};
    const IconImage png{2, 2, 32, MakePng(2, 2, kAlphaPixels)};
    IconImage broken = {4, 4, 32, Bytes(40, 0x55)};

    struct Case {
        const char* name;
        Bytes file;
        std::vector<uint32_t> want;
    };
    const Case cases[] = {
        {"24-bit with AND mask", MakeIcon(1, {masked24}), {kRed, kWhite, kBlue, kYellow}},
        {"cursor", MakeIcon(2, {masked24}), {kRed, kWhite, kBlue, kYellow}},
        {"32-bit alpha", MakeIcon(1, {alpha32}), {kRed, kWhite, 0xFF7F7F7Fu}},
        {"32-bit without alpha uses the mask", MakeIcon(1, {noAlpha32}), {kBlue, kWhite}},
        {"PNG payload", MakeIcon(1, {png}), kAlphaOverWhite},
        {"largest of two (listed second)",
         MakeIcon(1, {alpha32, masked24}),
         {kRed, kWhite, kBlue, kYellow}},
        {"damaged largest falls back", MakeIcon(1, {broken, alpha32}), {kRed, kWhite, 0xFF7F7F7Fu}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Format f = imaging::SniffFormat(c.file.data(), c.file.size());
        EXPECT_TRUE(f == Format::Ico || f == Format::Cur);
        const Image image = imaging::Decode(c.file);
        ASSERT_EQ(image.pixels.size(), c.want.size());
        for (size_t i = 0; i < c.want.size(); ++i)
            EXPECT_TRUE(Near(image.pixels[i], c.want[i], 1)) << i;
    }
    EXPECT_TRUE(imaging::Decode(MakeIcon(1, {broken})).empty());
}

}  // namespace
