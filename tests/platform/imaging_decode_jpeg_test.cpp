// Decoding JPEG files: colour spaces, progressive files, truncated tails and broken headers.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_support.h"
#include "platform/imaging/decode.h"
#include "platform/imaging_test_files.h"

namespace {

using namespace imaging_test;

// Each file is 16 x 16 with one flat 8 x 8 colour per quadrant, so a swapped channel, a wrong
// colour conversion or a flipped row order puts the wrong colour at a sampled centre.
TEST(ImagingDecodeJpeg, ColourSpacesAndProgressiveFilesGiveTheQuadrants) {
    const JpegCase cases[] = {
        {"YCbCr baseline", JCS_RGB, false}, {"YCbCr progressive", JCS_RGB, true},
        {"grey", JCS_GRAYSCALE, false},     {"grey progressive", JCS_GRAYSCALE, true},
        {"CMYK", JCS_CMYK, false},
    };
    for (const JpegCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = MakeJpeg(c);
        ASSERT_EQ(imaging::SniffFormat(bytes.data(), bytes.size()), Format::Jpeg);
        const Image image = imaging::Decode(bytes);
        ASSERT_EQ(image.width, 16);
        ASSERT_EQ(image.height, 16);
        // Quadrants run row by row, so q = 2 is the bottom-left one, sampled at (4, 12).
        const uint32_t quad[4] = {kRed, kGreen, kBlue, kWhite};
        for (int q = 0; q < 4; ++q) {
            uint32_t want = quad[q];
            if (c.input == JCS_GRAYSCALE) {
                // A grey file keeps only the luma, so the expected colour is reduced with the
                // weights JPEG uses: red becomes 255 * 299 / 1000 = 76, green 149, blue 29, and
                // white stays 255.
                const uint32_t l = (R(want) * 299 + G(want) * 587 + B(want) * 114) / 1000;
                want = 0xFF000000u | l << 16 | l << 8 | l;
            }
            // JPEG is lossy, hence the tolerance of 12; the centre of a quadrant is also farthest
            // from the edges, where colours bleed.
            EXPECT_TRUE(Near(image.at(4 + 8 * (q % 2), 4 + 8 * (q / 2)), want, 12))
                << "quadrant " << q;
        }
        // JPEG carries no alpha, so every pixel must come out opaque; the ASSERT stops at the
        // first bad one.
        for (uint32_t p : image.pixels) ASSERT_EQ(p >> 24, 0xFFu);
    }
}

TEST(ImagingDecodeJpeg, ATruncatedTailStillGivesThePictureButABrokenHeaderDoesNot) {
    const Bytes whole = MakeJpeg({"", JCS_RGB, false}, 64);
    size_t scan = 0;  // the start-of-scan marker
    while (scan + 1 < whole.size() && !(whole[scan] == 0xFF && whole[scan + 1] == 0xDA)) ++scan;
    ASSERT_LT(scan + 40, whole.size());
    // All the headers and half of what follows the marker are kept, so only coded picture data is
    // lost.
    Bytes cut(whole.begin(), whole.begin() + scan + (whole.size() - scan) / 2);
    const Image image = imaging::Decode(cut);
    ASSERT_EQ(image.width, 64);
    ASSERT_EQ(image.height, 64);
    // The first block of a baseline scan is coded first and survives the cut; the lower rows may
    // not, so they are not compared.
    EXPECT_TRUE(Near(image.at(4, 4), kRed, 12));

    Bytes headerOnly(whole.begin(), whole.begin() + 100);  // ends inside the tables
    EXPECT_TRUE(imaging::Decode(headerOnly).empty());
    Bytes garbage = {0xFF, 0xD8, 0xFF, 0x00, 0x12, 0x34, 0x56, 0x78, 0x9A};
    EXPECT_TRUE(imaging::Decode(garbage).empty());
    // A frame header forged to 20000 x 20000 is refused before anything is allocated.
    Bytes forged = whole;
    // After FF C0 come two length bytes and the precision, then height at i + 5 and width at i +
    // 7, both big-endian: 20000 is stored as 0x4E, 0x20. Were the marker not found, the file would
    // stay whole, decode, and fail the check below.
    for (size_t i = 0; i + 8 < forged.size(); ++i) {
        if (forged[i] == 0xFF && forged[i + 1] == 0xC0) {
            forged[i + 5] = 20000 >> 8, forged[i + 6] = 20000 & 0xFF;
            forged[i + 7] = 20000 >> 8, forged[i + 8] = 20000 & 0xFF;
            break;
        }
    }
    EXPECT_TRUE(imaging::Decode(forged).empty());
}

// A file cannot hold more blocks in its first scan than it has bits after that scan's
// header: such a file is refused before its pixels are allocated, while an encoder's
// smallest files of every size, sampling and scan layout decode.
TEST(ImagingDecodeJpeg, AFileTooSmallForItsFirstScanIsRefused) {
    // 1999 x 1001 is a multiple of neither 8 nor 16, so partial blocks at the right and bottom
    // count as whole ones: at 2 x 2 sampling that is 125 x 63 units of 6 blocks, 47250 in all.
    const FlatJpeg flats[] = {
        {1, 1, 1, 1, 1, false},
        {8, 8, 1, 1, 1, false},
        {640, 480, 1, 1, 1, false},
        {640, 480, 1, 1, 1, true},
        {1999, 1001, 3, 1, 1, false},
        {1999, 1001, 3, 2, 1, false},
        {1999, 1001, 3, 2, 2, false},
        {1999, 1001, 3, 2, 2, true},
        {1024, 768, 3, 2, 2, false, false, true},
        {2048, 2048, 1, 1, 1, false, true},
        {2048, 2048, 3, 2, 2, true, true},
    };
    for (const FlatJpeg& c : flats) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " components " +
                     std::to_string(c.components) + " sampling " + std::to_string(c.h) + "x" +
                     std::to_string(c.v) + (c.progressive ? " progressive" : "") +
                     (c.arithmetic ? " arithmetic" : "") +
                     (c.scanPerComponent ? " a scan per component" : ""));
        const Bytes bytes = MakeFlatJpeg(c);
        const Image image = imaging::Decode(bytes);
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        EXPECT_TRUE(Near(image.at(c.width / 2, c.height / 2), 0xFF808080u, 2));
    }

    struct Forged {
        const char* name;
        FlatJpeg source;
        int width, height;
    };
    // 16000 x 16000 stays below the 16384 x 16384 pixel budget, so it must be the lack of data
    // that refuses the file: even in grey it needs 4,000,000 blocks, while 1024 bytes hold 8192
    // bits. Arithmetic coding can spend less than a bit on a block, so its limit is tested by
    // size: 2048 x 2056 is one row of blocks more than the 2048 x 2048 accepted above. A width of
    // 0 means the size is computed in the loop.
    const Forged forged[] = {
        {"baseline grey", {8, 8, 1, 1, 1, false}, 16000, 16000},
        {"baseline 4:2:0", {16, 16, 3, 2, 2, false}, 16000, 16000},
        {"progressive 4:2:0", {16, 16, 3, 2, 2, true}, 16000, 16000},
        {"a scan per component", {16, 16, 3, 2, 2, false, false, true}, 16000, 16000},
        {"arithmetic", {8, 8, 1, 1, 1, false, true}, 16000, 16000},
        {"arithmetic, a little larger than any size may be",
         {8, 8, 1, 1, 1, false, true},
         2048,
         2056},
        {"one block a bit too many", {8, 8, 1, 1, 1, false}, 0, 0},
    };
    for (const Forged& f : forged) {
        SCOPED_TRACE(f.name);
        Bytes bytes = MakeFlatJpeg(f.source);
        if (f.width == 0) {
            // After the scan's header come the entropy-coded bytes and the end marker.
            size_t sos = bytes.size() - 2;
            while (sos > 0 && !(bytes[sos] == 0xFF && bytes[sos + 1] == 0xDA)) --sos;
            // The segment length counts its own two bytes but not the marker, hence sos + 2 +
            // length. The end marker's two bytes stay in the count.
            const size_t after = bytes.size() - (sos + 2 + (bytes[sos + 2] << 8 | bytes[sos + 3]));
            const int blocks = static_cast<int>(after * 8);  // as many blocks as bits
            // A grey frame 8 pixels high has one block per 8 pixels of width. With 6 bytes left,
            // 48 blocks (384 x 8) must decode, the missing ones being treated like a truncated
            // tail, and 49 (392 x 8) must not.
            EXPECT_FALSE(imaging::Decode(WithFrameSize(bytes, 8 * blocks, 8)).empty());
            bytes = WithFrameSize(bytes, 8 * (blocks + 1), 8);
        } else {
            bytes = WithFrameSize(bytes, f.width, f.height);
            EXPECT_LT(bytes.size(), 1024u);
        }
        EXPECT_TRUE(imaging::Decode(bytes).empty());
    }
}

}  // namespace
