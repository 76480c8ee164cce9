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

// The second page has the same size but other samples, so reading the wrong page shows in the
// pixels, not in the dimensions.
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
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Near(alpha.pixels[i], kAlphaOverWhite[i], 1)) << i;

    // Twelve bytes hold the 8-byte TIFF header but no complete directory, so there is no page to
    // describe.
    Bytes cut(twoPages.begin(), twoPages.begin() + 12);
    EXPECT_TRUE(imaging::Decode(cut).empty());
}

// Strips that cannot hold the page they describe are refused before its pixels are
// allocated; the smallest strips each compression really makes are read.
TEST(ImagingDecodeTiff, StripsTooSmallForTheirPageAreRefused) {
    struct Flat {
        int width, height, bits;
        uint16_t compression;
    };
    // These guard against a limit that is too strict: flat pages compress about as far as each
    // method can go. Fax coding is bilevel, so it appears only with 1 bit.
    const Flat flats[] = {
        {1024, 1024, 8, COMPRESSION_NONE},          {1024, 1024, 8, COMPRESSION_PACKBITS},
        {1024, 1024, 8, COMPRESSION_LZW},           {1024, 1024, 8, COMPRESSION_ADOBE_DEFLATE},
        {4096, 4096, 1, COMPRESSION_PACKBITS},      {4096, 4096, 1, COMPRESSION_LZW},
        {4096, 4096, 1, COMPRESSION_ADOBE_DEFLATE}, {4096, 4096, 1, COMPRESSION_CCITTFAX4},
    };
    for (const Flat& f : flats) {
        SCOPED_TRACE(std::to_string(f.bits) + " bits, compression " +
                     std::to_string(f.compression));
        const Image image = imaging::Decode(FlatTiff(f.width, f.height, f.bits, f.compression));
        ASSERT_EQ(image.width, f.width);
        ASSERT_EQ(image.height, f.height);
    }

    struct Forged {
        const char* name;
        uint16_t bits, compression;
        Bytes strip;
    };
    // Each strip falls short even at its method's best ratio. The page needs 256,000,000 bytes at
    // 8 bits. In PackBits, 0x81 repeats the next byte 128 times, so 400 bytes give 200 runs, or
    // 25,600 bytes. Deflate reaches about 1032 to 1, so 600 bytes give at most some 619,000. Fax
    // needs at least one bit per row, and 600 bytes have 4800 bits for 16000 rows.
    const Forged forged[] = {
        {"uncompressed", 8, COMPRESSION_NONE, Bytes(100, 0x80)},
        {"PackBits", 8, COMPRESSION_PACKBITS, Bytes(400, 0x81)},
        {"LZW", 8, COMPRESSION_LZW, Bytes(600, 0)},
        {"Deflate", 8, COMPRESSION_ADOBE_DEFLATE, Bytes(600, 0)},
        {"fax", 1, COMPRESSION_CCITTFAX4, Bytes(600, 0)},
    };
    for (const Forged& f : forged) {
        SCOPED_TRACE(f.name);
        const Bytes bytes = ClaimingTiff(16000, 16000, f.bits, f.compression, f.strip);
        // The file must still be recognised as TIFF, or the empty result would say nothing about
        // the strip check.
        ASSERT_EQ(imaging::SniffFormat(bytes.data(), bytes.size()), Format::Tiff);
        EXPECT_LT(bytes.size(), 1024u);
        EXPECT_TRUE(imaging::Decode(bytes).empty());
    }
    // As many bytes as an uncompressed page needs are read, one fewer is not.
    EXPECT_EQ(imaging::Decode(ClaimingTiff(30, 20, 8, COMPRESSION_NONE, Bytes(600, 0x80))).width,
              30);
    // 30 x 20 pixels of one 8-bit sample take exactly 600 bytes, so 599 leaves the last pixel
    // without data.
    EXPECT_TRUE(
        imaging::Decode(ClaimingTiff(30, 20, 8, COMPRESSION_NONE, Bytes(599, 0x80))).empty());
}

}  // namespace
