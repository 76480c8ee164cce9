// JPEG files through libjpeg's compressor: accurate integer DCT, Huffman tables optimised
// for each picture, 4:2:0 chroma. The rows go to the library straight from the Image
// buffer; the file is collected in memory by our own destination manager, which can also
// give up as soon as the file grows past a bound.
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <limits>
#include <new>

#include <jpeglib.h>

#include "platform/imaging/encode.h"

namespace imaging {
namespace {

// The byte order of an Image pixel (0xAARRGGBB in a uint32_t) as libjpeg names it.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr J_COLOR_SPACE kPixelLayout = JCS_EXT_XRGB;
#else
constexpr J_COLOR_SPACE kPixelLayout = JCS_EXT_BGRX;
#endif

constexpr size_t kChunk = 64 * 1024;

struct ErrorTrap {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Collects the file in `bytes`. The buffer handed to the library never reaches past
// limit + 1 bytes, so an encode that outgrows the limit is caught at its first byte too many.
struct MemoryDestination {
    jpeg_destination_mgr mgr;
    Bytes* bytes = nullptr;
    size_t limit = std::numeric_limits<size_t>::max();
    bool overLimit = false;
    bool outOfMemory = false;
};

// Lets a caller who no longer needs the file stop the encode between rows.
struct CancelWatch {
    jpeg_progress_mgr mgr;
    const std::atomic<bool>* cancel = nullptr;
    bool cancelled = false;
};

void CheckCancel(j_common_ptr cinfo) {
    CancelWatch* watch = reinterpret_cast<CancelWatch*>(cinfo->progress);
    if (watch->cancel->load(std::memory_order_relaxed)) {
        watch->cancelled = true;
        cinfo->err->error_exit(cinfo);
    }
}

void Fail(j_common_ptr cinfo) {
    ErrorTrap* trap = reinterpret_cast<ErrorTrap*>(cinfo->err);
    std::longjmp(trap->jump, 1);
}

void Quiet(j_common_ptr) {}

// Hands the library the next stretch of the buffer after `used` bytes; false when the
// limit is already passed or memory cannot be had.
bool OfferSpace(MemoryDestination* dest, size_t used) {
    if (dest->limit != std::numeric_limits<size_t>::max() && used > dest->limit) {
        dest->overLimit = true;
        return false;
    }
    size_t want = kChunk;
    if (dest->limit != std::numeric_limits<size_t>::max()) {
        const size_t room = dest->limit + 1 - used;
        if (room < want) want = room;
    }
    if (used + want < used) {
        dest->outOfMemory = true;
        return false;
    }
    try {
        dest->bytes->resize(used + want);
    } catch (const std::bad_alloc&) {
        dest->outOfMemory = true;
        return false;
    }
    dest->mgr.next_output_byte = dest->bytes->data() + used;
    dest->mgr.free_in_buffer = want;
    return true;
}

MemoryDestination* DestinationOf(j_compress_ptr cinfo) {
    return reinterpret_cast<MemoryDestination*>(cinfo->dest);
}

void InitDestination(j_compress_ptr cinfo) {
    MemoryDestination* dest = DestinationOf(cinfo);
    dest->bytes->clear();
    if (!OfferSpace(dest, 0)) cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    MemoryDestination* dest = DestinationOf(cinfo);
    // The whole buffer is full when the library calls this.
    if (!OfferSpace(dest, dest->bytes->size())) {
        cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
    }
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    MemoryDestination* dest = DestinationOf(cinfo);
    const size_t used = dest->bytes->size() - dest->mgr.free_in_buffer;
    dest->bytes->resize(used);
    if (dest->limit != std::numeric_limits<size_t>::max() && used > dest->limit) {
        dest->overLimit = true;
        cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
    }
}

// Everything that lives across the setjmp stays in this frame, which the jump never leaves.
Bytes Encode(const Image& image, int quality, size_t limit, bool* tooLarge,
             const std::atomic<bool>* cancel) {
    if (tooLarge) *tooLarge = false;
    Bytes out;
    if (image.empty() ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
        return out;
    }
    if (quality < 0) quality = 0;
    if (quality > 100) quality = 100;

    jpeg_compress_struct cinfo;
    ErrorTrap trap;
    MemoryDestination dest;
    dest.bytes = &out;
    dest.limit = limit;
    dest.mgr.init_destination = InitDestination;
    dest.mgr.empty_output_buffer = EmptyOutputBuffer;
    dest.mgr.term_destination = TermDestination;
    CancelWatch watch;
    watch.mgr.progress_monitor = CheckCancel;
    watch.cancel = cancel;

    cinfo.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = Fail;
    trap.mgr.output_message = Quiet;

    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&cinfo);
        if (tooLarge) *tooLarge = dest.overLimit;
        return Bytes();
    }

    jpeg_create_compress(&cinfo);
    cinfo.dest = &dest.mgr;
    if (cancel) cinfo.progress = &watch.mgr;
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = 4;
    cinfo.in_color_space = kPixelLayout;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.optimize_coding = TRUE;
    // jpeg_set_defaults already gives luma 2x2 and chroma 1x1 (4:2:0); stated so that a
    // change of library defaults cannot change our files.
    cinfo.comp_info[0].h_samp_factor = 2;
    cinfo.comp_info[0].v_samp_factor = 2;
    cinfo.comp_info[1].h_samp_factor = 1;
    cinfo.comp_info[1].v_samp_factor = 1;
    cinfo.comp_info[2].h_samp_factor = 1;
    cinfo.comp_info[2].v_samp_factor = 1;

    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = static_cast<size_t>(image.width);
    uint32_t* base = const_cast<uint32_t*>(image.pixels.data());
    constexpr int kRowsPerCall = 16;
    JSAMPROW rows[kRowsPerCall];
    while (cinfo.next_scanline < cinfo.image_height) {
        int n = 0;
        for (JDIMENSION y = cinfo.next_scanline; y < cinfo.image_height && n < kRowsPerCall; ++y, ++n) {
            rows[n] = reinterpret_cast<JSAMPROW>(base + static_cast<size_t>(y) * stride);
        }
        jpeg_write_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n));
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return out;
}

}  // namespace

Bytes EncodeJpeg(const Image& image, int quality) {
    return Encode(image, quality, std::numeric_limits<size_t>::max(), nullptr, nullptr);
}

Bytes EncodeJpegWithin(const Image& image, int quality, size_t maxBytes, bool* tooLarge,
                       const std::atomic<bool>* cancel) {
    if (maxBytes == std::numeric_limits<size_t>::max()) --maxBytes;
    return Encode(image, quality, maxBytes, tooLarge, cancel);
}

}  // namespace imaging
