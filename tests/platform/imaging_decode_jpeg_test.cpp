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

// Decodes generated JPEG files and compares them with known colours, within a tolerance because
// the compression is lossy. The first test samples the four quadrants of a 16 x 16 picture for
// each colour space. The second damages one valid 64 x 64 file in different places to separate
// what still gives a picture from what gives none.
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
        const uint32_t quad[4] = {kRed, kGreen, kBlue, kWhite};
        for (int q = 0; q < 4; ++q) {
            uint32_t want = quad[q];
            if (c.input == JCS_GRAYSCALE) {
                // Grey files hold only luminance, so the expected colour is weighted the same way:
                // pure red becomes 255 * 299 / 1000 = 76 in all three channels.
                const uint32_t l = (R(want) * 299 + G(want) * 587 + B(want) * 114) / 1000;
                want = 0xFF000000u | l << 16 | l << 8 | l;
            }
            // Samples the middle of each 8 x 8 quadrant, away from the blurred borders; q = 3
            // reads (12, 12).
            EXPECT_TRUE(Near(image.at(4 + 8 * (q % 2), 4 + 8 * (q / 2)), want, 12))
                << "quadrant " << q;
        }
        for (uint32_t p : image.pixels) ASSERT_EQ(p >> 24, 0xFFu);
    }
}

TEST(ImagingDecodeJpeg, ATruncatedTailStillGivesThePictureButABrokenHeaderDoesNot) {
    const Bytes whole = MakeJpeg({"", JCS_RGB, false}, 64);
    size_t scan = 0;  // the start-of-scan marker
    while (scan + 1 < whole.size() && !(whole[scan] == 0xFF && whole[scan + 1] == 0xDA)) ++scan;
    ASSERT_LT(scan + 40, whole.size());
    // Keeps all headers and half of what follows the marker, so the top-left corner checked below
    // comes from data that is still present.
    Bytes cut(whole.begin(), whole.begin() + scan + (whole.size() - scan) / 2);
    const Image image = imaging::Decode(cut);
    ASSERT_EQ(image.width, 64);
    ASSERT_EQ(image.height, 64);
    EXPECT_TRUE(Near(image.at(4, 4), kRed, 12));

    Bytes headerOnly(whole.begin(), whole.begin() + 100);  // ends inside the tables
    EXPECT_TRUE(imaging::Decode(headerOnly).empty());
    Bytes garbage = {0xFF, 0xD8, 0xFF, 0x00, 0x12, 0x34, 0x56, 0x78, 0x9A};
    EXPECT_TRUE(imaging::Decode(garbage).empty());
    // A frame header forged to 20000 x 20000 is refused before anything is allocated.
    Bytes forged = whole;
    for (size_t i = 0; i + 8 < forged.size(); ++i) {
        if (forged[i] == 0xFF && forged[i + 1] == 0xC0) {
            // After the two marker bytes come a two-byte length and one precision byte, then
            // height and width, high byte first; 20000 is stored as 0x4E, 0x20.
            forged[i + 5] = 20000 >> 8, forged[i + 6] = 20000 & 0xFF;
            forged[i + 7] = 20000 >> 8, forged[i + 8] = 20000 & 0xFF;
            break;
        }
    }
    EXPECT_TRUE(imaging::Decode(forged).empty());
}

}  // namespace
