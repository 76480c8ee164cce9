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
// For the forward-DCT step, which the size floor listens to.
#include <jpegint.h>

#include "platform/imaging/encode.h"
#include "platform/imaging/jpeg_size_floor.h"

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

// Passes each block row of coefficients on to a JpegSizeFloor as the library makes them,
// and ends the encode once the floor is complete: nothing is written. The library asks
// for the rows of each component in order, whole rows at a time.
struct Learning {
    JpegSizeFloor* floor = nullptr;
    int firstRow = 0;  // the band of the picture to learn from
    int rowCount = 0;
    void (*dct)(j_compress_ptr, jpeg_component_info*, JSAMPARRAY, JBLOCKROW, JDIMENSION, JDIMENSION,
                JDIMENSION) = nullptr;
    JDIMENSION rows[MAX_COMPONENTS] = {};
    bool finished = false;
};

void LearningDct(j_compress_ptr cinfo, jpeg_component_info* comp, JSAMPARRAY samples, JBLOCKROW blocks,
                 JDIMENSION startRow, JDIMENSION startCol, JDIMENSION count) {
    Learning* l = static_cast<Learning*>(cinfo->client_data);
    l->dct(cinfo, comp, samples, blocks, startRow, startCol, count);
    const int ci = comp->component_index;
    if (startCol != 0 || count != comp->width_in_blocks || ci < 0 || ci >= cinfo->num_components ||
        l->rows[ci] >= comp->height_in_blocks || comp->quant_tbl_no < 0 || comp->quant_tbl_no > 1) {
        cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));  // not the shape we know
    }
    ++l->rows[ci];
    for (JDIMENSION b = 0; b < count; ++b) l->floor->Count(comp->quant_tbl_no, blocks[b]);
    for (int c = 0; c < cinfo->num_components; ++c) {
        if (l->rows[c] < cinfo->comp_info[c].height_in_blocks) return;
    }
    l->finished = true;
    l->floor->Finish();
    cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));  // done: no file is wanted
}

// Learning needs the coefficients only, not their Huffman statistics.
boolean SkipMcu(j_compress_ptr, JBLOCKROW*) { return TRUE; }

// Everything that lives across the setjmp stays in this frame, which the jump never leaves.
Bytes Encode(const Image& image, int quality, size_t limit, bool* tooLarge,
             const std::atomic<bool>* cancel, Learning* learning = nullptr) {
    if (tooLarge) *tooLarge = false;
    Bytes out;
    if (!image.complete()) return out;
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
    cinfo.image_height = static_cast<JDIMENSION>(learning ? learning->rowCount : image.height);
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
    if (learning) {
        learning->dct = cinfo.fdct->forward_DCT;
        cinfo.client_data = learning;
        cinfo.fdct->forward_DCT = LearningDct;
        cinfo.entropy->encode_mcu = SkipMcu;
    }
    const size_t stride = static_cast<size_t>(image.width);
    uint32_t* base = const_cast<uint32_t*>(image.pixels.data());
    if (learning) base += static_cast<size_t>(learning->firstRow) * stride;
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

// The quantisers EncodeJpeg uses at a quality: luminance and chrominance, natural order.
bool QuantTables(int quality, uint16_t out[2][DCTSIZE2]) {
    jpeg_compress_struct cinfo;
    ErrorTrap trap;
    cinfo.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = Fail;
    trap.mgr.output_message = Quiet;
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    cinfo.input_components = 4;
    cinfo.in_color_space = kPixelLayout;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    for (int t = 0; t < 2; ++t) {
        for (int k = 0; k < DCTSIZE2; ++k) out[t][k] = cinfo.quant_tbl_ptrs[t]->quantval[k];
    }
    jpeg_destroy_compress(&cinfo);
    return true;
}

// The marker bytes of every file we write, whatever its picture: SOI, the JFIF APP0, two
// quantisation tables, the frame header, the scan header and EOI (the Huffman tables,
// whose size varies, are left out).
constexpr size_t kFixedMarkerBytes = 2 + 18 + 2 * 69 + 19 + 14 + 2;

}  // namespace

void JpegSizeFloor::Begin() {
    counts_.assign(static_cast<size_t>(2) * (kCap + 1) * 64, 0);
    blocks_ = 0;
    learnt_ = false;
}

void JpegSizeFloor::Count(int table, const int16_t* block) {
    ++blocks_;
    for (int k = 1; k < DCTSIZE2; ++k) {
        int a = block[k] < 0 ? -block[k] : block[k];
        if (a > kCap) a = kCap;
        ++At(table, k, a);  // magnitude 0 is counted too and never read
    }
}

void JpegSizeFloor::Finish() {
    for (int t = 0; t < 2; ++t) {
        for (int a = kCap - 1; a >= 1; --a) {
            for (int k = 1; k < DCTSIZE2; ++k) At(t, k, a) += At(t, k, a + 1);
        }
    }
    learnt_ = true;
}

// A coefficient of magnitude a at quality 100 is an unquantised value v with
// 8a - 4 <= |v| <= 8a + 3 (the quantiser is 1, scaled by 8 in the integer DCT). Quantised
// by Q it becomes floor((|v| + 4Q) / 8Q) >= m = floor((8a - 4 + 4Q) / 8Q). Every
// coefficient with m >= 1 is coded as one Huffman code of at least one bit followed by
// BitLength(m) or more magnitude bits; BitLength(m) counts the j >= 1 with m >= 2^(j-1),
// and m >= 2^(j-1) exactly when a >= ceil((2^(j-1) 8Q - 4Q + 4) / 8).
uint64_t JpegSizeFloor::CodedBits(const uint16_t tables[2][64]) const {
    uint64_t bits = blocks_;  // one DC code per block
    for (int t = 0; t < 2; ++t) {
        for (int k = 1; k < DCTSIZE2; ++k) {
            const int64_t q = tables[t][k];
            for (int j = 1; j < 40; ++j) {
                const int64_t num = (int64_t{1} << (j - 1)) * 8 * q - 4 * q + 4;
                const int64_t threshold = (num + 7) / 8;
                if (threshold > kCap) break;
                const uint64_t n = At(t, k, static_cast<int>(threshold));
                if (n == 0) break;
                bits += j == 1 ? 2 * n : n;
            }
        }
    }
    return bits;
}

size_t JpegSizeFloor::AtQuality(const JpegSizeFloor* bands, size_t count, int quality) {
    if (count == 0) return 0;
    for (size_t b = 0; b < count; ++b) {
        if (!bands[b].learnt_) return 0;
    }
    uint16_t tables[2][DCTSIZE2];
    if (!QuantTables(quality < 0 ? 0 : quality > 100 ? 100 : quality, tables)) return 0;
    uint64_t bits = 0;
    for (size_t b = 0; b < count; ++b) bits += bands[b].CodedBits(tables);
    return kFixedMarkerBytes + static_cast<size_t>((bits + 7) / 8);
}

bool LearnJpegSizeFloor(const Image& image, int firstRow, int rowCount, JpegSizeFloor* floor,
                        const std::atomic<bool>* cancel) {
    if (image.empty() || firstRow < 0 || firstRow % 16 != 0 || rowCount <= 0 || firstRow > image.height - rowCount) {
        return false;
    }
    try {
        floor->Begin();
    } catch (const std::bad_alloc&) {
        return false;
    }
    Learning learning;
    learning.floor = floor;
    learning.firstRow = firstRow;
    learning.rowCount = rowCount;
    Encode(image, 100, std::numeric_limits<size_t>::max() - 1, nullptr, cancel, &learning);
    return learning.finished;
}

Bytes EncodeJpeg(const Image& image, int quality) {
    return Encode(image, quality, std::numeric_limits<size_t>::max(), nullptr, nullptr);
}

Bytes EncodeJpegWithin(const Image& image, int quality, size_t maxBytes, bool* tooLarge,
                       const std::atomic<bool>* cancel) {
    if (maxBytes == std::numeric_limits<size_t>::max()) --maxBytes;
    return Encode(image, quality, maxBytes, tooLarge, cancel);
}

}  // namespace imaging
