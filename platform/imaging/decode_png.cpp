// PNG through libpng's simplified read interface: BGRA straight into the Image rows, then
// transparency drawn over white in place.
//
// Before libpng sees the file its chunks are walked: a chunk whose length runs past the end
// of the file refuses the file (libpng would allocate whatever the length says first), a
// picture too large for its compressed data is refused before its pixels are allocated, and
// chunks that do not shape the pixels (texts, profiles, private chunks, some of them
// compressed and able to inflate to gigabytes) are left out.
#include <new>
#include <span>
#include <string_view>

#include <png.h>

#include "platform/bytes/byte_reader.h"
#include "platform/imaging/decoders.h"

namespace imaging::detail {

namespace {

bool ShapesPixels(std::string_view type) {
    static const char* const kKept[] = {"IHDR", "PLTE", "IDAT", "IEND", "tRNS",
                                        "gAMA", "sRGB", "cHRM", "sBIT", "bKGD"};
    for (const char* k : kKept)
        if (type == k) return true;
    return false;
}

// Deflate makes at most 1032 bytes of one byte (258 per 2 bits at best).
constexpr uint64_t kMaxInflation = 1032;

// True when the chunks are sound up to IEND (or the end of the file); `filtered` then holds
// the file without the chunks that do not shape the pixels, or stays empty when there were
// none to leave out; `compressed` counts the bytes of the IDAT chunks.
bool WalkChunks(const uint8_t* data, size_t size, Bytes& filtered, uint64_t& compressed) {
    constexpr size_t kSignature = 8;
    bytes::ByteReader file(data, size);
    file.Skip(kSignature);
    bool dropping = false;
    while (!file.empty()) {
        const size_t at = file.offset();
        const uint32_t length = file.Be32();
        const std::string_view type = file.Text(4);
        file.Skip(length);
        file.Skip(4);  // CRC
        if (!file.ok()) return false;
        const std::span<const uint8_t> whole = file.Span().subspan(at, file.offset() - at);
        if (type == "IDAT") compressed += length;
        if (!ShapesPixels(type)) {
            if (!dropping) {
                const std::span<const uint8_t> before = file.Span().first(at);
                filtered.assign(before.begin(), before.end());
                dropping = true;
            }
        } else if (dropping) {
            filtered.insert(filtered.end(), whole.begin(), whole.end());
        }
        if (type == "IEND") break;
    }
    return true;
}

}  // namespace

Image DecodePng(const uint8_t* data, size_t size, uint64_t maxPixels) {
    Bytes filtered;
    uint64_t compressed = 0;
    try {
        if (!WalkChunks(data, size, filtered, compressed)) return Image{};
    } catch (const std::bad_alloc&) {
        return Image{};
    }
    if (!filtered.empty()) {
        data = filtered.data();
        size = filtered.size();
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size)) {
        png_image_free(&png);
        return Image{};
    }
    // Every row holds at least one filter byte and one bit a pixel.
    const uint64_t leastRaw = uint64_t{png.height} * (1 + (uint64_t{png.width} + 7) / 8);
    if (!DimensionsAcceptable(png.width, png.height, maxPixels) ||
        leastRaw > compressed * kMaxInflation) {
        png_image_free(&png);
        return Image{};
    }
    png.format = PNG_FORMAT_BGRA;
    // A 16-bit file without colour-space chunks holds sRGB samples like an 8-bit one;
    // libpng would otherwise take them for linear light and brighten every mid tone.
    png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    Image image = AllocateImage(png.width, png.height, maxPixels);
    if (image.empty()) {
        png_image_free(&png);
        return Image{};
    }
    // The stride is counted in components: four per pixel.
    const png_int_32 stride = static_cast<png_int_32>(png.width) * 4;
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), stride, nullptr)) {
        png_image_free(&png);
        return Image{};
    }
    png_image_free(&png);
    return image;
}

}  // namespace imaging::detail
