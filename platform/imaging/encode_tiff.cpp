// TIFF: one page of 8-bit RGB, LZW with horizontal differencing, written by libtiff into
// memory through a client file. Any libtiff error gives empty bytes.
#include <tiffio.h>
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>

#include "platform/imaging/encode.h"

namespace imaging {

namespace {

// Stands in for a file on disk, shared by the callbacks below through the client handle. The
// position may lie beyond the end of the data after a seek.
struct MemoryFile {
    Bytes data;
    uint64_t position = 0;
    bool failed = false;  // a write could not be kept, or libtiff reported an error
};

// Returns fewer bytes than asked near the end, and 0 at or past it.
tmsize_t ReadMemory(thandle_t handle, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (size <= 0 || file->position >= file->data.size()) return 0;
    const uint64_t n =
        std::min<uint64_t>(static_cast<uint64_t>(size), file->data.size() - file->position);
    std::memcpy(buffer, file->data.data() + file->position, n);
    file->position += n;
    return static_cast<tmsize_t>(n);
}

// Overwrites existing bytes or extends the data, since libtiff goes back to patch offsets it wrote
// earlier. With 8 bytes held, position 10 and size 4, the data grows to 14 and bytes 8 and 9
// become zero.
tmsize_t WriteMemory(thandle_t handle, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (size < 0) return -1;
    const uint64_t end = file->position + static_cast<uint64_t>(size);
    try {
        if (end > file->data.size()) {
            // Doubling keeps many small appends from reallocating each time: at capacity 4096, an
            // end of 5000 reserves 8192.
            if (file->data.capacity() < end)
                file->data.reserve(std::max<uint64_t>(end, file->data.capacity() * 2));
            file->data.resize(end);
        }
    } catch (const std::bad_alloc&) {
        file->failed = true;
        return -1;
    }
    std::memcpy(file->data.data() + file->position, buffer, static_cast<size_t>(size));
    file->position = end;
    return size;
}

// The offset type is unsigned, so a step back arrives as a huge number and the signed cast
// restores it: SEEK_END with -4 on 100 bytes gives 96. Any other whence counts from the start.
// Seeking never grows the data; a later write does.
toff_t SeekMemory(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<int64_t>(file->position);
    else if (whence == SEEK_END)
        base = static_cast<int64_t>(file->data.size());
    const int64_t to = base + static_cast<int64_t>(offset);
    if (to < 0) return static_cast<toff_t>(-1);
    file->position = static_cast<uint64_t>(to);
    return file->position;
}

// The bytes belong to EncodeTiff and must outlive the TIFF handle, so closing releases nothing.
int CloseMemory(thandle_t) { return 0; }
toff_t SizeMemory(thandle_t handle) { return static_cast<MemoryFile*>(handle)->data.size(); }
// Zero tells libtiff that mapping is not available, so it uses ReadMemory instead.
int MapMemory(thandle_t, void**, toff_t*) { return 0; }
void UnmapMemory(thandle_t, void*, toff_t) {}

// The flag also catches errors raised inside TIFFClose, which has no return value to check.
int OnTiffError(TIFF*, void* user, const char*, const char*, va_list) {
    static_cast<MemoryFile*>(user)->failed = true;
    return 1;  // handled: nothing goes to stderr
}

int OnTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

Bytes EncodeTiff(const Image& image) {
    if (!image.complete()) return {};
    MemoryFile file;
    std::vector<uint8_t> row;
    try {
        row.resize(static_cast<size_t>(image.width) * 3);
        file.data.reserve(image.pixels.size() + 4096);
    } catch (const std::bad_alloc&) {
        return {};
    }

    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return {};
    TIFFOpenOptionsSetErrorHandlerExtR(options, OnTiffError, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options, OnTiffWarning, &file);
    TIFF* tif = TIFFClientOpenExt("memory", "w", &file, ReadMemory, WriteMemory, SeekMemory,
                                  CloseMemory, SizeMemory, MapMemory, UnmapMemory, options);
    // The options are needed only for the open call, so they are freed whether or not it worked.
    TIFFOpenOptionsFree(options);
    if (!tif) return {};

    // The order matters: the predictor tag exists only once LZW is selected, and the default strip
    // size is worked out from the width, bits and samples set before it. The first refused tag
    // ends the chain.
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width)) &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height)) &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3) &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
              TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) &&
              TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0)) &&
              TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
              TIFFSetField(tif, TIFFTAG_XRESOLUTION, 96.0) &&
              TIFFSetField(tif, TIFFTAG_YRESOLUTION, 96.0);
    for (int y = 0; ok && y < image.height; ++y) {
        // libtiff may change the row it is given (the predictor works in place): every row
        // is a fresh copy.
        const uint32_t* src = image.pixels.data() + static_cast<size_t>(y) * image.width;
        uint8_t* dst = row.data();
        for (int x = 0; x < image.width; ++x) {
            // The top byte, alpha, is left out and the colour is not blended: 0x80102030 is stored
            // as 10 20 30.
            const uint32_t p = src[x];
            *dst++ = static_cast<uint8_t>(p >> 16);
            *dst++ = static_cast<uint8_t>(p >> 8);
            *dst++ = static_cast<uint8_t>(p);
        }
        // Failure is -1, which would count as true, hence the comparison with 1.
        ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) == 1;
    }
    if (ok) ok = TIFFWriteDirectory(tif) == 1;
    // Closing must happen on failure too, and before the flag is read, because it can still write
    // through WriteMemory.
    TIFFClose(tif);
    if (!ok || file.failed) return {};
    // A member is not moved implicitly on return, so without the move the whole encoded file would
    // be copied.
    return std::move(file.data);
}

}  // namespace imaging
