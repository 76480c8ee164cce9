// JPEG through libjpeg's decompression interface (libjpeg-turbo): grey, RGB and YCbCr are
// decoded straight into the Image rows as B, G, R, A bytes; CMYK and YCCK are decoded as
// CMYK into the same rows and turned into RGB in place. A library error gives no picture;
// warnings (a truncated tail, a stray marker) do not.
#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "platform/imaging/decoders.h"

namespace imaging::detail {

namespace {

// More scans than any real progressive file has; a forged file with thousands of tiny
// scans would otherwise cost minutes.
constexpr int kMaxScans = 500;

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
    ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr, int) {}  // warnings and traces stay silent

void OnProgress(j_common_ptr cinfo) {
    if (cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
        OnError(cinfo);
    }
}

// Arithmetic-coded pictures' allowance (see FileCanHoldFirstScan).
constexpr uint64_t kAnyArithmeticPixels = 2048 * 2048;
constexpr uint64_t kArithmeticBlocksPerBit = 8;

// Whether the bytes after the first scan's header can hold that scan. With Huffman coding each
// 8 x 8 block of a scan costs at least one bit (the code of its DC difference, even when the
// difference is 0), so a file whose first scan has more blocks than it has bits left is
// truncated by construction, baseline or progressive; refusing it keeps a few hundred bytes
// from claiming a gigabyte of pixels. An arithmetic coder spends far less than a bit on a
// block of a flat picture (125 bytes can hold a grey 16000 x 16000), so no size is too small
// for its pictures: an arithmetic-coded picture of up to kAnyArithmeticPixels is decoded
// whatever its size, a larger one needs a bit for every 8 blocks. A progressive file whose
// first scan is not a DC scan is not a valid file.
bool FileCanHoldFirstScan(const jpeg_decompress_struct& cinfo) {
    if (cinfo.progressive_mode && cinfo.Ss != 0) return false;
    if (cinfo.comps_in_scan < 1 || cinfo.comps_in_scan > MAX_COMPS_IN_SCAN) return false;
    int maxH = 1, maxV = 1;
    for (int c = 0; c < cinfo.num_components; ++c) {
        maxH = std::max(maxH, cinfo.comp_info[c].h_samp_factor);
        maxV = std::max(maxV, cinfo.comp_info[c].v_samp_factor);
    }
    const auto roundUp = [](uint64_t a, uint64_t b) { return (a + b - 1) / b; };
    const uint64_t width = cinfo.image_width, height = cinfo.image_height;
    uint64_t blocks = 0;
    if (cinfo.comps_in_scan == 1) {
        // A scan of one component codes that component's own blocks.
        const jpeg_component_info& c = *cinfo.cur_comp_info[0];
        blocks = roundUp(width * c.h_samp_factor, uint64_t(maxH) * DCTSIZE) *
                 roundUp(height * c.v_samp_factor, uint64_t(maxV) * DCTSIZE);
    } else {
        // An interleaved scan codes whole MCUs, each with h x v blocks of every component.
        uint64_t perMcu = 0;
        for (int i = 0; i < cinfo.comps_in_scan; ++i)
            perMcu += uint64_t(cinfo.cur_comp_info[i]->h_samp_factor) *
                      cinfo.cur_comp_info[i]->v_samp_factor;
        blocks = roundUp(width, uint64_t(maxH) * DCTSIZE) *
                 roundUp(height, uint64_t(maxV) * DCTSIZE) * perMcu;
    }
    const uint64_t bits = uint64_t{cinfo.src->bytes_in_buffer} * 8;
    if (!cinfo.arith_code) return blocks <= bits;
    return width * height <= kAnyArithmeticPixels || blocks <= bits * kArithmeticBlocksPerBit;
}

// Adobe's CMYK files store the inks inverted (255 = no ink); others store them plainly.
void CmykRowToRgb(uint8_t* row, int width, bool inverted) {
    for (int x = 0; x < width; ++x, row += 4) {
        uint32_t c = row[0], m = row[1], y = row[2], k = row[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        const uint32_t r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
        row[0] = static_cast<uint8_t>(b);
        row[1] = static_cast<uint8_t>(g);
        row[2] = static_cast<uint8_t>(r);
        row[3] = 0xFF;
    }
}

// The decoding itself, kept free of C++ objects with destructors so that a longjmp out of
// the library skips nothing. `image` is allocated before any jump can leave it half made.
bool Run(jpeg_decompress_struct& cinfo, ErrorManager& err, const uint8_t* data, size_t size,
         uint64_t maxPixels, Image& image) {
    if (setjmp(err.jump)) return false;
    jpeg_create_decompress(&cinfo);
    jpeg_progress_mgr progress{};
    progress.progress_monitor = OnProgress;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return false;
    if (!DimensionsAcceptable(cinfo.image_width, cinfo.image_height, maxPixels)) return false;
    if (!FileCanHoldFirstScan(cinfo)) return false;
    // Multi-scan files buffer every coefficient; keep that within the same budget (two bytes
    // per coefficient, at most three full-size components' worth per pixel).
    cinfo.mem->max_memory_to_use = static_cast<long>(maxPixels * 6 + (64u << 20));

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_width != cinfo.image_width || cinfo.output_height != cinfo.image_height ||
        cinfo.output_components != 4)
        return false;

    image = AllocateImage(cinfo.output_width, cinfo.output_height, maxPixels);
    if (image.empty()) return false;
    const bool inverted = cinfo.saw_Adobe_marker;
    const int width = image.width;
    JSAMPROW rows[4];
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION first = cinfo.output_scanline;
        const JDIMENSION want = std::min<JDIMENSION>(4, cinfo.output_height - first);
        for (JDIMENSION i = 0; i < want; ++i)
            rows[i] = reinterpret_cast<JSAMPROW>(&image.at(0, static_cast<int>(first + i)));
        const JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, want);
        if (got == 0) return false;  // suspended: cannot happen with a memory source
        if (cmyk)
            for (JDIMENSION i = 0; i < got; ++i) CmykRowToRgb(rows[i], width, inverted);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

}  // namespace

Image DecodeJpeg(const uint8_t* data, size_t size, uint64_t maxPixels) {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = OnMessage;
    err.pub.output_message = [](j_common_ptr) {};
    Image image;
    const bool ok = Run(cinfo, err, data, size, maxPixels, image);
    jpeg_destroy_decompress(&cinfo);
    if (!ok) return Image{};
    return image;
}

}  // namespace imaging::detail
