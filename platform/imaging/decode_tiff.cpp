// TIFF through libtiff, read from memory: the first page, any layout libtiff's RGBA reader
// understands, transparency drawn over white. The library's messages are kept silent.
#include <algorithm>
#include <cstdarg>
#include <cstring>

#include <tiffio.h>

#include "platform/imaging/decoders.h"

namespace imaging::detail {

namespace {

// Lets libtiff read a byte array as if it were a file, and converts its pixels to the Image's
// format. DecodeTiff opens the library on a Source through the callbacks below, which share its
// read position, then checks the dimensions before allocating and reading. The bytes stay the
// caller's, so closing frees none of them, and the Source must outlive the TIFF handle.
struct Source {
    const uint8_t* data;
    toff_t size;
    toff_t pos;
};

tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t want) {
    Source* src = static_cast<Source*>(h);
    // Seeking past the end is allowed, so this test also keeps the subtraction below from
    // wrapping.
    if (want <= 0 || src->pos >= src->size) return 0;
    const toff_t n = std::min<toff_t>(static_cast<toff_t>(want), src->size - src->pos);
    std::memcpy(buf, src->data + src->pos, static_cast<size_t>(n));
    src->pos += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }

toff_t SeekProc(thandle_t h, toff_t off, int whence) {
    Source* src = static_cast<Source*>(h);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = src->pos;
    else if (whence == SEEK_END)
        base = src->size;
    else if (whence != SEEK_SET)
        return static_cast<toff_t>(-1);
    // Offsets are unsigned; a seek before the start is refused.
    const int64_t target = static_cast<int64_t>(base + off);
    // A negative offset arrives as a huge unsigned number and wraps back when added: from 100, a
    // move of -20 lands on 80.
    if (target < 0) return static_cast<toff_t>(-1);
    src->pos = static_cast<toff_t>(target);
    return src->pos;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<Source*>(h)->size; }
// Zero tells libtiff that no mapping is available, so it goes through ReadProc.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// A nonzero result marks the message as handled, which keeps it from libtiff's global handlers.
int Silent(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// libtiff's RGBA pixels are R, G, B, A bytes with the colours premultiplied by alpha; ours
// are 0xAARRGGBB with straight alpha.
inline uint32_t PremultipliedAbgrToArgb(uint32_t abgr) {
    const uint32_t a = abgr >> 24;
    // With alpha 128, a stored 64 becomes (64 * 255 + 64) / 128 = 128. The cap covers colours
    // larger than their alpha. It divides by alpha, so it may be called only after the zero case
    // has returned.
    const auto straight = [a](uint32_t c) {
        return std::min<uint32_t>(255, (c * 255 + a / 2) / a);
    };
    const uint32_t r = abgr & 0xFF, g = (abgr >> 8) & 0xFF, b = (abgr >> 16) & 0xFF;
    if (a == 0xFF) return Opaque(r, g, b);
    if (a == 0) return 0x00FFFFFFu;
    return (a << 24) | (straight(r) << 16) | (straight(g) << 8) | straight(b);
}

}  // namespace

Image DecodeTiff(const uint8_t* data, size_t size, uint64_t maxPixels) {
    Source src{data, static_cast<toff_t>(size), 0};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return Image{};
    TIFFOpenOptionsSetErrorHandlerExtR(options, Silent, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Silent, nullptr);
    // Four bytes a pixel, held between 16 MiB and 1 GiB: a budget of a million pixels still
    // permits single allocations of 16 MiB.
    const uint64_t single = std::clamp<uint64_t>(maxPixels * 4, 16u << 20, 1u << 30);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(single));
    TIFF* tif = TIFFClientOpenExt("memory", "rm", &src, ReadProc, WriteProc, SeekProc, CloseProc,
                                  SizeProc, MapProc, UnmapProc, options);
    TIFFOpenOptionsFree(options);
    if (!tif) return Image{};

    Image image;
    uint32_t width = 0, height = 0;
    char message[1024];
    if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) == 1 &&
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) == 1 &&
        DimensionsAcceptable(width, height, maxPixels) && TIFFRGBAImageOK(tif, message)) {
        image = AllocateImage(width, height, maxPixels);
        // The final 1 makes libtiff stop at the first error, so a damaged page is dropped rather
        // than returned half drawn.
        if (!image.empty() && !TIFFReadRGBAImageOriented(tif, width, height, image.pixels.data(),
                                                         ORIENTATION_TOPLEFT, 1))
            image = Image{};
    }
    TIFFClose(tif);
    // After a failure there are no pixels and this loop does nothing.
    for (uint32_t& p : image.pixels) p = PremultipliedAbgrToArgb(p);
    return image;
}

}  // namespace imaging::detail
