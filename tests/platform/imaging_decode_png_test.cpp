// Decoding PNG files: transparency over white, plain samples, damage.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_support.h"
#include "platform/imaging/decode.h"
#include "platform/imaging_test_files.h"

namespace {

using namespace imaging_test;

TEST(ImagingDecodePng, TransparencyIsDrawnOverWhiteAndDamageGivesNoPicture) {
    const Bytes bytes = MakePng(2, 2, kAlphaPixels);
    ASSERT_EQ(imaging::SniffFormat(bytes.data(), bytes.size()), Format::Png);
    const Image image = imaging::Decode(bytes);
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 2);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Near(image.pixels[i], kAlphaOverWhite[i], 1)) << i;

    // A text chunk after the header: a sound one is skipped, one whose length runs past the
    // end of the file refuses the file (and must not make the decoder allocate its length).
    auto withText = [&](uint32_t length, const std::string& text) {
        Bytes b(bytes.begin(), bytes.begin() + 33);
        const size_t at = b.size();
        for (int i = 0; i < 4; ++i) b.push_back(length >> (24 - 8 * i));
        b.insert(b.end(), {'t', 'E', 'X', 't'});
        b.insert(b.end(), text.begin(), text.end());
        const uint32_t crc = Crc32(b.data() + at + 4, 4 + text.size());
        for (int i = 0; i < 4; ++i) b.push_back(crc >> (24 - 8 * i));
        b.insert(b.end(), bytes.begin() + 33, bytes.end());
        return b;
    };
    const Image texted = imaging::Decode(withText(9, std::string("Title\0abc", 9)));
    ASSERT_EQ(texted.width, 2);
    EXPECT_EQ(texted.pixels, image.pixels);
    EXPECT_TRUE(imaging::Decode(withText(0x72656125u, "x")).empty());

    Bytes cut(bytes.begin(), bytes.end() - 20);  // into the image data
    EXPECT_TRUE(imaging::Decode(cut).empty());
    Bytes forged = bytes;  // IHDR at 16: 30000 x 30000 (CRC fixed so only the size is wrong)
    Set32(forged, 16, 0x30750000u), Set32(forged, 20, 0x30750000u);
    const uint32_t crc = Crc32(forged.data() + 12, 17);
    for (int i = 0; i < 4; ++i) forged[29 + i] = crc >> (24 - 8 * i);
    EXPECT_TRUE(imaging::Decode(forged).empty());
}

// Without colour-space chunks the samples are the sRGB values themselves, whatever the bit
// depth: a 16-bit sample of 0x8080 is the 8-bit 0x80, not a linear light level to be
// brightened.
TEST(ImagingDecodePng, SamplesWithoutColourSpaceChunksAreTakenAsTheyAre) {
    struct Case {
        const char* name;
        int bitDepth, colourType, channels;
        uint16_t sample;
        uint32_t want;
    };
    const Case cases[] = {
        {"8-bit RGB", 8, PNG_COLOR_TYPE_RGB, 3, 0x80, 0xFF808080u},
        {"16-bit RGB", 16, PNG_COLOR_TYPE_RGB, 3, 0x8080, 0xFF808080u},
        {"16-bit grey", 16, PNG_COLOR_TYPE_GRAY, 1, 0x4040, 0xFF404040u},
        {"16-bit RGBA, opaque", 16, PNG_COLOR_TYPE_RGB_ALPHA, 4, 0xFFFF, kWhite},
        {"16-bit grey and alpha, opaque", 16, PNG_COLOR_TYPE_GRAY_ALPHA, 2, 0xFFFF, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = MakePlainPng(c.bitDepth, c.colourType, c.channels, c.sample);
        ASSERT_FALSE(bytes.empty());
        const Image image = imaging::Decode(bytes);
        ASSERT_EQ(image.width, 3);
        ASSERT_EQ(image.height, 2);
        for (uint32_t p : image.pixels) EXPECT_TRUE(Near(p, c.want, 1));
    }
}

}  // namespace
