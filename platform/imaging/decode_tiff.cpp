// TIFF through libtiff, read from memory: the first page, any layout libtiff's RGBA reader
// understands, transparency drawn over white. The library's messages are kept silent.
#include <algorithm>
#include <cstdarg>
#include <cstring>

#include <tiffio.h>

#include "platform/bytes/byte_reader.h"
#include "platform/imaging/decoders.h"

namespace imaging::detail {

namespace {

// libtiff reads and seeks through these; a seek may go past the end, where reads find
// nothing.
struct Source {
    bytes::ByteReader file;
    toff_t size;
    toff_t pos;
};

tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t want) {
    Source* src = static_cast<Source*>(h);
    if (want <= 0 || src->pos >= src->size) return 0;
    bytes::ByteReader rest = src->file.From(static_cast<size_t>(src->pos));
    const size_t n = std::min(static_cast<size_t>(want), rest.remaining());
    rest.CopyTo(static_cast<uint8_t*>(buf), n);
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

// How many times its compressed size a page's samples can be, by compression. LZW's table
// grows by one string a code (each at most one byte longer than any before it) and starts
// over when full, so a full table of 12-bit codes is its best case: about 1361 times. JPEG
// spends at least a bit on each 8 x 8 block of samples, and may keep its colour samples at
// half the resolution in both directions (half the samples of the picture). For the others (fax codes, LZMA,
// Zstandard, ...) no bound is known: their pictures may hold 16384 pixels a byte, as a GIF's.
constexpr uint64_t kUnknownRatio = 0;
uint64_t MaxInflation(uint16_t compression) {
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64;  // 128 bytes from a run of two
    case COMPRESSION_LZW:
        return 1400;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return 1032;
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG:
        return 64 * 8 * 2;
    default:
        return kUnknownRatio;
    }
}
constexpr uint64_t kMaxPixelsPerByte = 4 * 4096;

// Whether the first page's strips (or tiles) are large enough for the picture it declares,
// checked before its pixels are allocated. Their byte counts are the file's own word; no
// more than the whole file counts.
bool PageCanHoldPicture(TIFF* tif, uint64_t width, uint64_t height, uint64_t fileBytes) {
    uint16_t compression = COMPRESSION_NONE, bits = 1, samples = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const bool tiled = TIFFIsTiled(tif);
    uint64_t* counts = nullptr;
    if (TIFFGetField(tif, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) != 1 ||
        !counts)
        return false;
    const uint64_t pieces = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    uint64_t compressed = 0;
    for (uint64_t i = 0; i < pieces && compressed < fileBytes; ++i)
        compressed += std::min(counts[i], fileBytes);
    compressed = std::min(compressed, fileBytes);
    const uint64_t ratio = MaxInflation(compression);
    if (ratio == kUnknownRatio) return width * height <= compressed * kMaxPixelsPerByte;
    // The samples of the picture, in bytes, row by row as the page stores them.
    const uint64_t rowBytes = (width * samples * bits + 7) / 8;
    return rowBytes * height <= compressed * ratio;
}

}  // namespace

Image DecodeTiff(const uint8_t* data, size_t size, uint64_t maxPixels) {
    Source src{bytes::ByteReader(data, size), static_cast<toff_t>(size), 0};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return Image{};
    TIFFOpenOptionsSetErrorHandlerExtR(options, Silent, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Silent, nullptr);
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
        DimensionsAcceptable(width, height, maxPixels) &&
        PageCanHoldPicture(tif, width, height, size) && TIFFRGBAImageOK(tif, message)) {
        image = AllocateImage(width, height, maxPixels);
        if (!image.empty() && !TIFFReadRGBAImageOriented(tif, width, height, image.pixels.data(),
                                                         ORIENTATION_TOPLEFT, 1))
            image = Image{};
    }
    TIFFClose(tif);
    for (uint32_t& p : image.pixels) p = PremultipliedAbgrToArgb(p);
    return image;
}

}  // namespace imaging::detail
