// PNG through libpng's write interface into memory: 8-bit RGB, or RGBA when the picture has
// any pixel that is not opaque. A libpng error gives empty bytes.
#include <png.h>
#include <csetjmp>
#include <new>

#include "platform/imaging/encode.h"

namespace imaging {

namespace {

struct PngSink {
    Bytes* out;
};

// Libpng calls this each time it has encoded output ready, so the pieces must be appended in the
// order they come.
void WriteToSink(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    try {
        sink->out->insert(sink->out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

// The sink has no buffer of its own to flush. The empty function is still needed, because a null
// one makes libpng fall back to a default that treats the io pointer as a FILE.
void FlushSink(png_structp) {}

// Libpng requires its error handler not to return. The jump lands at the setjmp in RunPng.
void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// Pixels are 0xAARRGGBB, so 0x80FF0000 >> 24 gives 0x80 and the scan stops there with true.
bool AnyTranslucent(const Image& image) {
    for (uint32_t p : image.pixels)
        if ((p >> 24) != 0xFF) return true;
    return false;
}

struct PngJob {
    const Image& image;
    bool alpha;
    // Owned by EncodePng and reused for each row: width * 4 bytes with alpha, width * 3 without.
    png_byte* row;  // room for one row
    PngSink* sink;
};

void WritePngBody(png_structp png, png_infop info, const PngJob& job) {
    const Image& image = job.image;
    png_set_write_fn(png, job.sink, WriteToSink, FlushSink);
    // Libpng's default limit of a million pixels per side would make png_set_IHDR reject larger
    // pictures, so this has to come first.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8,
                 job.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        const uint32_t* src = image.pixels.data() + static_cast<size_t>(y) * image.width;
        png_byte* dst = job.row;
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = src[x];
            *dst++ = static_cast<png_byte>(p >> 16);
            *dst++ = static_cast<png_byte>(p >> 8);
            *dst++ = static_cast<png_byte>(p);
            if (job.alpha) *dst++ = static_cast<png_byte>(p >> 24);
        }
        png_write_row(png, job.row);
    }
    png_write_end(png, info);
}

// Nothing here changes after setjmp, so a libpng error can jump back safely.
bool RunPng(png_structp png, png_infop info, const PngJob& job) {
    // The first return is 0 and runs the body; an error returns here again with 1. WritePngBody
    // has only plain locals, so the jump skips no destructors.
    if (setjmp(png_jmpbuf(png))) return false;
    WritePngBody(png, info, job);
    return true;
}

}  // namespace

Bytes EncodePng(const Image& image) {
    if (!image.complete()) return {};
    const bool alpha = AnyTranslucent(image);
    const size_t channels = alpha ? 4 : 3;

    Bytes out;
    std::vector<png_byte> row;
    try {
        row.resize(static_cast<size_t>(image.width) * channels);
        // Only a first guess at half a byte per pixel: 1000 x 1000 reserves 501024 bytes, and
        // WriteToSink grows past that if needed.
        out.reserve(static_cast<size_t>(image.width) * image.height / 2 + 1024);
    } catch (const std::bad_alloc&) {
        return {};
    }
    PngSink sink{&out};
    PngJob job{image, alpha, row.data(), &sink};

    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    const bool ok = RunPng(png, info, job);
    png_destroy_write_struct(&png, &info);
    // After an error the output may hold the start of a PNG, so it is dropped.
    if (!ok) return {};
    return out;
}

}  // namespace imaging
