// Decoding pictures from bytes: every format is recognised by its first bytes, decodes to
// the right pixels in the right places, draws transparency over white, and damaged or
// forged input gives no picture.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "common/test_support.h"
#include "platform/imaging/decode.h"

namespace {

using imaging::Bytes;
using imaging::Format;
using imaging::Image;

// Colours are 0xAARRGGBB with alpha FF. Most tests compare whole pixels with them, so a decoded
// pixel must carry full alpha as well as the right channels.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u, kYellow = 0xFFFFFF00u;
constexpr uint32_t kCyan = 0xFF00FFFFu;

// The common test picture: 3 x 2 (odd width, so every row needs padding), six colours given
// as indexes into kColours, top row first.
const uint32_t kColours[6] = {kRed, kGreen, kBlue, kWhite, kBlack, kYellow};
// Indexed as [row][column]. The six indexes differ, so a mirrored, flipped or shifted decode
// cannot match by chance.
const int kIndex[2][3] = {{0, 1, 2}, {3, 4, 5}};

// Gives the pixels row by row from the top. `colours` is the palette size of the file under test,
// and larger indexes wrap: with 2 the indexes become 0 1 0 / 1 0 1, so the picture is red, green,
// red above green, red, green.
std::vector<uint32_t> Expected(int colours) {
    std::vector<uint32_t> out;
    for (auto& row : kIndex)
        for (int i : row) out.push_back(kColours[i % colours]);
    return out;
}

// Appends the low 16 bits, low byte first; higher bits are dropped without notice.
void Put16(Bytes& b, uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
// The low half goes first, so 4000 is stored as A0 0F 00 00. A negative int arrives in two's
// complement: a height of -2 becomes FE FF FF FF.
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Overwrites four existing bytes, low byte first. It never grows the buffer, so at + 4 must not
// pass its end. For a big-endian field the caller passes the value already byte-swapped.
void Set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// The channel helpers return uint8_t, which promotes to int in arithmetic, so differences between
// channels can go negative without wrapping.
uint8_t R(uint32_t c) { return (c >> 16) & 0xFF; }
uint8_t G(uint32_t c) { return (c >> 8) & 0xFF; }
uint8_t B(uint32_t c) { return c & 0xFF; }

::testing::AssertionResult Near(uint32_t got, uint32_t want, int tolerance) {
    // Alpha is compared too, with the same tolerance as the colours. The alpha shifts are
    // unsigned, hence the casts before subtracting.
    const int d[4] = {int(got >> 24) - int(want >> 24), int(R(got)) - R(want), int(G(got)) - G(want),
                      int(B(got)) - B(want)};
    for (int v : d)
        if (v > tolerance || v < -tolerance) {
            // One channel out of range fails the pixel, but the message shows both pixels whole,
            // so the reader can see which channel is off.
            char text[80];
            std::snprintf(text, sizeof text, "got %08X, want %08X (+/-%d)", got, want, tolerance);
            return ::testing::AssertionFailure() << text;
        }
    return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------------------
// BMP

struct BmpCase {
    const char* name;
    // 12 selects the short OS/2 layout in MakeBmp, with 16-bit sizes and 3-byte palette entries.
    // Any other value takes the 40-byte layout, padded with zeros up to this size.
    uint32_t headerSize;
    int bpp;
    // 0 is plain rows, 3 is bit fields. The 12-byte header has no place for it, so it is ignored
    // there.
    uint32_t compression;
    // Stored as a negative height, which the 12-byte header cannot express. Combining the two
    // would write the rows top first with nothing in the file to say so.
    bool topDown;
    std::vector<uint32_t> masks;  // red, green, blue[, alpha]; empty for the defaults
};

// Scales each 8-bit channel to the width of its mask and moves it into place. For green 255 under
// 0x7E0 the shift is 5 and the maximum 63, giving 63 << 5 = 0x7E0.
uint32_t PackMasked(uint32_t c, const std::vector<uint32_t>& masks) {
    uint32_t v = 0;
    const uint32_t ch[3] = {R(c), G(c), B(c)};
    for (int i = 0; i < 3; ++i) {
        const uint32_t m = masks[i];
        // A mask must have at least one bit set, since counting the trailing zeros of 0 is
        // undefined, and its bits must be contiguous for the maximum below to be right.
        const int shift = __builtin_ctz(m);
        const uint32_t max = m >> shift;
        // The division truncates, but the common picture only uses channel values 0 and 255, which
        // map exactly to 0 and the maximum. That is why the BMP tests can demand exact equality.
        v |= ((ch[i] * max / 255) << shift) & m;
    }
    if (masks.size() > 3) v |= masks[3];  // opaque
    return v;
}

// A BMP file of the common picture, written plainly from the case's description.
Bytes MakeBmp(const BmpCase& c) {
    const int w = 3, h = 2;
    const bool core = c.headerSize == 12;
    Bytes info;
    Put32(info, c.headerSize);
    if (core) {
        // With the size field before them these four 16-bit fields make up the full 12 bytes:
        // width, height, planes, bits per pixel.
        Put16(info, w), Put16(info, h), Put16(info, 1), Put16(info, c.bpp);
    } else {
        Put32(info, w), Put32(info, c.topDown ? -h : h), Put16(info, 1), Put16(info, c.bpp);
        Put32(info, c.compression);
        Put32(info, 0), Put32(info, 0), Put32(info, 0);
        // The palette holds just the entries in use, not 2^bpp. A decoder needs this count to find
        // the end of the table when the pixel offset does not tell it. The 12-byte header has no
        // such field.
        Put32(info, c.bpp <= 8 ? (c.bpp == 1 ? 2 : 6) : 0);  // colours used
        Put32(info, 0);
        // The fields above fill exactly 40 bytes, so this adds nothing for a 40-byte header and
        // zeros for the 44, 108 and 124-byte ones.
        info.resize(c.headerSize, 0);
    }
    // This copy gains the default masks and is used for packing pixels. Only `c.masks` is written
    // to the file, so a case with default masks leaves the decoder to know them itself.
    std::vector<uint32_t> masks = c.masks;
    if (masks.empty() && c.bpp == 16) masks = {0x7C00, 0x3E0, 0x1F};
    if (masks.empty() && c.bpp == 32) masks = {0xFF0000, 0xFF00, 0xFF};
    if (!c.masks.empty()) {
        if (c.headerSize >= 52) {
            // From 52 bytes on, the header has its own mask fields at offset 40. Four masks end at
            // byte 56, so a header with an alpha mask must be at least that long.
            for (size_t i = 0; i < c.masks.size(); ++i) Set32(info, 40 + 4 * i, c.masks[i]);
        } else {
            // A 40-byte header has no room for masks, so they follow it and push the pixels back
            // by 12 bytes.
            for (uint32_t m : c.masks) Put32(info, m);
        }
    }
    const int colours = c.bpp == 1 ? 2 : 6;
    if (c.bpp <= 8) {
        for (int i = 0; i < colours; ++i) {
            // Palette entries are blue, green, red. The info headers add a fourth, zero byte per
            // entry, which the core header lacks.
            info.push_back(B(kColours[i])), info.push_back(G(kColours[i])), info.push_back(R(kColours[i]));
            if (!core) info.push_back(0);
        }
    }
    // Rows are rounded up to 4 bytes. At 24 bits, 3 pixels are 72 bits, so (72 + 31) / 32 = 3
    // words: 12 bytes, of which 9 are pixels and 3 padding.
    const size_t stride = ((w * c.bpp + 31) / 32) * 4;
    Bytes pixels;
    for (int r = 0; r < h; ++r) {
        // `r` counts rows in file order and `y` in picture order. Bottom-up, the first file row is
        // y = 1, the lower row of the picture.
        const int y = c.topDown ? r : h - 1 - r;
        Bytes row(stride, 0);
        for (int x = 0; x < w; ++x) {
            const int index = kIndex[y][x] % colours;
            const uint32_t colour = kColours[index];
            switch (c.bpp) {
            // The leftmost pixel takes the highest bit, so x = 0 goes to bit 7.
            case 1: row[x / 8] |= index << (7 - x % 8); break;
            // The left pixel of each pair is in the high four bits.
            case 4: row[x / 2] |= index << (x % 2 ? 0 : 4); break;
            case 8: row[x] = index; break;
            case 16: {
                const uint32_t v = PackMasked(colour, masks);
                row[2 * x] = v & 0xFF, row[2 * x + 1] = v >> 8;
                break;
            }
            case 24: row[3 * x] = B(colour), row[3 * x + 1] = G(colour), row[3 * x + 2] = R(colour); break;
            case 32: {
                const uint32_t v = PackMasked(colour, masks);
                for (int i = 0; i < 4; ++i) row[4 * x + i] = (v >> (8 * i)) & 0xFF;
                break;
            }
            }
        }
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    Bytes file = {'B', 'M'};
    Put32(file, 14 + info.size() + pixels.size());
    Put32(file, 0);
    // `info` holds the header, masks and palette by now, so the pixels start right after it. With
    // 8 bits and a 40-byte header that is 14 + 40 + 6 * 4 = 78.
    Put32(file, 14 + info.size());
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

TEST(ImagingDecodeBmp, EveryDepthHeaderAndRowOrderGivesTheSamePicture) {
    // The fourth mask makes PackMasked set the alpha bits, so this case is a fully opaque picture
    // with real alpha.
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
        // The 32-bit cases without an alpha mask store 0 in the fourth byte, yet full alpha is
        // expected here: that byte must not be read as transparency.
        EXPECT_EQ(image.pixels, Expected(c.bpp == 1 ? 2 : 6));
    }
}

// The clipboard's layout: 44-byte info block, pixels at offset 58, 24 bits per pixel.
TEST(ImagingDecodeBmp, ReadsTheClipboardLayoutWithPixelsAtOffset58) {
    Bytes file = MakeBmp({"", 44, 24, 0, false, {}});
    // 14 bytes of file header, 44 of info block and two 12-byte rows make 82. This pins down the
    // layout before the decoder is asked about it.
    ASSERT_EQ(file.size(), 82u);
    ASSERT_EQ(file[10], 58);
    Set32(file, 34, 24);  // biSizeImage as the system reports it
    const Image image = imaging::Decode(file);
    ASSERT_EQ(image.width, 3);
    EXPECT_EQ(image.pixels, Expected(6));
}

TEST(ImagingDecodeBmp, HonoursThePixelOffsetAndFallsBackWhenItIsZero) {
    Bytes file = MakeBmp({"", 40, 8, 0, false, {}});
    // Two bytes of the offset are enough, as it is 78 in this file.
    const uint32_t offset = file[10] | (file[11] << 8);
    // Sixteen bytes of junk between the colour table and the pixels.
    Bytes gapped(file.begin(), file.begin() + offset);
    // Read as pixels, 0x03 is palette index 3, white. A decoder that ignored the offset and
    // started right after the palette would give a wrong picture, not a failure.
    gapped.insert(gapped.end(), 16, 0x03);
    gapped.insert(gapped.end(), file.begin() + offset, file.end());
    Set32(gapped, 10, offset + 16);
    EXPECT_EQ(imaging::Decode(gapped).pixels, Expected(6));

    // With no offset given, the start must be worked out from the header size and the six palette
    // entries, which again comes to 78.
    Set32(file, 10, 0);
    EXPECT_EQ(imaging::Decode(file).pixels, Expected(6));
}

TEST(ImagingDecodeBmp, DamagedOrForgedHeadersGiveNoPicture) {
    // The file is 78 bytes: header size at 14, width at 18, height at 22, bits per pixel at 28,
    // compression at 30, pixels from 54. The damages below write to these positions.
    const Bytes good = MakeBmp({"", 40, 24, 0, false, {}});
    struct Damage {
        const char* name;
        // Changes the bytes in place and may also shorten them.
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
        // Each damage starts from a fresh copy, so a refusal is due to that damage alone.
        Bytes bytes = good;
        d.apply(bytes);
        EXPECT_TRUE(imaging::Decode(bytes).empty());
    }
    // Only the last row's padding missing is still a whole picture.
    Bytes unpadded = good;
    // Each 12-byte row has 3 bytes of padding, so 3 bytes can go without losing a pixel. The cut
    // of 4 bytes in the table above reaches the last pixel and must be refused.
    unpadded.resize(unpadded.size() - 3);
    EXPECT_EQ(imaging::Decode(unpadded).pixels, Expected(6));
}

// ---------------------------------------------------------------------------------------
// JPEG, PNG, GIF and TIFF made by their own libraries

struct JpegCase {
    const char* name;
    // The layout of the rows handed to libjpeg, not of the file: by default the library stores RGB
    // input as YCbCr.
    J_COLOR_SPACE input;
    bool progressive;
};

// A 16 x 16 picture of four flat quadrants (red, green / blue, white), or their luma for
// grey; CMYK is written inverted under an Adobe marker, as Photoshop does.
Bytes MakeJpeg(const JpegCase& c, int size = 16) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    // The standard handler ends the program on a fatal error, so the calls below need no checks of
    // their own.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    // With a null pointer and size 0, libjpeg allocates the buffer itself and enlarges it as
    // needed. It belongs to this function, which frees it at the end.
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = size;
    cinfo.image_height = size;
    cinfo.input_components = c.input == JCS_GRAYSCALE ? 1 : c.input == JCS_CMYK ? 4 : 3;
    cinfo.in_color_space = c.input;
    // The defaults depend on the input colour space, so that is set first. Quality and progression
    // come after, because this call would overwrite them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    if (c.progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // Four bytes per pixel is the widest layout, CMYK; the others use only the front part of the
    // row.
    std::vector<uint8_t> row(size * 4);
    const uint32_t quad[4] = {kRed, kGreen, kBlue, kWhite};
    // jpeg_write_scanlines advances next_scanline, and so ends this loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = cinfo.next_scanline;
        for (int x = 0; x < size; ++x) {
            // The lower half adds 2 and the right half adds 1. At size 16, x = 10 and y = 3 give
            // index 1, green.
            const uint32_t colour = quad[(y >= size / 2) * 2 + (x >= size / 2)];
            if (c.input == JCS_GRAYSCALE) {
                // Integer luma with weights that add up to 1000: red gives 76, green 149, blue 29
                // and white 255. The test repeats this formula for its expected values.
                row[x] = (R(colour) * 299 + G(colour) * 587 + B(colour) * 114) / 1000;
            } else if (c.input == JCS_CMYK) {
                // Black ink is what the brightest channel leaves over. The four colours here all
                // have a channel at 255, so k is 0 for each of them.
                const int k = 255 - std::max({R(colour), G(colour), B(colour)});
                // Pure black would make the divisor 0, so it gets no coloured ink at all.
                const auto ink = [&](int v) { return k == 255 ? 0 : (255 - v - k) * 255 / (255 - k); };
                // Inverted storage means 255 is no ink. Red needs no cyan but full magenta and
                // yellow, so it is written as 255, 0, 0, 255.
                row[4 * x] = 255 - ink(R(colour));
                row[4 * x + 1] = 255 - ink(G(colour));
                row[4 * x + 2] = 255 - ink(B(colour));
                row[4 * x + 3] = 255 - k;
            } else {
                row[3 * x] = R(colour), row[3 * x + 1] = G(colour), row[3 * x + 2] = B(colour);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The buffer pointer and size are final only after jpeg_finish_compress, so the copy is taken
    // after it and before the buffer is freed.
    Bytes bytes(out, out + outSize);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

TEST(ImagingDecodeJpeg, ColourSpacesAndProgressiveFilesGiveTheQuadrants) {
    const JpegCase cases[] = {
        {"YCbCr baseline", JCS_RGB, false},
        {"YCbCr progressive", JCS_RGB, true},
        {"grey", JCS_GRAYSCALE, false},
        {"grey progressive", JCS_GRAYSCALE, true},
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
                const uint32_t l = (R(want) * 299 + G(want) * 587 + B(want) * 114) / 1000;
                want = 0xFF000000u | l << 16 | l << 8 | l;
            }
            // Samples (4,4), (12,4), (4,12) and (12,12), the middle of each quadrant. Near the
            // borders lossy compression mixes the neighbouring colours; the tolerance of 12 covers
            // what loss remains inside.
            EXPECT_TRUE(Near(image.at(4 + 8 * (q % 2), 4 + 8 * (q / 2)), want, 12)) << "quadrant " << q;
        }
        // Near would let alpha drift by 12 as well, so full opacity is checked exactly, and for
        // every pixel.
        for (uint32_t p : image.pixels) ASSERT_EQ(p >> 24, 0xFFu);
    }
}

TEST(ImagingDecodeJpeg, ATruncatedTailStillGivesThePictureButABrokenHeaderDoesNot) {
    // At 64 x 64 there are many blocks, so half of the scan data still holds complete ones.
    const Bytes whole = MakeJpeg({"", JCS_RGB, false}, 64);
    size_t scan = 0;  // the start-of-scan marker
    while (scan + 1 < whole.size() && !(whole[scan] == 0xFF && whole[scan + 1] == 0xDA)) ++scan;
    // If no marker was found, `scan` has stopped at the last byte and this check fails, so the cut
    // below always works on real scan data.
    ASSERT_LT(scan + 40, whole.size());
    Bytes cut(whole.begin(), whole.begin() + scan + (whole.size() - scan) / 2);
    const Image image = imaging::Decode(cut);
    ASSERT_EQ(image.width, 64);
    ASSERT_EQ(image.height, 64);
    // The top-left block comes first in the scan and survives the cut. The missing lower part may
    // look like anything, so only the size and this corner are checked.
    EXPECT_TRUE(Near(image.at(4, 4), kRed, 12));

    Bytes headerOnly(whole.begin(), whole.begin() + 100);  // ends inside the tables
    EXPECT_TRUE(imaging::Decode(headerOnly).empty());
    Bytes garbage = {0xFF, 0xD8, 0xFF, 0x00, 0x12, 0x34, 0x56, 0x78, 0x9A};
    EXPECT_TRUE(imaging::Decode(garbage).empty());
    // A frame header forged to 20000 x 20000 is refused before anything is allocated.
    Bytes forged = whole;
    for (size_t i = 0; i + 8 < forged.size(); ++i) {
        if (forged[i] == 0xFF && forged[i + 1] == 0xC0) {
            // After the two marker bytes come a 2-byte length and a precision byte, so the height
            // is at +5 and the width at +7, both high byte first: 20000 is 4E 20.
            forged[i + 5] = 20000 >> 8, forged[i + 6] = 20000 & 0xFF;
            forged[i + 7] = 20000 >> 8, forged[i + 8] = 20000 & 0xFF;
            break;
        }
    }
    EXPECT_TRUE(imaging::Decode(forged).empty());
}

// The checksum PNG chunks carry, worked out bit by bit without a table. The register starts at all
// ones and is inverted at the end, so no bytes at all give 0.
uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // 0u - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

Bytes MakePng(int w, int h, const std::vector<uint8_t>& rgba) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = w;
    png.height = h;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call has no buffer and only reports the size needed; the second one writes. The
    // row stride of 0 means tightly packed rows, so `rgba` must hold w * h * 4 bytes.
    EXPECT_TRUE(png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr));
    Bytes bytes(size);
    EXPECT_TRUE(png_image_write_to_memory(&png, bytes.data(), &size, 0, rgba.data(), 0, nullptr));
    bytes.resize(size);
    return bytes;
}

// Opaque red, fully transparent (black underneath), half-transparent black, opaque blue.
const std::vector<uint8_t> kAlphaPixels = {255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 128, 0, 0, 255, 255};
// Black at alpha 128 lets 255 - 128 = 127 of the white through, hence 7F in each channel. The
// hidden black under the fully transparent pixel must not show.
const std::vector<uint32_t> kAlphaOverWhite = {kRed, kWhite, 0xFF7F7F7Fu, kBlue};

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
        // 33 bytes are the 8-byte signature and the whole IHDR chunk: length 4, type 4, data 13,
        // CRC 4. A chunk inserted here sits directly behind the header.
        Bytes b(bytes.begin(), bytes.begin() + 33);
        const size_t at = b.size();
        // The stated length is separate from the text, so a caller can make the two disagree. PNG
        // numbers are stored high byte first.
        for (int i = 0; i < 4; ++i) b.push_back(length >> (24 - 8 * i));
        b.insert(b.end(), {'t', 'E', 'X', 't'});
        b.insert(b.end(), text.begin(), text.end());
        // A chunk's CRC covers its type and data but not its length, so the sum starts 4 bytes in
        // and stays correct even when the length is forged.
        const uint32_t crc = Crc32(b.data() + at + 4, 4 + text.size());
        for (int i = 0; i < 4; ++i) b.push_back(crc >> (24 - 8 * i));
        b.insert(b.end(), bytes.begin() + 33, bytes.end());
        return b;
    };
    // The size is given because the text contains a zero byte, where a plain C string would end: 5
    // + 1 + 3 = 9 bytes.
    const Image texted = imaging::Decode(withText(9, std::string("Title\0abc", 9)));
    ASSERT_EQ(texted.width, 2);
    EXPECT_EQ(texted.pixels, image.pixels);
    // The length claims about 1.9 billion bytes while a single byte of text follows.
    EXPECT_TRUE(imaging::Decode(withText(0x72656125u, "x")).empty());

    // The closing IEND chunk takes 12 bytes, so cutting 20 also removes the CRC of the chunk
    // before it and its last 4 data bytes.
    Bytes cut(bytes.begin(), bytes.end() - 20);  // into the image data
    EXPECT_TRUE(imaging::Decode(cut).empty());
    Bytes forged = bytes;  // IHDR at 16: 30000 x 30000 (CRC fixed so only the size is wrong)
    // Set32 writes the low byte first but IHDR wants the high byte first, so the value is given
    // swapped: 0x30750000 is stored as 00 00 75 30, which is 30000.
    Set32(forged, 16, 0x30750000u), Set32(forged, 20, 0x30750000u);
    // The type at 12 and 13 bytes of data make 17, ending at 28; the CRC field follows at 29. Left
    // stale, it would be a reason of its own to refuse the file.
    const uint32_t crc = Crc32(forged.data() + 12, 17);
    for (int i = 0; i < 4; ++i) forged[29 + i] = crc >> (24 - 8 * i);
    EXPECT_TRUE(imaging::Decode(forged).empty());
}

// A PNG written through libpng's full interface with no colour-space chunks at all (no
// gAMA, sRGB or cHRM), as many writers of 16-bit files leave them: every sample is `sample`.
Bytes MakePlainPng(int bitDepth, int colourType, int channels, uint16_t sample) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here. The empty result then stops the calling test at
    // its check that there are bytes.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return Bytes{};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            // The I/O pointer is the `out` registered above, so the file grows in memory as libpng
            // hands over its pieces.
            auto* b = static_cast<Bytes*>(png_get_io_ptr(p));
            b->insert(b->end(), data, data + n);
        },
        nullptr);
    const int w = 3, h = 2;
    png_set_IHDR(png, info, w, h, bitDepth, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Writes out what has been set in `info`. Only the header was set, which is what keeps
    // colour-space chunks out of the file.
    png_write_info(png, info);
    const int bytesPerSample = bitDepth / 8;
    Bytes row(static_cast<size_t>(w) * channels * bytesPerSample);
    for (size_t i = 0; i < row.size(); i += bytesPerSample) {
        // 16-bit PNG samples go high byte first. With 8 bits only the low byte of `sample` is
        // used.
        if (bytesPerSample == 2) row[i] = sample >> 8, row[i + 1] = sample & 0xFF;
        else row[i] = static_cast<uint8_t>(sample);
    }
    for (int y = 0; y < h; ++y) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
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
    // MakePlainPng gives every channel the same sample, alpha included, so the cases with alpha
    // use 0xFFFF to stay opaque.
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
        // If the samples were taken as linear light, 0x80 would come out near 0xBC, far beyond the
        // tolerance of 1.
        for (uint32_t p : image.pixels) EXPECT_TRUE(Near(p, c.want, 1));
    }
}

// giflib's output callback; UserData is the pointer given to EGifOpen. It must return the number
// of bytes taken, as a smaller count is treated as a write error.
int WriteToBytes(GifFileType* gif, const GifByteType* data, int n) {
    Bytes* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// A 4 x 12 screen whose first frame (2 x 10 at 1,1) uses colour 0 as transparent; a second
// frame paints the whole screen cyan and must not show.
Bytes MakeGif(bool interlaced) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToBytes, &error);
    // Index 0 is the transparent one, 1 red, 2 blue, and 3 the cyan of the second frame.
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {0, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // Selects the 89a version, the one that defines the graphics control extension used for
    // transparency.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, 4, 12, 2, 0, map);
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = 0;
    GifByteType ext[4];
    const size_t extLen = EGifGCBToExtension(&gcb, ext);
    // The control block applies to the image that follows it, so it has to be written before the
    // first image descriptor.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, extLen, ext);
    EGifPutImageDesc(gif, 1, 1, 2, 10, interlaced, nullptr);
    // Row y of the frame: red, then blue on even rows and transparent on odd ones.
    auto row = [](int y) { return std::vector<GifPixelType>{1, GifPixelType(y % 2 ? 0 : 2)}; };
    if (interlaced) {
        // EGifPutLine writes rows in the order it gets them, so an interlaced frame must be fed in
        // pass order: 0 8, then 4, then 2 6, then 1 3 5 7 9.
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int p = 0; p < 4; ++p)
            for (int y = start[p]; y < 10; y += step[p]) EGifPutLine(gif, row(y).data(), 2);
    } else {
        for (int y = 0; y < 10; ++y) EGifPutLine(gif, row(y).data(), 2);
    }
    EGifPutImageDesc(gif, 0, 0, 4, 12, false, nullptr);
    std::vector<GifPixelType> cyan(4, 3);
    for (int y = 0; y < 12; ++y) EGifPutLine(gif, cyan.data(), 4);
    // Closing writes the end of the file, so `out` is complete only after this call.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

TEST(ImagingDecodeGif, FirstFrameOnItsScreenWithTransparencyOverWhite) {
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "progressive rows");
        const Bytes bytes = MakeGif(interlaced);
        ASSERT_EQ(imaging::SniffFormat(bytes.data(), bytes.size()), Format::Gif);
        const Image image = imaging::Decode(bytes);
        // The picture has the size of the screen, not that of the 2 x 10 frame; what the frame
        // leaves uncovered is expected to be white.
        ASSERT_EQ(image.width, 4);
        ASSERT_EQ(image.height, 12);
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 4; ++x) {
                uint32_t want = kWhite;
                if (y >= 1 && y <= 10 && x == 1) want = kRed;
                // The frame starts at row 1 of the screen, so its own row is y - 1. At y = 2 that
                // is row 1, an odd one, where the white ground shows through.
                if (y >= 1 && y <= 10 && x == 2) want = (y - 1) % 2 ? kWhite : kBlue;
                EXPECT_EQ(image.at(x, y), want) << x << "," << y;
            }
        }
        // Header 6, screen 7, colour map 12 and control block 8 make 33 bytes. A cut at 40 falls
        // inside the first image descriptor.
        Bytes cut(bytes.begin(), bytes.begin() + 40);
        EXPECT_TRUE(imaging::Decode(cut).empty());
    }
}

// Writes a TIFF file with libtiff: each page is RGB or RGBA (unassociated alpha), 2 x 2.
Bytes MakeTiff(const std::vector<std::vector<uint8_t>>& pages, int samples) {
    const std::string path = ::testing::TempDir() + "/imaging_decode_test.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    for (const auto& page : pages) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
        if (samples == 4) {
            // Declares the fourth sample as alpha that has not been multiplied into the colours,
            // which is how kAlphaPixels is laid out.
            const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        for (int y = 0; y < 2; ++y)
            TIFFWriteScanline(tif, const_cast<uint8_t*>(page.data() + y * 2 * samples), y, 0);
        // Ends the current page. The next one starts with no tags, which is why they are all set
        // again inside the loop.
        TIFFWriteDirectory(tif);
    }
    // The file must be closed before it is read back, so that everything libtiff holds has been
    // written.
    TIFFClose(tif);
    Bytes bytes = testsupport::ReadBytes(path);
    std::filesystem::remove(path);
    return bytes;
}

TEST(ImagingDecodeTiff, FirstPageWithTransparencyOverWhite) {
    const std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
    // Twelve zero samples make a black second page. No expected pixel is black, so taking the
    // wrong page cannot pass.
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

    // Eight bytes are the TIFF header, so at most 4 bytes of anything else remain and no page
    // directory can be complete.
    Bytes cut(twoPages.begin(), twoPages.begin() + 12);
    EXPECT_TRUE(imaging::Decode(cut).empty());
}

// ---------------------------------------------------------------------------------------
// ICO, CUR and PCX, written by hand

// An icon's bitmap: 40-byte header with doubled height, colour rows bottom-up, AND mask.
Bytes IconDib(int w, int h, int bpp, const std::vector<uint32_t>& argb, const std::vector<bool>& masked) {
    Bytes b;
    // The height covers the colour rows and the mask rows together, which is why it is doubled.
    Put32(b, 40), Put32(b, w), Put32(b, 2 * h), Put16(b, 1), Put16(b, bpp);
    for (int i = 0; i < 6; ++i) Put32(b, 0);
    // Both kinds of row are padded to 4 bytes. For 2 pixels at 24 bits that is 8 bytes of colour
    // and 4 bytes of mask.
    const size_t stride = ((w * bpp + 31) / 32) * 4, maskStride = ((w + 31) / 32) * 4;
    for (int y = h - 1; y >= 0; --y) {
        Bytes row(stride, 0);
        for (int x = 0; x < w; ++x) {
            const uint32_t c = argb[y * w + x];
            // Writes blue, green, red and, at 32 bits, alpha. The depth must be 24 or 32, because
            // pixels are copied as whole bytes.
            for (int i = 0; i < bpp / 8; ++i) row[x * bpp / 8 + i] = (c >> (8 * i)) & 0xFF;
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    for (int y = h - 1; y >= 0; --y) {
        Bytes row(maskStride, 0);
        for (int x = 0; x < w; ++x)
            if (masked[y * w + x]) row[x / 8] |= 0x80 >> (x % 8);
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

struct IconImage {
    int w, h, bpp;
    // Either an IconDib bitmap or a whole PNG file. The size and depth above go into the directory
    // without being checked against it, so a test can make the two disagree.
    Bytes payload;
};

Bytes MakeIcon(int type, const std::vector<IconImage>& images) {
    Bytes b;
    Put16(b, 0), Put16(b, type), Put16(b, images.size());
    // Payloads start after the 6-byte header and one 16-byte entry per image, so at 38 for two
    // images. They must later be appended in directory order for the offsets to hold.
    uint32_t offset = 6 + 16 * images.size();
    for (const IconImage& i : images) {
        b.push_back(i.w), b.push_back(i.h), b.push_back(0), b.push_back(0);
        Put16(b, 1), Put16(b, i.bpp);
        Put32(b, i.payload.size()), Put32(b, offset);
        offset += i.payload.size();
    }
    for (const IconImage& i : images) b.insert(b.end(), i.payload.begin(), i.payload.end());
    return b;
}

TEST(ImagingDecodeIco, LargestImageWithItsMaskOrAlphaOverWhite) {
    // 24-bit 2 x 2: the AND mask clears the top-right pixel.
    const IconImage masked24{2, 2, 24, IconDib(2, 2, 24, {kRed, kGreen, kBlue, kYellow}, {0, 1, 0, 0})};
    // 32-bit 3 x 1 with alpha: opaque red, transparent, half-transparent black; the AND
    // mask (all set) is ignored because the alpha is used.
    const IconImage alpha32{3, 1, 32, IconDib(3, 1, 32, {kRed, 0x00000000u, 0x80000000u}, {1, 1, 1})};
    // 32-bit 2 x 1 whose alpha bytes are all 0: the AND mask decides.
    const IconImage noAlpha32{2, 1, 32, IconDib(2, 1, 32, {0x000000FFu, 0x00FF0000u}, {0, 1})};
    const IconImage png{2, 2, 32, MakePng(2, 2, kAlphaPixels)};
    // The directory promises 4 x 4, the largest in any case below, but the 40 payload bytes are
    // neither a valid bitmap header nor a PNG.
    IconImage broken = {4, 4, 32, Bytes(40, 0x55)};

    struct Case {
        const char* name;
        Bytes file;
        std::vector<uint32_t> want;
    };
    // Size means area here: masked24 has 4 pixels and alpha32 has 3, so masked24 wins although it
    // is listed second.
    const Case cases[] = {
        {"24-bit with AND mask", MakeIcon(1, {masked24}), {kRed, kWhite, kBlue, kYellow}},
        {"cursor", MakeIcon(2, {masked24}), {kRed, kWhite, kBlue, kYellow}},
        {"32-bit alpha", MakeIcon(1, {alpha32}), {kRed, kWhite, 0xFF7F7F7Fu}},
        {"32-bit without alpha uses the mask", MakeIcon(1, {noAlpha32}), {kBlue, kWhite}},
        {"PNG payload", MakeIcon(1, {png}), kAlphaOverWhite},
        {"largest of two (listed second)", MakeIcon(1, {alpha32, masked24}), {kRed, kWhite, kBlue, kYellow}},
        {"damaged largest falls back", MakeIcon(1, {broken, alpha32}), {kRed, kWhite, 0xFF7F7F7Fu}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Format f = imaging::SniffFormat(c.file.data(), c.file.size());
        EXPECT_TRUE(f == Format::Ico || f == Format::Cur);
        const Image image = imaging::Decode(c.file);
        // The cases differ in shape, so only the number of pixels is compared; the loop below
        // relies on it for its indexes.
        ASSERT_EQ(image.pixels.size(), c.want.size());
        for (size_t i = 0; i < c.want.size(); ++i) EXPECT_TRUE(Near(image.pixels[i], c.want[i], 1)) << i;
    }
    EXPECT_TRUE(imaging::Decode(MakeIcon(1, {broken})).empty());
}

// Run-length encodes one scan line the way PCX writers do: runs of 2 or more, and any
// byte of 0xC0 or more, go out as a count byte and a value.
void PcxRuns(Bytes& out, const Bytes& line) {
    for (size_t i = 0; i < line.size();) {
        size_t n = 1;
        while (i + n < line.size() && line[i + n] == line[i] && n < 63) ++n;
        // A byte with both top bits set is read as a count, so a single 0xC0 or more also needs a
        // count of 1 before it. The other six bits limit a run to 63. FF FF FF 00 becomes C3 FF
        // 00.
        if (n > 1 || line[i] >= 0xC0) out.push_back(0xC0 | n);
        out.push_back(line[i]);
        i += n;
    }
}

struct PcxCase {
    const char* name;
    // `bits` is per plane and pixel, so three planes of 8 make 24-bit colour and four planes of 1
    // make 16 colours.
    int bits, planes;
};

// The common picture as a PCX file with an even bytes-per-line (one spare byte or more).
Bytes MakePcx(const PcxCase& c) {
    const int w = 3, h = 2;
    const int colours = c.bits * c.planes == 1 ? 2 : 6;
    // Rounds the bytes of one plane up to an even number: at 8 bits, 3 pixels need 3 bytes and get
    // 4; at 1 bit they need 1 and get 2.
    const int bpl = ((w * c.bits + 7) / 8 + 1) & ~1;
    Bytes b(128, 0);
    b[0] = 0x0A, b[1] = 5, b[2] = 1, b[3] = c.bits;
    // PCX stores the last column and row, not the size, so 3 x 2 is written as 2 and 1.
    b[8] = w - 1, b[10] = h - 1;  // xmin = ymin = 0
    b[65] = c.planes, b[66] = bpl;
    for (int i = 0; i < 6; ++i)
        b[16 + 3 * i] = R(kColours[i]), b[17 + 3 * i] = G(kColours[i]), b[18 + 3 * i] = B(kColours[i]);
    for (int y = 0; y < h; ++y) {
        // One line holds its planes one after another, `bpl` bytes each. It is encoded as a whole,
        // so a run may cross from one plane into the next.
        Bytes line(bpl * c.planes, 0);
        for (int x = 0; x < w; ++x) {
            const int index = kIndex[y][x] % colours;
            const uint32_t colour = kColours[index];
            if (c.bits == 8 && c.planes >= 3) {
                line[x] = R(colour), line[bpl + x] = G(colour), line[2 * bpl + x] = B(colour);
            } else if (c.bits == 8) {
                line[x] = index;
            } else if (c.bits == 4) {
                line[x / 2] |= index << (x % 2 ? 0 : 4);
            } else {
                for (int p = 0; p < c.planes; ++p)
                    if ((index >> p) & 1) line[p * bpl + x / 8] |= 0x80 >> (x % 8);
            }
        }
        PcxRuns(b, line);
    }
    if (c.bits == 8 && c.planes == 1) {
        // The 256-colour palette sits at the very end, a 0x0C byte and then 768 bytes. Unused
        // entries are black but still have to be there for the length to be right.
        b.push_back(0x0C);
        for (int i = 0; i < 256; ++i) {
            const uint32_t colour = i < 6 ? kColours[i] : kBlack;
            b.push_back(R(colour)), b.push_back(G(colour)), b.push_back(B(colour));
        }
    }
    return b;
}

TEST(ImagingDecodePcx, EveryDepthGivesTheSamePicture) {
    const PcxCase cases[] = {
        {"1-bit monochrome", 1, 1}, {"1 bit in 4 planes", 1, 4}, {"4-bit", 4, 1},
        {"8-bit with palette", 8, 1}, {"24-bit", 8, 3},
    };
    for (const PcxCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = MakePcx(c);
        ASSERT_EQ(imaging::SniffFormat(bytes.data(), bytes.size()), Format::Pcx);
        const Image image = imaging::Decode(bytes);
        ASSERT_EQ(image.width, 3);
        ASSERT_EQ(image.height, 2);
        if (c.bits * c.planes == 1) {
            // A single 1-bit plane is plain black and white, whatever the header palette holds, so
            // 0 is black and 1 white.
            EXPECT_EQ(image.pixels, (std::vector<uint32_t>{kBlack, kWhite, kBlack, kWhite, kBlack, kWhite}));
        } else {
            EXPECT_EQ(image.pixels, Expected(6));
        }
    }
    // A run that carries over the end of a row, as some writers make them.
    Bytes carried(128, 0);
    carried[0] = 0x0A, carried[1] = 5, carried[2] = 1, carried[3] = 8;
    // Last column 1 and last row 1 make 2 x 2, with one plane of 2 bytes per line.
    carried[8] = 1, carried[10] = 1, carried[65] = 1, carried[66] = 2;
    carried.insert(carried.end(), {0xC3, 0x01, 0x02});  // 1 1 | 1 2
    const Image image = imaging::Decode(carried);
    ASSERT_EQ(image.width, 2);
    // No palette follows the pixels in this file, so the values themselves are expected as grey
    // levels.
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0xFF010101u, 0xFF010101u, 0xFF010101u, 0xFF020202u}));

    const Bytes good = MakePcx({"", 8, 3});
    // The blue plane of the last row, FF 00 00 and a spare 00, is encoded as C1 FF C3 00. The cut
    // takes the final run, so the row is incomplete.
    Bytes cut(good.begin(), good.end() - 2);
    EXPECT_TRUE(imaging::Decode(cut).empty());
    Bytes narrow = good;  // fewer bytes per line than the width needs
    narrow[66] = 2;
    EXPECT_TRUE(imaging::Decode(narrow).empty());
    Bytes huge = good;  // 65536 x 65536
    // Last column and row become 65535 with the first ones at 0. The pixel count, 2^32, no longer
    // fits in 32 bits.
    huge[8] = huge[9] = huge[10] = huge[11] = 0xFF;
    EXPECT_TRUE(imaging::Decode(huge).empty());
}

// ---------------------------------------------------------------------------------------
// Recognition and files

TEST(ImagingDecodeSniff, FirstBytesDecideTheFormat) {
    struct Case {
        std::vector<uint8_t> bytes;
        Format want;
    };
    auto pad = [](std::vector<uint8_t> b) {
        // Fills up to 160 bytes, so that only the leading bytes decide and not the length. The two
        // cases without it test short and empty input.
        b.resize(160, 0);
        return b;
    };
    const Case cases[] = {
        {pad({'B', 'M'}), Format::Bmp},
        {pad({0xFF, 0xD8, 0xFF, 0xE0}), Format::Jpeg},
        {pad({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}), Format::Png},
        {pad({'G', 'I', 'F', '8', '7', 'a'}), Format::Gif},
        {pad({'G', 'I', 'F', '8', '9', 'a'}), Format::Gif},
        {pad({'I', 'I', 42, 0}), Format::Tiff},
        {pad({'M', 'M', 0, 42}), Format::Tiff},
        {pad({0, 0, 1, 0, 1, 0}), Format::Ico},
        {pad({0, 0, 2, 0, 1, 0}), Format::Cur},
        {pad({0, 0, 1, 0, 0, 0}), Format::None},  // an icon directory with no images
        {pad({0x0A, 5, 1, 8}), Format::Pcx},
        {pad({0x0A, 5, 1, 3}), Format::None},  // no PCX has 3 bits per plane
        {pad({'G', 'I', 'F', '9', '0', 'a'}), Format::None},
        {{'B', 'M'}, Format::None},  // too short to be a bitmap
        {{}, Format::None},
        {pad({'h', 'e', 'l', 'l', 'o'}), Format::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(imaging::SniffFormat(c.bytes.data(), c.bytes.size()), c.want)
            << "first byte " << (c.bytes.empty() ? -1 : c.bytes[0]);
        if (c.want == Format::None) {
            // What is not recognised must not decode either. The recognised cases are not decoded,
            // as they are only a signature and zeros.
            EXPECT_TRUE(imaging::Decode(c.bytes).empty());
        }
    }
}

TEST(ImagingDecodeFile, ReadsByContentNotByNameAndRefusesWhatIsNoFile) {
    const std::string dir = ::testing::TempDir() + "/imaging_decode_file";
    std::filesystem::create_directories(dir);
    const std::string misnamed = dir + "/photo.jpg";  // BMP bytes under a JPEG name
    const Bytes bmp = MakeBmp({"", 40, 24, 0, false, {}});
    testsupport::WriteBytes(misnamed, bmp);
    EXPECT_EQ(imaging::DecodeFile(misnamed).pixels, Expected(6));
    Bytes read;
    EXPECT_TRUE(imaging::ReadFileBytes(misnamed, read));
    EXPECT_EQ(read, bmp);

    // `read` still holds the bitmap from above, so the next check shows that a refused read
    // empties it.
    EXPECT_FALSE(imaging::ReadFileBytes(dir, read));
    EXPECT_TRUE(read.empty());
    const std::string fifo = dir + "/pipe.bmp";  // nobody writes: must not hang
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a plain
    // open would block the whole test run.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(imaging::ReadFileBytes(fifo, read));
    EXPECT_TRUE(read.empty());
    EXPECT_FALSE(imaging::ReadFileBytes(dir + "/missing.bmp", read));
    EXPECT_TRUE(imaging::DecodeFile(dir + "/missing.bmp").empty());
    const std::string emptyFile = dir + "/empty.png";
    testsupport::WriteBytes(emptyFile, {});
    // An empty file is a successful read of no bytes, unlike a missing one. Only decoding it gives
    // no picture.
    EXPECT_TRUE(imaging::ReadFileBytes(emptyFile, read));
    EXPECT_TRUE(read.empty());
    EXPECT_TRUE(imaging::DecodeFile(emptyFile).empty());
    // Also removes the pipe; mkfifo fails when the path already exists, so one left behind would
    // break the next run in the same directory.
    std::filesystem::remove_all(dir);
}

}  // namespace
