// Decoding PCX files: every depth gives the same picture.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_support.h"
#include "platform/imaging/decode.h"
#include "platform/imaging_test_files.h"

namespace {

using namespace imaging_test;

// Decodes generated PCX files of each bit and plane combination and compares the pixels exactly,
// since run-length coding loses nothing. Handmade and altered files then cover a run crossing a
// row end, missing data, a line length too small for the width, and an enormous declared size.
TEST(ImagingDecodePcx, EveryDepthGivesTheSamePicture) {
    const PcxCase cases[] = {
        {"1-bit monochrome", 1, 1},
        {"1 bit in 4 planes", 1, 4},
        {"4-bit", 4, 1},
        {"8-bit with palette", 8, 1},
        {"24-bit", 8, 3},
    };
    for (const PcxCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = MakePcx(c);
        ASSERT_EQ(imaging::SniffFormat(bytes.data(), bytes.size()), Format::Pcx);
        const Image image = imaging::Decode(bytes);
        ASSERT_EQ(image.width, 3);
        ASSERT_EQ(image.height, 2);
        // One bit in one plane holds just two colours, so this case expects a black and white
        // checker pattern.
        if (c.bits * c.planes == 1) {
            EXPECT_EQ(image.pixels,
                      (std::vector<uint32_t>{kBlack, kWhite, kBlack, kWhite, kBlack, kWhite}));
        } else {
            EXPECT_EQ(image.pixels, Expected(6));
        }
    }
    // A run that carries over the end of a row, as some writers make them.
    Bytes carried(128, 0);
    carried[0] = 0x0A, carried[1] = 5, carried[2] = 1, carried[3] = 8;
    // Bytes 8 and 10 hold the last column and row, so 1 and 1 mean 2 x 2 pixels, in one plane of
    // two bytes per line.
    carried[8] = 1, carried[10] = 1, carried[65] = 1, carried[66] = 2;
    // 0xC3 repeats the next byte three times: two fill the first row and the third starts the
    // second.
    carried.insert(carried.end(), {0xC3, 0x01, 0x02});  // 1 1 | 1 2
    const Image image = imaging::Decode(carried);
    ASSERT_EQ(image.width, 2);
    EXPECT_EQ(image.pixels,
              (std::vector<uint32_t>{0xFF010101u, 0xFF010101u, 0xFF010101u, 0xFF020202u}));

    const Bytes good = MakePcx({"", 8, 3});
    Bytes cut(good.begin(), good.end() - 2);
    EXPECT_TRUE(imaging::Decode(cut).empty());
    Bytes narrow = good;  // fewer bytes per line than the width needs
    narrow[66] = 2;
    EXPECT_TRUE(imaging::Decode(narrow).empty());
    Bytes huge = good;  // 65536 x 65536
    // As 32-bit numbers 65536 * 65536 wraps to 0, so a size check on the wrapped product would let
    // this through.
    huge[8] = huge[9] = huge[10] = huge[11] = 0xFF;
    EXPECT_TRUE(imaging::Decode(huge).empty());
}

}  // namespace
