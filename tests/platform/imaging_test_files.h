// Builders of small picture files for the decoder tests: each format written plainly,
// by hand or through its own library, from a description of the picture it must give.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "common/test_support.h"
#include "platform/imaging/decode.h"

namespace imaging_test {

using imaging::Bytes;
using imaging::Format;
using imaging::Image;

// Pixels are 0xAARRGGBB throughout; these are all fully opaque, and each colour channel is either
// 0 or 255, so reducing them to fewer bits and back loses nothing.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u, kYellow = 0xFFFFFF00u;
constexpr uint32_t kCyan = 0xFF00FFFFu;

// The common test picture: 3 x 2 (odd width, so every row needs padding), six colours given
// as indexes into kColours, top row first.
inline const uint32_t kColours[6] = {kRed, kGreen, kBlue, kWhite, kBlack, kYellow};
// All six indexes differ, so a flipped, mirrored or shifted picture cannot pass for the right one.
inline const int kIndex[2][3] = {{0, 1, 2}, {3, 4, 5}};

// Gives the pixels a decoder must return when the file has only the first `colours` palette
// entries. Indexes wrap: with 2 colours the rows become red, green, red and green, red, green.
// MakeBmp and MakePcx wrap in the same way for their two-colour files, and the two sides must stay
// in step.
inline std::vector<uint32_t> Expected(int colours) {
    std::vector<uint32_t> out;
    for (auto& row : kIndex)
        for (int i : row) out.push_back(kColours[i % colours]);
    return out;
}

// Appends the low 16 bits, low byte first; higher bits are dropped.
inline void Put16(Bytes& b, uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}

// Low half first, so the whole value is little-endian. A negative int arrives as its two's
// complement.
inline void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// Overwrites four bytes in place, low byte first; `b` must already reach at + 4.
inline void Set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

inline uint8_t R(uint32_t c) { return (c >> 16) & 0xFF; }

inline uint8_t G(uint32_t c) { return (c >> 8) & 0xFF; }

inline uint8_t B(uint32_t c) { return c & 0xFF; }

// Compares alpha, red, green and blue separately, since one step in a channel is a large step in
// the packed value. With tolerance 1, FF808080 is near FF7F7F7F. The channels are subtracted as
// ints so that a difference can be negative.
inline ::testing::AssertionResult Near(uint32_t got, uint32_t want, int tolerance) {
    const int d[4] = {int(got >> 24) - int(want >> 24), int(R(got)) - R(want),
                      int(G(got)) - G(want), int(B(got)) - B(want)};
    for (int v : d)
        if (v > tolerance || v < -tolerance) {
            char text[80];
            std::snprintf(text, sizeof text, "got %08X, want %08X (+/-%d)", got, want, tolerance);
            return ::testing::AssertionFailure() << text;
        }
    return ::testing::AssertionSuccess();
}

// headerSize picks the layout: 12 means the short header with 16-bit sizes, and from 52 on the
// masks lie inside the header.
struct BmpCase {
    const char* name;
    uint32_t headerSize;
    int bpp;
    uint32_t compression;
    bool topDown;
    std::vector<uint32_t> masks;  // red, green, blue[, alpha]; empty for the defaults
};

// Scales each 8-bit channel to the width of its mask and moves it into place. For mask 0x7C00 the
// shift is 10 and the maximum 31, so 255 becomes 31 << 10 = 0x7C00. The first three masks must be
// non-zero, because counting the trailing zeros of 0 is undefined, and each must be one unbroken
// run of bits.
inline uint32_t PackMasked(uint32_t c, const std::vector<uint32_t>& masks) {
    uint32_t v = 0;
    const uint32_t ch[3] = {R(c), G(c), B(c)};
    for (int i = 0; i < 3; ++i) {
        const uint32_t m = masks[i];
        const int shift = __builtin_ctz(m);
        const uint32_t max = m >> shift;
        v |= ((ch[i] * max / 255) << shift) & m;
    }
    if (masks.size() > 3) v |= masks[3];  // opaque
    return v;
}

// A BMP file: its file header, then `info` (the info header and whatever follows it up to
// the rows) and the rows.
inline Bytes BmpFile(const Bytes& info, const Bytes& rows) {
    Bytes file = {'B', 'M'};
    Put32(file, 14 + info.size() + rows.size());
    Put32(file, 0);
    Put32(file, 14 + info.size());
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), rows.begin(), rows.end());
    return file;
}

// A BMP file of the common picture, written plainly from the case's description.
inline Bytes MakeBmp(const BmpCase& c) {
    const int w = 3, h = 2;
    const bool core = c.headerSize == 12;
    Bytes info;
    Put32(info, c.headerSize);
    if (core) {
        Put16(info, w), Put16(info, h), Put16(info, 1), Put16(info, c.bpp);
    } else {
        Put32(info, w), Put32(info, c.topDown ? -h : h), Put16(info, 1), Put16(info, c.bpp);
        Put32(info, c.compression);
        Put32(info, 0), Put32(info, 0), Put32(info, 0);
        Put32(info, c.bpp <= 8 ? (c.bpp == 1 ? 2 : 6) : 0);  // colours used
        Put32(info, 0);
        info.resize(c.headerSize, 0);
    }
    std::vector<uint32_t> masks = c.masks;
    if (masks.empty() && c.bpp == 16) masks = {0x7C00, 0x3E0, 0x1F};
    if (masks.empty() && c.bpp == 32) masks = {0xFF0000, 0xFF00, 0xFF};
    if (!c.masks.empty()) {
        if (c.headerSize >= 52) {
            for (size_t i = 0; i < c.masks.size(); ++i) Set32(info, 40 + 4 * i, c.masks[i]);
        } else {
            for (uint32_t m : c.masks) Put32(info, m);
        }
    }
    const int colours = c.bpp == 1 ? 2 : 6;
    if (c.bpp <= 8) {
        for (int i = 0; i < colours; ++i) {
            info.push_back(B(kColours[i])), info.push_back(G(kColours[i])),
                info.push_back(R(kColours[i]));
            if (!core) info.push_back(0);
        }
    }
    const size_t stride = ((w * c.bpp + 31) / 32) * 4;
    Bytes pixels;
    for (int r = 0; r < h; ++r) {
        const int y = c.topDown ? r : h - 1 - r;
        Bytes row(stride, 0);
        for (int x = 0; x < w; ++x) {
            const int index = kIndex[y][x] % colours;
            const uint32_t colour = kColours[index];
            switch (c.bpp) {
            case 1:
                row[x / 8] |= index << (7 - x % 8);
                break;
            case 4:
                row[x / 2] |= index << (x % 2 ? 0 : 4);
                break;
            case 8:
                row[x] = index;
                break;
            case 16: {
                const uint32_t v = PackMasked(colour, masks);
                row[2 * x] = v & 0xFF, row[2 * x + 1] = v >> 8;
                break;
            }
            case 24:
                row[3 * x] = B(colour), row[3 * x + 1] = G(colour), row[3 * x + 2] = R(colour);
                break;
            case 32: {
                const uint32_t v = PackMasked(colour, masks);
                for (int i = 0; i < 4; ++i) row[4 * x + i] = (v >> (8 * i)) & 0xFF;
                break;
            }
            }
        }
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    return BmpFile(info, pixels);
}

// `input` is the colour space of the samples handed to libjpeg and decides whether a pixel has 1,
// 3 or 4 of them.
struct JpegCase {
    const char* name;
    J_COLOR_SPACE input;
    bool progressive;
};

// A JPEG file from libjpeg: `setup` sets the parameters after the defaults, `fill` writes
// row y of the picture (width x components samples).
template <class Setup, class Fill>
Bytes WriteJpeg(int width, int height, J_COLOR_SPACE input, Setup setup, Fill fill) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = input == JCS_GRAYSCALE ? 1 : input == JCS_CMYK ? 4 : 3;
    cinfo.in_color_space = input;
    jpeg_set_defaults(&cinfo);
    setup(cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
    while (cinfo.next_scanline < cinfo.image_height) {
        fill(static_cast<int>(cinfo.next_scanline), row.data());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes bytes(out, out + outSize);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

// A 16 x 16 picture of four flat quadrants (red, green / blue, white), or their luma for
// grey; CMYK is written inverted under an Adobe marker, as Photoshop does.
inline Bytes MakeJpeg(const JpegCase& c, int size = 16) {
    const auto setup = [&c](jpeg_compress_struct& cinfo) {
        jpeg_set_quality(&cinfo, 95, TRUE);
        if (c.progressive) jpeg_simple_progression(&cinfo);
    };
    const uint32_t quad[4] = {kRed, kGreen, kBlue, kWhite};
    return WriteJpeg(size, size, c.input, setup, [&](int y, uint8_t* row) {
        for (int x = 0; x < size; ++x) {
            const uint32_t colour = quad[(y >= size / 2) * 2 + (x >= size / 2)];
            if (c.input == JCS_GRAYSCALE) {
                row[x] = (R(colour) * 299 + G(colour) * 587 + B(colour) * 114) / 1000;
            } else if (c.input == JCS_CMYK) {
                const int k = 255 - std::max({R(colour), G(colour), B(colour)});
                const auto ink = [&](int v) {
                    return k == 255 ? 0 : (255 - v - k) * 255 / (255 - k);
                };
                row[4 * x] = 255 - ink(R(colour));
                row[4 * x + 1] = 255 - ink(G(colour));
                row[4 * x + 2] = 255 - ink(B(colour));
                row[4 * x + 3] = 255 - k;
            } else {
                row[3 * x] = R(colour), row[3 * x + 1] = G(colour), row[3 * x + 2] = B(colour);
            }
        }
    });
}

// The CRC-32 that PNG chunks carry, one bit at a time. `0u - (crc & 1)` is all ones when the low
// bit is set and 0 otherwise, so the polynomial is applied without a branch. Empty input gives 0.
inline uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// `rgba` holds w * h * 4 bytes, rows packed without gaps (row stride 0), with colours not
// multiplied by alpha.
inline Bytes MakePng(int w, int h, const std::vector<uint8_t>& rgba) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = w;
    png.height = h;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer the call only reports the size needed; the second call writes and sets `size`
    // to the bytes used.
    EXPECT_TRUE(png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr));
    Bytes bytes(size);
    EXPECT_TRUE(png_image_write_to_memory(&png, bytes.data(), &size, 0, rgba.data(), 0, nullptr));
    bytes.resize(size);
    return bytes;
}

// Opaque red, fully transparent (black underneath), half-transparent black, opaque blue.
inline const std::vector<uint8_t> kAlphaPixels = {255, 0, 0, 255, 0, 0, 0,   0,
                                                  0,   0, 0, 128, 0, 0, 255, 255};

// Transparent black must vanish into white, and black at alpha 128 leaves 255 - 128 = 127, which
// is 0x7F.
inline const std::vector<uint32_t> kAlphaOverWhite = {kRed, kWhite, 0xFF7F7F7Fu, kBlue};

// A PNG written through libpng's full interface with no colour-space chunks at all (no
// gAMA, sRGB or cHRM), as many writers of 16-bit files leave them: every sample is `sample`.
inline Bytes MakePlainPng(int bitDepth, int colourType, int channels, uint16_t sample) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error in the calls below by jumping back here; the caller then gets empty
    // bytes.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return Bytes{};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* b = static_cast<Bytes*>(png_get_io_ptr(p));
            b->insert(b->end(), data, data + n);
        },
        nullptr);
    const int w = 3, h = 2;
    png_set_IHDR(png, info, w, h, bitDepth, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // bitDepth has to be 8 or 16; a smaller depth gives 0 here and an empty row.
    const int bytesPerSample = bitDepth / 8;
    Bytes row(static_cast<size_t>(w) * channels * bytesPerSample);
    // 16-bit samples go high byte first, as PNG stores them: 0x1234 becomes 0x12, 0x34. At 8 bits
    // only the low byte of `sample` counts.
    for (size_t i = 0; i < row.size(); i += bytesPerSample) {
        if (bytesPerSample == 2)
            row[i] = sample >> 8, row[i + 1] = sample & 0xFF;
        else
            row[i] = static_cast<uint8_t>(sample);
    }
    for (int y = 0; y < h; ++y) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Output callback for giflib. UserData is the pointer given to EGifOpen, and returning fewer than
// `n` bytes would count as a write error.
inline int WriteToBytes(GifFileType* gif, const GifByteType* data, int n) {
    Bytes* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// A 4 x 12 screen whose first frame (2 x 10 at 1,1) uses colour 0 as transparent; a second
// frame paints the whole screen cyan and must not show.
inline Bytes MakeGif(bool interlaced) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToBytes, &error);
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {0, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // Transparency needs GIF89a, and the version must be chosen before the screen descriptor,
    // which writes the file's signature.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, 4, 12, 2, 0, map);
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = 0;
    GifByteType ext[4];
    const size_t extLen = EGifGCBToExtension(&gcb, ext);
    // The extension applies to the next image only, so it goes right before the first frame and
    // leaves the second without transparency.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, extLen, ext);
    EGifPutImageDesc(gif, 1, 1, 2, 10, interlaced, nullptr);
    // Row y of the frame: red, then blue on even rows and transparent on odd ones.
    auto row = [](int y) { return std::vector<GifPixelType>{1, GifPixelType(y % 2 ? 0 : 2)}; };
    if (interlaced) {
        // giflib only sets the interlace flag and stores lines in the order given, so the four
        // passes are made here: rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int p = 0; p < 4; ++p)
            for (int y = start[p]; y < 10; y += step[p]) EGifPutLine(gif, row(y).data(), 2);
    } else {
        for (int y = 0; y < 10; ++y) EGifPutLine(gif, row(y).data(), 2);
    }
    EGifPutImageDesc(gif, 0, 0, 4, 12, false, nullptr);
    std::vector<GifPixelType> cyan(4, 3);
    for (int y = 0; y < 12; ++y) EGifPutLine(gif, cyan.data(), 4);
    // Closing writes the trailer, so `out` is complete only now. giflib keeps its own copy of the
    // colour map, and ours is freed separately.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// Writes a TIFF file with libtiff: each page is RGB or RGBA (unassociated alpha), 2 x 2.
inline Bytes MakeTiff(const std::vector<std::vector<uint8_t>>& pages, int samples) {
    // The file name is fixed, so calls must not overlap.
    const std::string path = ::testing::TempDir() + "/imaging_decode_test.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    for (const auto& page : pages) {
        // Every page needs all its tags set again, because TIFFWriteDirectory starts a new, blank
        // directory.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
        if (samples == 4) {
            // Says that the fourth sample is alpha and that the colours are not multiplied by it.
            const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        for (int y = 0; y < 2; ++y)
            TIFFWriteScanline(tif, const_cast<uint8_t*>(page.data() + y * 2 * samples), y, 0);
        TIFFWriteDirectory(tif);
    }
    // Closing flushes the file, so it has to come before reading it back.
    TIFFClose(tif);
    Bytes bytes = testsupport::ReadBytes(path);
    std::filesystem::remove(path);
    return bytes;
}

// An icon's bitmap: 40-byte header with doubled height, colour rows bottom-up, AND mask.
inline Bytes IconDib(int w, int h, int bpp, const std::vector<uint32_t>& argb,
                     const std::vector<bool>& masked) {
    Bytes b;
    // The height counts the colour rows and the mask rows together, hence 2 * h. These fields take
    // 16 bytes and the six zeros below fill the header up to 40.
    Put32(b, 40), Put32(b, w), Put32(b, 2 * h), Put16(b, 1), Put16(b, bpp);
    for (int i = 0; i < 6; ++i) Put32(b, 0);
    // Both parts pad their rows to 4 bytes: 3 pixels at 32 bits take 12 bytes, their mask 4.
    const size_t stride = ((w * bpp + 31) / 32) * 4, maskStride = ((w + 31) / 32) * 4;
    for (int y = h - 1; y >= 0; --y) {
        Bytes row(stride, 0);
        for (int x = 0; x < w; ++x) {
            const uint32_t c = argb[y * w + x];
            // Blue goes first; at 24 bits the alpha is dropped, at 32 it is the fourth byte.
            for (int i = 0; i < bpp / 8; ++i) row[x * bpp / 8 + i] = (c >> (8 * i)) & 0xFF;
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    // The mask has one bit per pixel, leftmost in the highest bit; a set bit marks a pixel that is
    // not drawn.
    for (int y = h - 1; y >= 0; --y) {
        Bytes row(maskStride, 0);
        for (int x = 0; x < w; ++x)
            if (masked[y * w + x]) row[x / 8] |= 0x80 >> (x % 8);
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

// The payload is copied into the file unchanged; w, h and bpp only fill the directory entry and
// may differ from what the payload says.
struct IconImage {
    int w, h, bpp;
    Bytes payload;
};

inline Bytes MakeIcon(int type, const std::vector<IconImage>& images) {
    Bytes b;
    Put16(b, 0), Put16(b, type), Put16(b, images.size());
    // Payloads start after the 6-byte header and 16 bytes per entry, at 38 for two images, and
    // follow in directory order.
    uint32_t offset = 6 + 16 * images.size();
    for (const IconImage& i : images) {
        // Sizes are single bytes: 256 wraps to 0, which is how an icon file states 256.
        b.push_back(i.w), b.push_back(i.h), b.push_back(0), b.push_back(0);
        Put16(b, 1), Put16(b, i.bpp);
        Put32(b, i.payload.size()), Put32(b, offset);
        offset += i.payload.size();
    }
    for (const IconImage& i : images) b.insert(b.end(), i.payload.begin(), i.payload.end());
    return b;
}

// Run-length encodes one scan line the way PCX writers do: runs of 2 or more, and any
// byte of 0xC0 or more, go out as a count byte and a value.
inline void PcxRuns(Bytes& out, const Bytes& line) {
    for (size_t i = 0; i < line.size();) {
        size_t n = 1;
        while (i + n < line.size() && line[i + n] == line[i] && n < 63) ++n;
        // The top two bits mark a count byte, leaving six for the count, hence the limit of 63.
        // Three bytes of 05 become C3 05; a lone C5 must become C1 C5, or it would be read as a
        // count.
        if (n > 1 || line[i] >= 0xC0) out.push_back(0xC0 | n);
        out.push_back(line[i]);
        i += n;
    }
}

// `bits` is per pixel within one plane. Eight bits with three planes is true colour, eight with
// one uses a palette at the end of the file, and the rest use the header's palette.
struct PcxCase {
    const char* name;
    int bits, planes;
};

// The common picture as a PCX file with an even bytes-per-line (one spare byte or more).
inline Bytes MakePcx(const PcxCase& c) {
    const int w = 3, h = 2;
    const int colours = c.bits * c.planes == 1 ? 2 : 6;
    // Rounds up to an even number: 3 bytes become 4, and 1 becomes 2.
    const int bpl = ((w * c.bits + 7) / 8 + 1) & ~1;
    Bytes b(128, 0);
    b[0] = 0x0A, b[1] = 5, b[2] = 1, b[3] = c.bits;
    // The header holds the last column and row rather than the size, so 3 x 2 is stored as 2 and
    // 1.
    b[8] = w - 1, b[10] = h - 1;  // xmin = ymin = 0
    b[65] = c.planes, b[66] = bpl;
    for (int i = 0; i < 6; ++i)
        b[16 + 3 * i] = R(kColours[i]), b[17 + 3 * i] = G(kColours[i]),
                   b[18 + 3 * i] = B(kColours[i]);
    for (int y = 0; y < h; ++y) {
        // A line holds its planes one after another, `bpl` bytes each; it is encoded as a whole,
        // so a run may cross planes but not rows.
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
        // The 256-colour palette is found from the end of the file: marker 0x0C, then 768 bytes,
        // so nothing may follow it.
        b.push_back(0x0C);
        for (int i = 0; i < 256; ++i) {
            const uint32_t colour = i < 6 ? kColours[i] : kBlack;
            b.push_back(R(colour)), b.push_back(G(colour)), b.push_back(B(colour));
        }
    }
    return b;
}

struct FlatJpeg {
    int width, height;
    int components;    // 1 (grey) or 3 (YCbCr)
    int h, v;          // the luma's sampling factors (the chroma's are 1 x 1)
    bool progressive;  // the library's standard progression, else one interleaved scan
    bool arithmetic = false;
    bool scanPerComponent = false;  // a sequential file of one scan a component
};

// A picture of one flat colour, the smallest file an encoder makes of its size: each block
// is a DC difference of 0 and an end of block, with Huffman tables fitted to just that.
inline Bytes MakeFlatJpeg(const FlatJpeg& c) {
    jpeg_scan_info scans[3];
    const auto setup = [&](jpeg_compress_struct& cinfo) {
        cinfo.arith_code = c.arithmetic ? TRUE : FALSE;
        cinfo.optimize_coding = c.arithmetic ? FALSE : TRUE;  // an arithmetic coder adapts
        cinfo.comp_info[0].h_samp_factor = c.h;
        cinfo.comp_info[0].v_samp_factor = c.v;
        if (c.progressive) {
            jpeg_simple_progression(&cinfo);
        } else if (c.scanPerComponent) {
            for (int i = 0; i < c.components; ++i) scans[i] = {1, {i}, 0, 63, 0, 0};
            cinfo.scan_info = scans;
            cinfo.num_scans = c.components;
        }
    };
    return WriteJpeg(c.width, c.height, c.components == 1 ? JCS_GRAYSCALE : JCS_RGB, setup,
                     [&c](int, uint8_t* row) {
                         std::fill_n(row, static_cast<size_t>(c.width) * c.components, 0x80);
                     });
}

// The file with its frame header saying width x height.
inline Bytes WithFrameSize(Bytes b, int width, int height) {
    for (size_t i = 0; i + 8 < b.size(); ++i) {
        if (b[i] == 0xFF &&
            (b[i + 1] == 0xC0 || b[i + 1] == 0xC2 || b[i + 1] == 0xC9 || b[i + 1] == 0xCA)) {
            b[i + 5] = height >> 8, b[i + 6] = height & 0xFF;
            b[i + 7] = width >> 8, b[i + 8] = width & 0xFF;
            break;
        }
    }
    return b;
}

// A flat grey (or white, at 1 bit) page of the given size, written by libtiff: the smallest
// file each compression makes of it.
inline Bytes FlatTiff(int width, int height, int bits, uint16_t compression) {
    const std::string path = ::testing::TempDir() + "/imaging_flat_test.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    if (compression == COMPRESSION_ADOBE_DEFLATE) TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 9);
    const std::vector<uint8_t> row((static_cast<size_t>(width) * bits + 7) / 8,
                                   bits == 1 ? 0xFF : 0x80);
    for (int y = 0; y < height; ++y) TIFFWriteScanline(tif, const_cast<uint8_t*>(row.data()), y, 0);
    TIFFClose(tif);
    Bytes bytes = testsupport::ReadBytes(path);
    std::filesystem::remove(path);
    return bytes;
}

// A little-endian TIFF of one strip, written by hand so that its header can claim anything.
inline Bytes ClaimingTiff(uint32_t width, uint32_t height, uint16_t bits, uint16_t compression,
                          const Bytes& strip) {
    struct Tag {
        uint16_t tag, type;
        uint32_t value;
    };
    const uint32_t stripAt = 8 + 2 + 9 * 12 + 4;
    const Tag tags[] = {
        {256, 4, width},       {257, 4, height}, {258, 3, bits},
        {259, 3, compression}, {262, 3, 1},      {273, 4, stripAt},
        {277, 3, 1},           {278, 4, height}, {279, 4, static_cast<uint32_t>(strip.size())}};
    Bytes b = {'I', 'I', 42, 0};
    Put32(b, 8);
    Put16(b, 9);
    for (const Tag& t : tags) {
        Put16(b, t.tag), Put16(b, t.type), Put32(b, 1);
        if (t.type == 3)
            Put16(b, t.value), Put16(b, 0);
        else
            Put32(b, t.value);
    }
    Put32(b, 0);
    b.insert(b.end(), strip.begin(), strip.end());
    return b;
}

}  // namespace imaging_test
