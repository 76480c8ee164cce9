// The BMP, PNG, GIF and TIFF encoders: complete files that decode back to the picture.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"

namespace {

using imaging::Bytes;
using imaging::Image;

// An odd-sized picture (rows need filling out) of a few distinct colours, no two rows or
// columns alike, so a flipped, mirrored or shifted file shows.
Image FewColours(int width, int height) {
    Image image = imaging::MakeImage(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at(x, y) = 0xFF000000u | static_cast<uint32_t>((x * 40) << 16 | (y * 50) << 8 |
                                                                 ((x + y) % 3) * 100);
    return image;
}

// Far more than 256 colours.
Image Gradient(int width, int height) {
    Image image = imaging::MakeImage(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at(x, y) =
                0xFF000000u | static_cast<uint32_t>((x * 255 / (width - 1)) << 16 |
                                                    (y * 255 / (height - 1)) << 8 | 0x40);
    return image;
}

struct Encoder {
    const char* name;
    std::function<Bytes(const Image&)> encode;
    imaging::Format format;
};

const Encoder kEncoders[] = {
    {"BMP", imaging::EncodeBmp24, imaging::Format::Bmp},
    {"PNG", imaging::EncodePng, imaging::Format::Png},
    {"GIF", imaging::EncodeGif, imaging::Format::Gif},
    {"TIFF", imaging::EncodeTiff, imaging::Format::Tiff},
};

TEST(ImagingEncode, EveryEncoderGivesAFileThatDecodesToThePicture) {
    for (const auto& [w, h] : {std::pair{7, 5}, std::pair{1, 1}, std::pair{6, 3}}) {
        const Image picture = FewColours(w, h);
        for (const Encoder& encoder : kEncoders) {
            SCOPED_TRACE(std::string(encoder.name) + " " + std::to_string(w) + "x" +
                         std::to_string(h));
            const Bytes file = encoder.encode(picture);
            ASSERT_FALSE(file.empty());
            EXPECT_EQ(imaging::SniffFormat(file.data(), file.size()), encoder.format);
            const Image back = imaging::Decode(file);
            ASSERT_EQ(back.width, w);
            ASSERT_EQ(back.height, h);
            EXPECT_EQ(back.pixels, picture.pixels);
        }
    }
}

TEST(ImagingEncode, GifOfManyColoursKeepsTheSizeAndStaysClose) {
    const Image picture = Gradient(64, 48);
    const Bytes file = imaging::EncodeGif(picture);
    ASSERT_FALSE(file.empty());
    const Image back = imaging::Decode(file);
    ASSERT_EQ(back.width, 64);
    ASSERT_EQ(back.height, 48);
    double error = 0;
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
            error += std::abs(static_cast<int>((picture.pixels[i] >> shift) & 0xFF) -
                              static_cast<int>((back.pixels[i] >> shift) & 0xFF));
    EXPECT_LT(error / (picture.pixels.size() * 3), 6.0);  // mean error per channel
    EXPECT_EQ(imaging::EncodeGif(picture), file);         // the same picture, the same file
}

TEST(ImagingEncode, PngKeepsTranslucency) {
    Image picture = FewColours(3, 2);
    picture.at(1, 1) = 0x80FF0000u;  // half-transparent red
    const Image back = imaging::Decode(imaging::EncodePng(picture));
    ASSERT_EQ(back.width, 3);
    // The decoder draws it over white: a light red, not the opaque red.
    const uint32_t p = back.at(1, 1);
    EXPECT_EQ((p >> 16) & 0xFF, 0xFFu);
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 127, 2);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 127, 2);
}

TEST(ImagingEncode, Bmp24LayoutIsBottomUpWithRowsFilledOut) {
    Image picture = imaging::MakeImage(3, 2, 0xFF000000u);
    picture.at(0, 0) = 0xFF112233u;  // top left
    picture.at(0, 1) = 0xFFAABBCCu;  // bottom left
    const Bytes file = imaging::EncodeBmp24(picture);
    ASSERT_EQ(file.size(), 54u + 2 * 12);
    auto le32 = [&](size_t at) {
        return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24;
    };
    EXPECT_EQ(le32(2), 78);   // file size
    EXPECT_EQ(le32(10), 54);  // pixels offset
    EXPECT_EQ(le32(14), 40);
    EXPECT_EQ(le32(22), 2);  // positive height: bottom row first
    EXPECT_EQ(file[28], 24);
    EXPECT_EQ(le32(34), 24);    // image size
    EXPECT_EQ(file[54], 0xCC);  // bottom-left pixel first, as B, G, R
    EXPECT_EQ(file[55], 0xBB);
    EXPECT_EQ(file[56], 0xAA);
    EXPECT_EQ(file[66], 0x33);  // the top row starts after 12 bytes
}

TEST(ImagingEncode, TiffIsLzwCompressed) {
    const Bytes file = imaging::EncodeTiff(Gradient(40, 30));
    ASSERT_FALSE(file.empty());
    char path[] = "/tmp/pelmaro-tiff-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* out = fdopen(fd, "wb");
    fwrite(file.data(), 1, file.size(), out);
    fclose(out);
    TIFF* tif = TIFFOpen(path, "r");
    ASSERT_NE(tif, nullptr);
    uint16_t compression = 0, samples = 0;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFClose(tif);
    std::remove(path);
    EXPECT_EQ(compression, COMPRESSION_LZW);
    EXPECT_EQ(samples, 3);
}

TEST(ImagingEncode, PicturesTheyCannotWriteGiveEmptyBytes) {
    Image inconsistent = FewColours(4, 4);
    inconsistent.pixels.pop_back();
    for (const Encoder& encoder : kEncoders) {
        SCOPED_TRACE(encoder.name);
        EXPECT_TRUE(encoder.encode(Image{}).empty());
        EXPECT_TRUE(encoder.encode(inconsistent).empty());
    }
    // GIF sizes are 16-bit fields.
    EXPECT_TRUE(imaging::EncodeGif(imaging::MakeImage(70000, 1)).empty());
}

}  // namespace
