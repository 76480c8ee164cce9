// Decoding GIF files: the first frame with its transparency.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_support.h"
#include "platform/imaging/decode.h"
#include "platform/imaging_test_files.h"

namespace {

using namespace imaging_test;

TEST(ImagingDecodeGif, FirstFrameWithTransparencyOverWhite) {
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "progressive rows");
        const Bytes bytes = MakeGif(interlaced);
        ASSERT_EQ(imaging::SniffFormat(bytes.data(), bytes.size()), Format::Gif);
        // The 2 x 10 frame at (1, 1) of a 4 x 12 screen: the picture is the frame alone.
        const Image image = imaging::Decode(bytes);
        ASSERT_EQ(image.width, 2);
        ASSERT_EQ(image.height, 10);
        for (int y = 0; y < 10; ++y) {
            EXPECT_EQ(image.at(0, y), kRed) << y;
            EXPECT_EQ(image.at(1, y), y % 2 ? kWhite : kBlue) << y;
        }
        Bytes cut(bytes.begin(), bytes.begin() + 40);
        EXPECT_TRUE(imaging::Decode(cut).empty());
    }
}

}  // namespace
