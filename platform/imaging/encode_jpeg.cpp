// JPEG files through libjpeg's compressor: accurate integer DCT, Huffman tables optimised
// for each picture, 4:2:0 chroma. The rows go to the library straight from the Image
// buffer; the file is collected in memory by our own destination manager, which can also
// give up as soon as the file grows past a bound. Below, the prepared picture
// (PreparedJpeg) makes the same files from coefficients computed once, and the size floor
// (JpegSizeFloor) is worked out.
#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <thread>
#include <vector>

#include <jpeglib.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/imaging/encode.h"
#include "platform/imaging/jpeg_prepared.h"

// The loops of the prepared picture's colour conversion and DCT made twice, for AVX2 and
// for any x86-64, the one to run picked when the program loads. Not under ThreadSanitizer:
// the picking runs before the sanitizer's runtime has started and crashes in it.
#if defined(__SANITIZE_THREAD__)
#define PELMARO_NO_VECTOR_CLONES
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PELMARO_NO_VECTOR_CLONES
#endif
#endif
#if defined(__x86_64__) && defined(__has_attribute) && !defined(PELMARO_NO_VECTOR_CLONES)
#if __has_attribute(target_clones)
#define PELMARO_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef PELMARO_VECTOR_CLONES
#define PELMARO_VECTOR_CLONES
#endif

// The library's own optimal Huffman table builder (exported, not in its public header).
extern "C" void jpeg_gen_optimal_table(j_compress_ptr cinfo, JHUFF_TBL* htbl, long freq[]);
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

// One compression into memory: the library's state with our error trap, destination and
// cancel watch. The caller sets the jump point (setjmp(trap.jump)) in its own frame, then
// calls Create.
struct Compression {
    jpeg_compress_struct cinfo;
    ErrorTrap trap;
    MemoryDestination dest;
    CancelWatch watch;

    Compression(Bytes* out, size_t limit, const std::atomic<bool>* cancel) {
        dest.bytes = out;
        dest.limit = limit;
        dest.mgr.init_destination = InitDestination;
        dest.mgr.empty_output_buffer = EmptyOutputBuffer;
        dest.mgr.term_destination = TermDestination;
        watch.mgr.progress_monitor = CheckCancel;
        watch.cancel = cancel;
        cinfo.err = jpeg_std_error(&trap.mgr);
        trap.mgr.error_exit = Fail;
        trap.mgr.output_message = Quiet;
    }
    void Create() {
        jpeg_create_compress(&cinfo);
        cinfo.dest = &dest.mgr;
        if (watch.cancel) cinfo.progress = &watch.mgr;
    }
};

// The parameters of every file we write, whichever way its coefficients are made.
void SetParameters(j_compress_ptr cinfo, int width, int height, int quality) {
    cinfo->image_width = static_cast<JDIMENSION>(width);
    cinfo->image_height = static_cast<JDIMENSION>(height);
    cinfo->input_components = 4;
    cinfo->in_color_space = kPixelLayout;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    cinfo->dct_method = JDCT_ISLOW;
    cinfo->optimize_coding = TRUE;
    // jpeg_set_defaults already gives luma 2x2 and chroma 1x1 (4:2:0); stated so that a
    // change of library defaults cannot change our files.
    cinfo->comp_info[0].h_samp_factor = 2;
    cinfo->comp_info[0].v_samp_factor = 2;
    cinfo->comp_info[1].h_samp_factor = 1;
    cinfo->comp_info[1].v_samp_factor = 1;
    cinfo->comp_info[2].h_samp_factor = 1;
    cinfo->comp_info[2].v_samp_factor = 1;
}

// Everything that lives across the setjmp stays in this frame, which the jump never leaves.
Bytes Encode(const Image& image, int quality, size_t limit, bool* tooLarge,
             const std::atomic<bool>* cancel) {
    if (tooLarge) *tooLarge = false;
    Bytes out;
    if (!image.complete()) return out;
    if (quality < 0) quality = 0;
    if (quality > 100) quality = 100;

    Compression c(&out, limit, cancel);
    jpeg_compress_struct& cinfo = c.cinfo;

    if (setjmp(c.trap.jump)) {
        jpeg_destroy_compress(&cinfo);
        if (tooLarge) *tooLarge = c.dest.overLimit;
        return Bytes();
    }
    c.Create();
    SetParameters(&cinfo, image.width, image.height, quality);

    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = static_cast<size_t>(image.width);
    uint32_t* base = const_cast<uint32_t*>(image.pixels.data());
    constexpr int kRowsPerCall = 16;
    JSAMPROW rows[kRowsPerCall];
    while (cinfo.next_scanline < cinfo.image_height) {
        int n = 0;
        for (JDIMENSION y = cinfo.next_scanline; y < cinfo.image_height && n < kRowsPerCall;
             ++y, ++n) {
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
    Compression c(nullptr, 0, nullptr);  // parameters only: nothing is written
    jpeg_compress_struct& cinfo = c.cinfo;
    if (setjmp(c.trap.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    c.Create();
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

// The zigzag order in which blocks are coded: position k holds natural index kZigzag[k].
constexpr int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The marker bytes of every file we write, whatever its picture: SOI, the JFIF APP0, two
// quantisation tables, the frame header, the scan header and EOI (the Huffman tables,
// whose size varies, are left out).
constexpr size_t kFixedMarkerBytes = 2 + 18 + 2 * 69 + 19 + 14 + 2;

}  // namespace

void JpegSizeFloor::Begin() {
    counts_.assign(static_cast<size_t>(2) * (kCap + 1) * 64, 0);
    blocks_ = 0;
    tableBlocks_[0] = tableBlocks_[1] = 0;
    learnt_ = false;
}

void JpegSizeFloor::Count(int table, const int16_t* block, uint64_t nonZero) {
    ++blocks_;
    ++tableBlocks_[table];
    for (nonZero &= ~uint64_t{1}; nonZero; nonZero &= nonZero - 1) {
        const int k = __builtin_ctzll(nonZero);
        int a = block[k] < 0 ? -block[k] : block[k];
        if (a > kCap) a = kCap;
        ++At(table, k, a);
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
// A coefficient of magnitude 0 at quality 100 (|v| <= 3) is 0 at every quality, so every
// block but those with a last coefficient of magnitude 1 or more at quality 100 ends in an
// end-of-block code.
uint64_t JpegSizeFloor::CodedAcBits(const uint16_t tables[2][64]) const {
    uint64_t bits = 0;
    for (int t = 0; t < 2; ++t) {
        bits += tableBlocks_[t] - At(t, DCTSIZE2 - 1, 1);
        for (int k = 1; k < DCTSIZE2; ++k) {
            const int64_t q = tables[t][kZigzag[k]];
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

size_t JpegSizeFloor::AtQuality(const JpegSizeFloor* bands, size_t count, int quality,
                                uint64_t dcBits) {
    if (count == 0) return 0;
    for (size_t b = 0; b < count; ++b) {
        if (!bands[b].learnt_) return 0;
    }
    uint16_t tables[2][DCTSIZE2];
    if (!QuantTables(quality < 0 ? 0 : quality > 100 ? 100 : quality, tables)) return 0;
    uint64_t bits = 0, blocks = 0;
    for (size_t b = 0; b < count; ++b) {
        bits += bands[b].CodedAcBits(tables);
        blocks += bands[b].blocks_;
    }
    bits += std::max(blocks, dcBits);  // at least one bit of DC code a block
    return kFixedMarkerBytes + static_cast<size_t>((bits + 7) / 8);
}

Bytes EncodeJpeg(const Image& image, int quality) {
    return Encode(image, quality, std::numeric_limits<size_t>::max(), nullptr, nullptr);
}

Bytes EncodeJpegWithin(const Image& image, int quality, size_t maxBytes, bool* tooLarge,
                       const std::atomic<bool>* cancel) {
    if (maxBytes == std::numeric_limits<size_t>::max()) --maxBytes;
    return Encode(image, quality, maxBytes, tooLarge, cancel);
}

// ---------------------------------------------------------------------------------------
// The prepared picture: libjpeg's steps before quantisation, done once.

namespace {

// libjpeg's RGB -> YCbCr conversion: 16-bit fixed point, Y rounded to nearest, Cb and Cr
// rounded with a fudge of one half less a bit, so that they never reach 256.
constexpr int32_t kScaleBits = 16;
constexpr int32_t Fix(double x) { return static_cast<int32_t>(x * (1 << kScaleBits) + 0.5); }
constexpr int32_t kHalf = 1 << (kScaleBits - 1);
constexpr int32_t kChromaOffset = 128 << kScaleBits;

inline int LumaOf(uint32_t p) {
    const int32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return (Fix(0.29900) * r + Fix(0.58700) * g + Fix(0.11400) * b + kHalf) >> kScaleBits;
}
inline int BlueDifferenceOf(uint32_t p) {
    const int32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return (-Fix(0.16874) * r - Fix(0.33126) * g + Fix(0.50000) * b + kChromaOffset + kHalf - 1) >>
           kScaleBits;
}
inline int RedDifferenceOf(uint32_t p) {
    const int32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return (Fix(0.50000) * r - Fix(0.41869) * g - Fix(0.08131) * b + kChromaOffset + kHalf - 1) >>
           kScaleBits;
}

// One row of pixels to luma, Cb and Cr.
PELMARO_VECTOR_CLONES void ConvertRow(const uint32_t* src, int width, uint8_t* luma, int16_t* blue,
                                      int16_t* red) {
    for (int x = 0; x < width; ++x) {
        const uint32_t p = src[x];
        luma[x] = static_cast<uint8_t>(LumaOf(p));
        blue[x] = static_cast<int16_t>(BlueDifferenceOf(p));
        red[x] = static_cast<int16_t>(RedDifferenceOf(p));
    }
}

// libjpeg's accurate integer forward DCT (jfdctint.c), on samples less 128; the result is
// scaled up by 8.
constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;
constexpr int32_t k0_298631336 = 2446, k0_390180644 = 3196, k0_541196100 = 4433,
                  k0_765366865 = 6270, k0_899976223 = 7373, k1_175875602 = 9633,
                  k1_501321110 = 12299, k1_847759065 = 15137, k1_961570560 = 16069,
                  k2_053119869 = 16819, k2_562915447 = 20995, k3_072711026 = 25172;

inline int32_t Descale(int32_t x, int n) { return (x + (int32_t{1} << (n - 1))) >> n; }

// Eight blocks side by side, data[i][b] being coefficient i of block b, so that each step
// of the transform is one vector operation over the eight (the compiler makes them so, for
// the processor it runs on).
constexpr int kLanes = 8;

// One pass of the transform: along the rows (kPass 0), then down the columns (kPass 1).
template <int kPass>
inline __attribute__((always_inline)) void DctPass(int32_t data[64][kLanes]) {
    constexpr int step = kPass == 0 ? 1 : 8;
    constexpr int next = kPass == 0 ? 8 : 1;
    constexpr int oddShift = kPass == 0 ? kConstBits - kPass1Bits : kConstBits + kPass1Bits;
    for (int line = 0; line < 8; ++line) {
        int32_t(*d)[kLanes] = data + line * next;
        for (int l = 0; l < kLanes; ++l) {
            const int32_t tmp0 = d[0 * step][l] + d[7 * step][l],
                          tmp7 = d[0 * step][l] - d[7 * step][l];
            const int32_t tmp1 = d[1 * step][l] + d[6 * step][l],
                          tmp6 = d[1 * step][l] - d[6 * step][l];
            const int32_t tmp2 = d[2 * step][l] + d[5 * step][l],
                          tmp5 = d[2 * step][l] - d[5 * step][l];
            const int32_t tmp3 = d[3 * step][l] + d[4 * step][l],
                          tmp4 = d[3 * step][l] - d[4 * step][l];
            const int32_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
            const int32_t tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
            int32_t out[8];
            if (kPass == 0) {
                out[0] = (tmp10 + tmp11) * (1 << kPass1Bits);
                out[4] = (tmp10 - tmp11) * (1 << kPass1Bits);
            } else {
                out[0] = Descale(tmp10 + tmp11, kPass1Bits);
                out[4] = Descale(tmp10 - tmp11, kPass1Bits);
            }
            const int32_t z1 = (tmp12 + tmp13) * k0_541196100;
            out[2] = Descale(z1 + tmp13 * k0_765366865, oddShift);
            out[6] = Descale(z1 + tmp12 * -k1_847759065, oddShift);

            int32_t y1 = tmp4 + tmp7, y2 = tmp5 + tmp6, y3 = tmp4 + tmp6, y4 = tmp5 + tmp7;
            const int32_t z5 = (y3 + y4) * k1_175875602;
            const int32_t t4 = tmp4 * k0_298631336, t5 = tmp5 * k2_053119869;
            const int32_t t6 = tmp6 * k3_072711026, t7 = tmp7 * k1_501321110;
            y1 *= -k0_899976223;
            y2 *= -k2_562915447;
            y3 = y3 * -k1_961570560 + z5;
            y4 = y4 * -k0_390180644 + z5;
            out[7] = Descale(t4 + y1 + y3, oddShift);
            out[5] = Descale(t5 + y2 + y4, oddShift);
            out[3] = Descale(t6 + y2 + y3, oddShift);
            out[1] = Descale(t7 + y1 + y4, oddShift);
            for (int i = 0; i < 8; ++i) d[i * step][l] = out[i];
        }
    }
}

PELMARO_VECTOR_CLONES void ForwardDct(int32_t data[64][kLanes]) {
    DctPass<0>(data);
    DctPass<1>(data);
}

// Eight transformed blocks (coefficient i of block b at data[i][b]) stored one after the
// other in zigzag order, as 16-bit values.
PELMARO_VECTOR_CLONES void StoreZigzag(const int32_t data[64][kLanes], int16_t* out) {
    for (int k = 0; k < 64; ++k) {
        const int32_t* row = data[kZigzag[k]];
        for (int l = 0; l < kLanes; ++l) out[l * 64 + k] = static_cast<int16_t>(row[l]);
    }
}

// libjpeg-turbo's quantiser: division by 8 x the table entry, rounded to nearest, done as
// a multiplication by a 16-bit reciprocal with a correction, as the library does it.
struct Divisor {
    uint16_t reciprocal;
    uint16_t correction;
    int shift;
    uint16_t scale;  // 2^(32 - shift): the same division as two 16-bit high multiplies
};

Divisor DivisorOf(unsigned divisor) {
    int b = 0;
    while ((divisor >> (b + 1)) != 0) ++b;  // floor(log2(divisor))
    int r = 16 + b;
    uint32_t fq = static_cast<uint32_t>((uint64_t{1} << r) / divisor);
    const uint32_t fr = static_cast<uint32_t>((uint64_t{1} << r) % divisor);
    uint32_t c = divisor / 2;
    if (fr == 0) {
        fq >>= 1;
        --r;
    } else if (fr <= divisor / 2u) {
        ++c;
    } else {
        ++fq;
    }
    return {static_cast<uint16_t>(fq), static_cast<uint16_t>(c), r,
            static_cast<uint16_t>(1u << (32 - r))};
}

inline JCOEF Quantise(int16_t value, const Divisor& d) {
    const uint32_t magnitude = static_cast<uint32_t>(value < 0 ? -value : value);
    const uint32_t product =
        static_cast<uint32_t>((magnitude + d.correction) * d.reciprocal) >> d.shift;
    const int16_t q = static_cast<int16_t>(product);
    return static_cast<JCOEF>(value < 0 ? -q : q);
}

// Quantise of a magnitude: the size of a coded coefficient.
inline unsigned QuantiseMagnitude(uint16_t magnitude, const Divisor& d) {
    return static_cast<uint16_t>((static_cast<uint32_t>(magnitude) + d.correction) * d.reciprocal >>
                                 d.shift);
}

void DivisorsOf(const JQUANT_TBL* table, Divisor out[64]) {
    for (int k = 0; k < 64; ++k) out[k] = DivisorOf(static_cast<unsigned>(table->quantval[k]) << 3);
}

// One quantisation table over blocks stored in zigzag order: the divisors in that order
// and, for each, the greatest magnitude that quantises to 0, so that the coded
// coefficients of a block are found by one compare each and only they are divided.
struct ZigzagQuantiser {
    Divisor divisors[64];
    alignas(16) int16_t zeroUpTo[64];
    alignas(16) uint16_t correction[64], reciprocal[64], scale[64];

    // `natural`: the divisors of the table in natural order.
    void Set(const Divisor natural[64]) {
        for (int k = 0; k < 64; ++k) {
            const Divisor& d = natural[kZigzag[k]];
            divisors[k] = d;
            correction[k] = d.correction;
            reciprocal[k] = d.reciprocal;
            scale[k] = d.scale;
            // The quantised magnitude grows with the magnitude: find the last that gives 0.
            int low = 0, high = 32768;  // 0 quantises to 0; no coefficient reaches 32768
            while (high - low > 1) {
                const int mid = (low + high) / 2;
                (QuantiseMagnitude(static_cast<uint16_t>(mid), d) == 0 ? low : high) = mid;
            }
            zeroUpTo[k] = static_cast<int16_t>(low);
        }
    }

    // All 64 coefficients quantised as the library's SIMD quantiser does it (|v| + c, two
    // 16-bit high multiplies, the same values as Quantise), into out in zigzag order.
    void All(const int16_t* in, int16_t out[64]) const {
#if defined(__SSE2__)
        for (int k = 0; k < 64; k += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
            const __m128i sign = _mm_srai_epi16(v, 15);
            __m128i m = _mm_sub_epi16(_mm_xor_si128(v, sign), sign);
            m = _mm_add_epi16(m, _mm_load_si128(reinterpret_cast<const __m128i*>(correction + k)));
            m = _mm_mulhi_epu16(m,
                                _mm_load_si128(reinterpret_cast<const __m128i*>(reciprocal + k)));
            m = _mm_mulhi_epu16(m, _mm_load_si128(reinterpret_cast<const __m128i*>(scale + k)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                             _mm_sub_epi16(_mm_xor_si128(m, sign), sign));
        }
#else
        for (int k = 0; k < 64; ++k) out[k] = Quantise(in[k], divisors[k]);
#endif
    }

    // Bit k set: coefficient k of the block does not quantise to 0.
    uint64_t NonZero(const int16_t* in) const {
        uint64_t mask = 0;
#if defined(__SSE2__)
        for (int k = 0; k < 64; k += 16) {
            __m128i above[2];
            for (int h = 0; h < 2; ++h) {
                const int at = k + 8 * h;
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
                const __m128i sign = _mm_srai_epi16(v, 15);
                const __m128i m = _mm_sub_epi16(_mm_xor_si128(v, sign), sign);
                above[h] = _mm_cmpgt_epi16(
                    m, _mm_load_si128(reinterpret_cast<const __m128i*>(zeroUpTo + at)));
            }
            const uint32_t bits =
                static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(above[0], above[1])));
            mask |= static_cast<uint64_t>(bits) << k;
        }
#else
        for (int k = 0; k < 64; ++k) {
            const int v = in[k] < 0 ? -in[k] : in[k];
            mask |= static_cast<uint64_t>(v > zeroUpTo[k]) << k;
        }
#endif
        return mask;
    }
};

// A block with coded coefficients past the first sixteen in zigzag order has, as a rule,
// many: it is quantised all at once rather than coefficient by coefficient.
inline bool Busy(uint64_t coded) { return (coded >> 16) != 0; }

// The coefficient arrays handed to jpeg_write_coefficients: the library asks for block
// rows through the memory manager's access_virt_barray, which hands out the prepared
// coefficients quantised on the spot into a buffer of one block row group.
struct QuantisedRows {
    const PreparedJpeg::Plane* plane = nullptr;
    const ZigzagQuantiser* quantiser = nullptr;
    int rowsPerAccess = 1;
    std::vector<JCOEF> blocks;  // rowsPerAccess rows of blocks of 64
    std::vector<JBLOCKROW> rows;
};

struct PreparedSource {
    QuantisedRows components[3];
    ZigzagQuantiser quantisers[2];
    const std::atomic<bool>* cancel = nullptr;
};

JBLOCKARRAY AccessQuantisedRows(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION startRow,
                                JDIMENSION rowCount, boolean) {
    QuantisedRows* q = reinterpret_cast<QuantisedRows*>(array);
    PreparedSource* source = static_cast<PreparedSource*>(cinfo->client_data);
    if (static_cast<int>(rowCount) > q->rowsPerAccess ||
        (source->cancel && source->cancel->load(std::memory_order_relaxed))) {
        cinfo->err->error_exit(cinfo);
    }
    const PreparedJpeg::Plane& plane = *q->plane;
    for (JDIMENSION r = 0; r < rowCount; ++r) {
        const int row = static_cast<int>(startRow + r);
        JBLOCKROW out = q->rows[r];
        if (row >= plane.blocksHigh) continue;  // below the picture: never read
        const ZigzagQuantiser& z = *q->quantiser;
        for (int b = 0; b < plane.blocksWide; ++b) {
            const int16_t* in = plane.Block(row, b);
            JCOEF* block = out[b];
            const uint64_t coded = z.NonZero(in) & ~uint64_t{1};
            if (Busy(coded)) {  // all at once
                alignas(16) int16_t q[64];
                z.All(in, q);
                for (int k = 0; k < 64; ++k) block[kZigzag[k]] = q[k];
                continue;
            }
            std::memset(block, 0, sizeof(JCOEF) * DCTSIZE2);
            block[0] = Quantise(in[0], z.divisors[0]);
            for (uint64_t rest = coded; rest; rest &= rest - 1) {
                const int k = __builtin_ctzll(rest);
                block[kZigzag[k]] = Quantise(in[k], z.divisors[k]);
            }
        }
    }
    return q->rows.data();
}

// For PreparedJpeg::Encode, which has clamped the quality and cleared *tooLarge.
Bytes EncodePrepared(const PreparedJpeg::Plane* planes, int width, int height, int quality,
                     size_t limit, bool* tooLarge, const std::atomic<bool>* cancel,
                     const PreparedJpeg::Coding& coding) {
    Bytes out;
    Compression c(&out, limit, cancel);
    jpeg_compress_struct& cinfo = c.cinfo;
    PreparedSource source;
    source.cancel = cancel;

    if (setjmp(c.trap.jump)) {
        jpeg_destroy_compress(&cinfo);
        if (tooLarge) *tooLarge = c.dest.overLimit;
        return Bytes();
    }
    c.Create();
    SetParameters(&cinfo, width, height, quality);
    cinfo.client_data = &source;
    for (int t = 0; t < 2; ++t) {
        Divisor natural[64];
        DivisorsOf(cinfo.quant_tbl_ptrs[t], natural);
        source.quantisers[t].Set(natural);
    }
    jvirt_barray_ptr arrays[MAX_COMPONENTS] = {};
    try {
        for (int ci = 0; ci < 3; ++ci) {
            QuantisedRows& q = source.components[ci];
            q.plane = &planes[ci];
            q.quantiser = &source.quantisers[cinfo.comp_info[ci].quant_tbl_no == 0 ? 0 : 1];
            q.rowsPerAccess = cinfo.comp_info[ci].v_samp_factor;
            const size_t wide =
                static_cast<size_t>(planes[ci].blocksWide) + 2;  // room for MCU rounding
            q.blocks.assign(wide * static_cast<size_t>(q.rowsPerAccess) * DCTSIZE2, 0);
            q.rows.resize(static_cast<size_t>(q.rowsPerAccess));
            for (int r = 0; r < q.rowsPerAccess; ++r)
                q.rows[r] = reinterpret_cast<JBLOCKROW>(q.blocks.data() + wide * DCTSIZE2 * r);
            arrays[ci] = reinterpret_cast<jvirt_barray_ptr>(&q);
        }
    } catch (const std::bad_alloc&) {
        jpeg_destroy_compress(&cinfo);
        return Bytes();
    }
    // The tables the optimising pass would make are known already: one coding pass.
    cinfo.optimize_coding = FALSE;
    for (int t = 0; t < 4; ++t) {
        JHUFF_TBL* table = t < 2 ? cinfo.dc_huff_tbl_ptrs[t] : cinfo.ac_huff_tbl_ptrs[t - 2];
        std::memcpy(table->bits, coding.bits[t], sizeof table->bits);
        std::memcpy(table->huffval, coding.values[t], sizeof table->huffval);
    }
    cinfo.mem->access_virt_barray = AccessQuantisedRows;
    jpeg_write_coefficients(&cinfo, arrays);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return out;
}

}  // namespace

void PreparedJpeg::PrepareBlockRows(const Image& image, int firstMcuRow, int endMcuRow) {
    const int w = image.width, h = image.height;
    const int chromaHeight = (h + 1) / 2;
    alignas(32) int32_t block[64][kLanes] = {};
    // One MCU row at a time: 16 rows of luma, 8 of each chroma, padded as libjpeg pads them.
    const int lumaWide = planes_[0].blocksWide * 8, chromaWide = planes_[1].blocksWide * 8;
    std::vector<uint8_t> luma(static_cast<size_t>(lumaWide) * 16);
    std::vector<uint8_t> cb(static_cast<size_t>(chromaWide) * 8), cr(cb.size());
    // Cb and Cr of the MCU row's 16 picture rows, at full width (padded to the subsampling).
    std::vector<int16_t> lineB(static_cast<size_t>(chromaWide) * 2 * 16), lineR(lineB.size());
    for (int mcu = firstMcuRow; mcu < endMcuRow; ++mcu) {
        // Each picture row of the MCU row once: its luma, and its chroma for the subsampling.
        for (int r = 0; r < 16; ++r) {
            const int y = std::min(mcu * 16 + r, h - 1);
            const uint32_t* src = image.pixels.data() + static_cast<size_t>(y) * w;
            uint8_t* dst = &luma[static_cast<size_t>(r) * lumaWide];
            int16_t* blue = &lineB[static_cast<size_t>(r) * 2 * chromaWide];
            int16_t* red = &lineR[static_cast<size_t>(r) * 2 * chromaWide];
            ConvertRow(src, w, dst, blue, red);
            for (int x = w; x < lumaWide; ++x) dst[x] = dst[w - 1];
            for (int x = w; x < 2 * chromaWide; ++x) blue[x] = blue[w - 1], red[x] = red[w - 1];
        }
        for (int r = 0; r < 8; ++r) {
            // The two picture rows of this chroma row, the last one repeated at the bottom;
            // past the picture's chroma rows the last one is repeated.
            const int cy = std::min(mcu * 8 + r, chromaHeight - 1);
            const int rows[2] = {2 * cy - mcu * 16, std::min(2 * cy + 1, h - 1) - mcu * 16};
            const int16_t* b0 = &lineB[static_cast<size_t>(rows[0]) * 2 * chromaWide];
            const int16_t* b1 = &lineB[static_cast<size_t>(rows[1]) * 2 * chromaWide];
            const int16_t* r0 = &lineR[static_cast<size_t>(rows[0]) * 2 * chromaWide];
            const int16_t* r1 = &lineR[static_cast<size_t>(rows[1]) * 2 * chromaWide];
            uint8_t* ob = &cb[static_cast<size_t>(r) * chromaWide];
            uint8_t* orr = &cr[static_cast<size_t>(r) * chromaWide];
            for (int x = 0; x < chromaWide; ++x) {
                const int bias = 1 + (x & 1);
                ob[x] = static_cast<uint8_t>(
                    (b0[2 * x] + b0[2 * x + 1] + b1[2 * x] + b1[2 * x + 1] + bias) >> 2);
                orr[x] = static_cast<uint8_t>(
                    (r0[2 * x] + r0[2 * x + 1] + r1[2 * x] + r1[2 * x + 1] + bias) >> 2);
            }
        }
        auto transform = [&](Plane& plane, const uint8_t* samples, int stride, int blockRow,
                             int rowInMcu) {
            if (blockRow >= plane.blocksHigh) return;
            for (int first = 0; first < plane.blocksWide; first += kLanes) {
                const int n = std::min(kLanes, plane.blocksWide - first);
                for (int l = 0; l < n; ++l) {
                    const uint8_t* at =
                        samples + static_cast<size_t>(rowInMcu * 8) * stride + (first + l) * 8;
                    for (int r = 0; r < 8; ++r)
                        for (int c = 0; c < 8; ++c)
                            block[r * 8 + c][l] = at[static_cast<size_t>(r) * stride + c] - 128;
                }
                // Lanes past the row's last block would still hold the previous group's
                // coefficients, which a second transform overflows; they are cleared.
                for (int l = n; l < kLanes; ++l)
                    for (int k = 0; k < 64; ++k) block[k][l] = 0;
                ForwardDct(block);
                int16_t* out = plane.coefficients.data() +
                               (static_cast<size_t>(blockRow) * plane.blocksWide + first) * 64;
                if (n == kLanes) {
                    StoreZigzag(block, out);
                } else {
                    for (int l = 0; l < n; ++l)
                        for (int k = 0; k < 64; ++k)
                            out[l * 64 + k] = static_cast<int16_t>(block[kZigzag[k]][l]);
                }
            }
        };
        transform(planes_[0], luma.data(), lumaWide, mcu * 2, 0);
        transform(planes_[0], luma.data(), lumaWide, mcu * 2 + 1, 1);
        transform(planes_[1], cb.data(), chromaWide, mcu, 0);
        transform(planes_[2], cr.data(), chromaWide, mcu, 0);
    }
}

bool PreparedJpeg::Prepare(const Image& image, unsigned threads) {
    width_ = height_ = 0;
    if (!image.complete() || image.width > JPEG_MAX_DIMENSION || image.height > JPEG_MAX_DIMENSION)
        return false;
    const int chromaWidth = (image.width + 1) / 2, chromaHeight = (image.height + 1) / 2;
    try {
        planes_[0].blocksWide = (image.width + 7) / 8;
        planes_[0].blocksHigh = (image.height + 7) / 8;
        for (int ci = 1; ci < 3; ++ci) {
            planes_[ci].blocksWide = (chromaWidth + 7) / 8;
            planes_[ci].blocksHigh = (chromaHeight + 7) / 8;
        }
        for (Plane& p : planes_) {
            p.coefficients.clear();
            p.coefficients.shrink_to_fit();
            p.coefficients.resize(static_cast<size_t>(p.blocksWide) * p.blocksHigh * 64);
        }
        const int mcuRows = (image.height + 15) / 16;
        threads = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(mcuRows)));
        std::vector<std::thread> pool;
        const int per = (mcuRows + static_cast<int>(threads) - 1) / static_cast<int>(threads);
        for (unsigned t = 1; t < threads; ++t) {
            const int first = static_cast<int>(t) * per, end = std::min(mcuRows, first + per);
            if (first < end)
                pool.emplace_back(
                    [this, &image, first, end] { PrepareBlockRows(image, first, end); });
        }
        PrepareBlockRows(image, 0, std::min(mcuRows, per));
        for (std::thread& t : pool) t.join();
    } catch (const std::exception&) {
        for (Plane& p : planes_) p = Plane{};
        return false;
    }
    width_ = image.width;
    height_ = image.height;
    return true;
}

Bytes PreparedJpeg::Encode(int quality, size_t maxBytes, bool* tooLarge,
                           const std::atomic<bool>* cancel, const Coding* coding) const {
    if (tooLarge) *tooLarge = false;
    if (!ready()) return Bytes();
    quality = std::clamp(quality, 0, 100);
    Coding own;
    if (!coding || coding->quality != quality || !coding->complete) {
        if (!Plan(quality, &own)) return Bytes();
        coding = &own;
    }
    if (maxBytes == std::numeric_limits<size_t>::max()) --maxBytes;
    if (coding->unstuffedBytes > maxBytes) {  // sure not to fit
        if (tooLarge) *tooLarge = true;
        return Bytes();
    }
    return EncodePrepared(planes_, width_, height_, quality, maxBytes, tooLarge, cancel, *coding);
}

// The symbol counts of libjpeg's optimising pass (jchuff.c), for the DC and AC tables of
// luma (0) and chroma (1), and the magnitude bits that follow the symbols.
struct PreparedJpeg::Counts {
    long dc[2][257] = {};
    long ac[2][257] = {};
    uint64_t magnitudeBits = 0;
};

namespace {

inline int BitLength(unsigned v) { return v == 0 ? 0 : 32 - __builtin_clz(v); }

}  // namespace

// The cost in bits of the best prefix code for symbols of these counts (no length limit, no
// reserved code): no Huffman table the library makes for them can cost less.
uint64_t LeastCodeBits(const long counts[257]) {
    long heap[257];
    int n = 0;
    for (int s = 0; s < 257; ++s)
        if (counts[s] > 0) heap[n++] = counts[s];
    if (n < 2) return 0;
    std::sort(heap, heap + n);
    // Two queues: the sorted leaves and the merged nodes, which come out in order.
    long merged[257];
    int leaf = 0, head = 0, tail = 0;
    uint64_t cost = 0;
    auto take = [&] {
        if (head < tail && (leaf >= n || merged[head] <= heap[leaf])) return merged[head++];
        return heap[leaf++];
    };
    for (int i = 0; i < n - 1; ++i) {
        const long a = take(), b = take();
        merged[tail++] = a + b;
        cost += static_cast<uint64_t>(a + b);
    }
    return cost;
}

bool PreparedJpeg::CountMcuRows(const uint16_t tables[2][64], int firstMcuRow, int endMcuRow,
                                Counts* counts, size_t maxBytes, std::atomic<bool>* stop) const {
    Divisor divisors[2][64];
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 64; ++k)
            divisors[t][k] = DivisorOf(static_cast<unsigned>(tables[t][k]) << 3);
    const int mcusAcross = planes_[1].blocksWide;
    // The DC value each component's prediction starts from: that of the last block coded
    // before the first MCU row (a dummy block repeats the DC before it).
    int lastDc[3] = {0, 0, 0};
    auto dcOf = [&](int ci, int row, int column) {
        return Quantise(planes_[ci].Block(row, column)[0], divisors[ci == 0 ? 0 : 1][0]);
    };
    if (firstMcuRow > 0) {
        const int m = firstMcuRow - 1, c = mcusAcross - 1;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
                const int r = 2 * m + dy, col = 2 * c + dx;
                if (r < planes_[0].blocksHigh && col < planes_[0].blocksWide)
                    lastDc[0] = dcOf(0, r, col);
            }
        lastDc[1] = dcOf(1, m, c);
        lastDc[2] = dcOf(2, m, c);
    }
    ZigzagQuantiser quantisers[2];
    for (int t = 0; t < 2; ++t) quantisers[t].Set(divisors[t]);
    uint64_t magnitude = 0;
    auto countBlock = [&](int ci, const int16_t* in) {
        const int t = ci == 0 ? 0 : 1;
        const ZigzagQuantiser& z = quantisers[t];
        // Only the coded coefficients are quantised, one by one, for their size; a busy
        // block all at once.
        uint64_t nonZero = z.NonZero(in);
        alignas(16) int16_t q[64];
        const bool busy = Busy(nonZero);
        if (busy) z.All(in, q);
        const int dc = Quantise(in[0], divisors[t][0]);
        const int diff = dc - lastDc[ci];
        lastDc[ci] = dc;
        const int dcBits = BitLength(static_cast<unsigned>(diff < 0 ? -diff : diff));
        ++counts->dc[t][dcBits];
        uint64_t blockBits = dcBits;
        nonZero &= ~uint64_t{1};  // the AC coefficients that are coded
        long* ac = counts->ac[t];
        int last = 0;  // the zigzag position of the last coefficient coded
        while (nonZero) {
            const int k = __builtin_ctzll(nonZero);
            nonZero &= nonZero - 1;
            int run = k - last - 1;
            while (run > 15) {
                ++ac[0xF0];
                run -= 16;
            }
            const int16_t v = busy ? q[k] : in[k];
            const unsigned m = static_cast<uint16_t>(v < 0 ? -v : v);
            const int bits =
                BitLength(busy ? m : QuantiseMagnitude(static_cast<uint16_t>(m), z.divisors[k]));
            ++ac[(run << 4) + bits];
            blockBits += bits;
            last = k;
        }
        if (last < 63) ++ac[0];
        magnitude += blockBits;
    };
    auto countDummy = [&](int ci) {  // DC repeated, no AC: a zero difference and an end of block
        ++counts->dc[ci == 0 ? 0 : 1][0];
        ++counts->ac[ci == 0 ? 0 : 1][0];
    };
    // Every sixteenth of the way the counts so far are weighed (a few sorts of 257 counts,
    // nothing beside the counting): a file that is sure to pass maxBytes stops the counting.
    const int rows = endMcuRow - firstMcuRow;
    const int checkEvery = std::max(1, rows / 16);
    for (int m = firstMcuRow; m < endMcuRow; ++m) {
        if (maxBytes != SIZE_MAX && m > firstMcuRow && (m - firstMcuRow) % checkEvery == 0) {
            if (stop->load(std::memory_order_relaxed)) return false;
            uint64_t bits = magnitude;
            for (int t = 0; t < 2; ++t)
                bits += LeastCodeBits(counts->dc[t]) + LeastCodeBits(counts->ac[t]);
            if (kFixedMarkerBytes + 4 * 21 + bits / 8 > maxBytes) {
                stop->store(true, std::memory_order_relaxed);
                counts->magnitudeBits += magnitude;
                return false;
            }
        }
        for (int c = 0; c < mcusAcross; ++c) {
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int r = 2 * m + dy, col = 2 * c + dx;
                    if (r < planes_[0].blocksHigh && col < planes_[0].blocksWide) {
                        countBlock(0, planes_[0].Block(r, col));
                    } else {
                        countDummy(0);
                    }
                }
            countBlock(1, planes_[1].Block(m, c));
            countBlock(2, planes_[2].Block(m, c));
        }
    }
    counts->magnitudeBits += magnitude;
    return true;
}

bool PreparedJpeg::Plan(int quality, Coding* coding, unsigned threads, size_t maxBytes) const {
    if (!ready()) return false;
    quality = std::clamp(quality, 0, 100);
    uint16_t tables[2][DCTSIZE2];
    if (!QuantTables(quality, tables)) return false;
    const int mcuRows = planes_[1].blocksHigh;
    threads = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(mcuRows)));
    std::vector<Counts> counts;
    std::atomic<bool> stop{false};
    try {
        counts.resize(threads);
        std::vector<std::thread> pool;
        const int per = (mcuRows + static_cast<int>(threads) - 1) / static_cast<int>(threads);
        for (unsigned t = 1; t < threads; ++t) {
            const int first = static_cast<int>(t) * per, end = std::min(mcuRows, first + per);
            if (first < end) {
                pool.emplace_back([&, t, first, end] {
                    CountMcuRows(tables, first, end, &counts[t], maxBytes, &stop);
                });
            }
        }
        CountMcuRows(tables, 0, std::min(mcuRows, per), &counts[0], maxBytes, &stop);
        for (std::thread& t : pool) t.join();
    } catch (const std::exception&) {
        return false;
    }
    for (unsigned t = 1; t < threads; ++t) {
        for (int k = 0; k < 2; ++k)
            for (int s = 0; s < 257; ++s) {
                counts[0].dc[k][s] += counts[t].dc[k][s];
                counts[0].ac[k][s] += counts[t].ac[k][s];
            }
        counts[0].magnitudeBits += counts[t].magnitudeBits;
    }

    coding->quality = quality;
    if (stop.load()) {
        // The bands' counts together are a part of the picture's: their least cost is a floor.
        uint64_t bits = counts[0].magnitudeBits;
        for (int t = 0; t < 2; ++t)
            bits += LeastCodeBits(counts[0].dc[t]) + LeastCodeBits(counts[0].ac[t]);
        coding->complete = false;
        coding->unstuffedBytes =
            std::max(maxBytes + 1, kFixedMarkerBytes + 4 * 21 + static_cast<size_t>(bits / 8));
        return true;
    }
    Compression c(nullptr, 0, nullptr);  // parameters only: nothing is written
    jpeg_compress_struct& cinfo = c.cinfo;
    if (setjmp(c.trap.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    c.Create();
    uint64_t bits = counts[0].magnitudeBits;
    size_t symbols = 0;
    for (int t = 0; t < 4; ++t) {
        long freq[257];
        const long* source = t < 2 ? counts[0].dc[t] : counts[0].ac[t - 2];
        std::memcpy(freq, source, sizeof freq);
        JHUFF_TBL table{};
        jpeg_gen_optimal_table(&cinfo, &table, freq);
        std::memcpy(coding->bits[t], table.bits, sizeof coding->bits[t]);
        std::memcpy(coding->values[t], table.huffval, sizeof coding->values[t]);
        int at = 0;
        for (int length = 1; length <= 16; ++length) {
            for (int i = 0; i < table.bits[length]; ++i, ++at) {
                bits += static_cast<uint64_t>(source[table.huffval[at]]) * length;
            }
        }
        symbols += static_cast<size_t>(at);
    }
    jpeg_destroy_compress(&cinfo);
    // Each Huffman table is a marker of its own: 2 marker, 2 length, 1 class and number,
    // 16 counts and the symbols.
    coding->unstuffedBytes =
        kFixedMarkerBytes + 4 * 21 + symbols + static_cast<size_t>((bits + 7) / 8);
    coding->complete = true;
    return true;
}

uint64_t PreparedJpeg::DcBits(int quality) const {
    if (!ready()) return 0;
    uint16_t tables[2][DCTSIZE2];
    if (!QuantTables(std::clamp(quality, 0, 100), tables)) return 0;
    const Divisor dc[2] = {DivisorOf(static_cast<unsigned>(tables[0][0]) << 3),
                           DivisorOf(static_cast<unsigned>(tables[1][0]) << 3)};
    // The DC differences of the real blocks in coding order; the dummy blocks at the right
    // and bottom edges repeat the DC before them, so leaving them out changes no other
    // difference and only drops symbols.
    long counts[2][257] = {};
    uint64_t magnitude = 0;
    int last[3] = {0, 0, 0};
    auto code = [&](int ci, const int16_t* block) {
        const int t = ci == 0 ? 0 : 1;
        const int value = Quantise(block[0], dc[t]);
        const int diff = value - last[ci];
        last[ci] = value;
        const int bits = BitLength(static_cast<unsigned>(diff < 0 ? -diff : diff));
        ++counts[t][bits];
        magnitude += bits;
    };
    const Plane& luma = planes_[0];
    for (int m = 0; m < planes_[1].blocksHigh; ++m) {
        for (int c = 0; c < planes_[1].blocksWide; ++c) {
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int r = 2 * m + dy, col = 2 * c + dx;
                    if (r < luma.blocksHigh && col < luma.blocksWide) code(0, luma.Block(r, col));
                }
            code(1, planes_[1].Block(m, c));
            code(2, planes_[2].Block(m, c));
        }
    }
    uint64_t bits = magnitude;
    for (int t = 0; t < 2; ++t) {
        uint64_t symbols = 0;
        for (long n : counts[t]) symbols += static_cast<uint64_t>(n);
        bits += std::max(symbols, LeastCodeBits(counts[t]));  // every code is a bit or more
    }
    return bits;
}

bool PreparedJpeg::LearnFloor(std::vector<JpegSizeFloor>* bands, unsigned threads) const {
    if (!ready()) return false;
    // Bands of whole MCU rows: the same blocks as the picture's, counted apart.
    const int mcuRows = planes_[1].blocksHigh;
    threads = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(mcuRows)));
    const int per = (mcuRows + static_cast<int>(threads) - 1) / static_cast<int>(threads);
    auto learn = [this, per, mcuRows](JpegSizeFloor* floor, int band) {
        // At quality 100 every quantiser is 1: the coefficients divided by 8, rounded.
        Divisor eights[64];
        for (Divisor& d : eights) d = DivisorOf(8);
        ZigzagQuantiser eight;
        eight.Set(eights);
        alignas(16) int16_t block[64];
        const int first = band * per, end = std::min(mcuRows, first + per);
        for (int ci = 0; ci < 3; ++ci) {
            const Plane& plane = planes_[ci];
            const int rowsPerMcu = ci == 0 ? 2 : 1;
            const int endRow = std::min(plane.blocksHigh, end * rowsPerMcu);
            for (int r = first * rowsPerMcu; r < endRow; ++r) {
                for (int b = 0; b < plane.blocksWide; ++b) {
                    const int16_t* in = plane.Block(r, b);
                    eight.All(in, block);
                    floor->Count(ci == 0 ? 0 : 1, block, eight.NonZero(in));
                }
            }
        }
        floor->Finish();
    };
    try {
        bands->assign(threads, JpegSizeFloor());
        for (JpegSizeFloor& f : *bands) f.Begin();
        std::vector<std::thread> pool;
        for (unsigned t = 1; t < threads; ++t)
            pool.emplace_back(learn, &(*bands)[t], static_cast<int>(t));
        learn(&(*bands)[0], 0);
        for (std::thread& t : pool) t.join();
    } catch (const std::exception&) {
        bands->clear();
        return false;
    }
    return true;
}

}  // namespace imaging
