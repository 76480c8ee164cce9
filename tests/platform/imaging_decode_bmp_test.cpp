// Decoding BMP files: every depth, header and row order, the pixel offset, forged headers.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_support.h"
#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"
#include "platform/imaging_test_files.h"

namespace {

using namespace imaging_test;

TEST(ImagingDecodeBmp, EveryDepthHeaderAndRowOrderGivesTheSamePicture) {
    const std::vector<uint32_t> alphaMasks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
    const BmpCase cases[] = {
        {"1 bpp", 40, 1, 0, false, {}},
        {"4 bpp", 40, 4, 0, false, {}},
        {"8 bpp", 40, 8, 0, false, {}},
        {"8 bpp top-down", 40, 8, 0, true, {}},
        {"16 bpp 5-5-5", 40, 16, 0, false, {}},
        {"16 bpp 5-6-5 bit fields", 40, 16, 3, false, {0xF800, 0x7E0, 0x1F}},
        {"24 bpp", 40, 24, 0, false, {}},
        {"24 bpp top-down", 40, 24, 0, true, {}},
        {"24 bpp, 44-byte header", 44, 24, 0, false, {}},
        {"32 bpp", 40, 32, 0, false, {}},
        {"32 bpp bit fields, R and B swapped", 40, 32, 3, false, {0xFF, 0xFF00, 0xFF0000}},
        {"32 bpp V4 header with alpha mask", 108, 32, 3, true, alphaMasks},
        {"32 bpp V5 header", 124, 32, 0, false, {}},
        {"8 bpp V5 header", 124, 8, 0, false, {}},
        {"24 bpp OS/2 core header", 12, 24, 0, false, {}},
        {"8 bpp OS/2 core header", 12, 8, 0, false, {}},
    };
    for (const BmpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = MakeBmp(c);
        ASSERT_EQ(imaging::SniffFormat(bytes.data(), bytes.size()), Format::Bmp);
        const Image image = imaging::Decode(bytes);
        ASSERT_EQ(image.width, 3);
        ASSERT_EQ(image.height, 2);
        EXPECT_EQ(image.pixels, Expected(c.bpp == 1 ? 2 : 6));
    }
}

// 24-bit rows of every length modulo four (so every amount of row padding), and a file that
// ends right after its last pixel, come back from the writer through the reader unchanged.
TEST(ImagingDecodeBmp, TwentyFourBitRowsOfEveryLengthRoundTrip) {
    for (int width = 1; width <= 9; ++width) {
        SCOPED_TRACE(width);
        Image picture = imaging::MakeImage(width, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x)
                picture.at(x, y) = 0xFF000000u | static_cast<uint32_t>(x * 0x10203 + y * 0x302010);
        Bytes bytes = imaging::EncodeBmp24(picture);
        ASSERT_EQ(bytes.size(), 54u + 3u * ((width * 3u + 3u) & ~3u));
        EXPECT_EQ(imaging::Decode(bytes).pixels, picture.pixels);
        // The top row is the last in the file: without its padding it is still whole.
        bytes.resize(bytes.size() - ((width * 3u + 3u) & ~3u) + width * 3u);
        EXPECT_EQ(imaging::Decode(bytes).pixels, picture.pixels);
    }
}

// The clipboard's layout: 44-byte info block, pixels at offset 58, 24 bits per pixel.
TEST(ImagingDecodeBmp, ReadsTheClipboardLayoutWithPixelsAtOffset58) {
    Bytes file = MakeBmp({"", 44, 24, 0, false, {}});
    ASSERT_EQ(file.size(), 82u);
    ASSERT_EQ(file[10], 58);
    Set32(file, 34, 24);  // biSizeImage as the system reports it
    const Image image = imaging::Decode(file);
    ASSERT_EQ(image.width, 3);
    EXPECT_EQ(image.pixels, Expected(6));
}

TEST(ImagingDecodeBmp, HonoursThePixelOffsetAndFallsBackWhenItIsZero) {
    Bytes file = MakeBmp({"", 40, 8, 0, false, {}});
    const uint32_t offset = file[10] | (file[11] << 8);
    // Sixteen bytes of junk between the colour table and the pixels.
    Bytes gapped(file.begin(), file.begin() + offset);
    gapped.insert(gapped.end(), 16, 0x03);
    gapped.insert(gapped.end(), file.begin() + offset, file.end());
    Set32(gapped, 10, offset + 16);
    EXPECT_EQ(imaging::Decode(gapped).pixels, Expected(6));

    Set32(file, 10, 0);
    EXPECT_EQ(imaging::Decode(file).pixels, Expected(6));
}

TEST(ImagingDecodeBmp, DamagedOrForgedHeadersGiveNoPicture) {
    const Bytes good = MakeBmp({"", 40, 24, 0, false, {}});
    struct Damage {
        const char* name;
        std::function<void(Bytes&)> apply;
    };
    const Damage damages[] = {
        {"RLE8 compression", [](Bytes& b) { Set32(b, 30, 1); }},
        {"2 bits per pixel", [](Bytes& b) { b[28] = 2; }},
        {"info header of 39 bytes", [](Bytes& b) { Set32(b, 14, 39); }},
        {"info header longer than the file", [](Bytes& b) { Set32(b, 14, 4000); }},
        {"zero width", [](Bytes& b) { Set32(b, 18, 0); }},
        {"negative width", [](Bytes& b) { Set32(b, 18, 0xFFFFFFFDu); }},
        {"last pixel cut off", [](Bytes& b) { b.resize(b.size() - 4); }},
        {"pixel offset past the end", [](Bytes& b) { Set32(b, 10, 5000); }},
        {"65536 x 65536 (the product wraps to 0 in 32 bits)",
         [](Bytes& b) { Set32(b, 18, 65536), Set32(b, 22, 65536); }},
        {"height -2^31", [](Bytes& b) { Set32(b, 22, 0x80000000u); }},
        {"2^31-1 square", [](Bytes& b) { Set32(b, 18, 0x7FFFFFFF), Set32(b, 22, 0x7FFFFFFF); }},
        {"just over the pixel budget", [](Bytes& b) { Set32(b, 18, 16385), Set32(b, 22, 16384); }},
        {"bit fields at 24 bits per pixel", [](Bytes& b) { Set32(b, 30, 3); }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        Bytes bytes = good;
        d.apply(bytes);
        EXPECT_TRUE(imaging::Decode(bytes).empty());
    }
    // Only the last row's padding missing is still a whole picture.
    Bytes unpadded = good;
    unpadded.resize(unpadded.size() - 3);
    EXPECT_EQ(imaging::Decode(unpadded).pixels, Expected(6));
}

}  // namespace
