// Decoding TIFF files: the first page with transparency over white.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_support.h"
#include "platform/imaging/decode.h"
#include "platform/imaging_test_files.h"

namespace {

using namespace imaging_test;

// Decodes a two-page file whose pages differ in every pixel, then one with alpha, then a file cut
// short.
TEST(ImagingDecodeTiff, FirstPageWithTransparencyOverWhite) {
    const std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
    const std::vector<uint8_t> cyan(12, 0);
    const Bytes twoPages = MakeTiff({rgb, cyan}, 3);
    ASSERT_EQ(imaging::SniffFormat(twoPages.data(), twoPages.size()), Format::Tiff);
    const Image image = imaging::Decode(twoPages);
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{kRed, kGreen, kBlue, kYellow}));

    const Image alpha = imaging::Decode(MakeTiff({kAlphaPixels}, 4));
    ASSERT_EQ(alpha.width, 2);
    // Alpha 128 over white leaves 255 - 128 = 127 per channel; the tolerance of 1 allows for
    // rounding either way.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Near(alpha.pixels[i], kAlphaOverWhite[i], 1)) << i;

    // Twelve bytes hold the 8-byte header but no complete page directory, so nothing can be
    // decoded.
    Bytes cut(twoPages.begin(), twoPages.begin() + 12);
    EXPECT_TRUE(imaging::Decode(cut).empty());
}

}  // namespace
