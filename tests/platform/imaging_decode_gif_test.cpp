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

TEST(ImagingDecodeGif, FirstFrameOnItsScreenWithTransparencyOverWhite) {
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "progressive rows");
        const Bytes bytes = MakeGif(interlaced);
        ASSERT_EQ(imaging::SniffFormat(bytes.data(), bytes.size()), Format::Gif);
        const Image image = imaging::Decode(bytes);
        ASSERT_EQ(image.width, 4);
        ASSERT_EQ(image.height, 12);
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 4; ++x) {
                uint32_t want = kWhite;
                if (y >= 1 && y <= 10 && x == 1) want = kRed;
                if (y >= 1 && y <= 10 && x == 2) want = (y - 1) % 2 ? kWhite : kBlue;
                EXPECT_EQ(image.at(x, y), want) << x << "," << y;
            }
        }
        Bytes cut(bytes.begin(), bytes.begin() + 40);
        EXPECT_TRUE(imaging::Decode(cut).empty());
    }
}

}  // namespace
