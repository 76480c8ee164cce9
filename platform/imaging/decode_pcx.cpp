// PCX (ZSoft): 1-bit monochrome, 1 bit in 2 to 4 planes and 4-bit (16 colours from the
// header's palette), 8-bit with the 256-colour palette at the end of the file, and 24-bit
// as three 8-bit planes (a fourth plane is ignored). Run-length encoded or plain.
#include <new>
#include <vector>

#include "platform/imaging/decoders.h"

namespace imaging::detail {

namespace {

// Turns a PCX file into an Image one scan line at a time. DecodePcx checks the header, builds a
// palette and works out where the pixel bytes end, then has a single RunReader fill a line buffer
// holding all planes of a row, one after another. Each pixel is then looked up in the palette or,
// for 24-bit files, assembled from three planes. The same reader must serve every row in order,
// because it keeps its place and any unfinished run between calls.
constexpr size_t kHeader = 128;

// Unpacks the run-length stream, carrying runs across row ends as some writers do.
class RunReader {
public:
    RunReader(const uint8_t* data, size_t size, bool encoded)
        : p_(data), end_(data + size), encoded_(encoded) {}

    // Either writes exactly n bytes or returns false when the input ends first, possibly after
    // filling part of `out`.
    bool Fill(uint8_t* out, size_t n) {
        size_t done = 0;
        while (done < n) {
            if (run_ == 0) {
                if (p_ == end_) return false;
                const uint8_t c = *p_++;
                if (encoded_ && (c & 0xC0) == 0xC0) {
                    if (p_ == end_) return false;
                    // The low six bits are the count: 0xC5 0x20 gives five bytes of 0x20. A count
                    // of zero uses up both bytes and yields nothing, and the loop simply reads on.
                    run_ = c & 0x3F;
                    value_ = *p_++;
                } else {
                    run_ = 1;
                    value_ = c;
                }
                continue;
            }
            // With a run of 63 and 10 bytes still wanted, 10 are written and 53 wait for the next
            // call.
            const size_t take = std::min(run_, n - done);
            std::fill(out + done, out + done + take, value_);
            done += take;
            run_ -= take;
        }
        return true;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
    bool encoded_;
    size_t run_ = 0;
    uint8_t value_ = 0;
};

}  // namespace

Image DecodePcx(const uint8_t* data, size_t size, uint64_t maxPixels) {
    if (size <= kHeader || data[0] != 0x0A || data[2] > 1) return Image{};
    const int bits = data[3];
    const int planes = data[65];
    const size_t bytesPerLine = Le16(data + 66);
    // The corners are inclusive, so 0 to 639 is 640 wide. Signed 64-bit arithmetic makes reversed
    // corners come out as zero or negative instead of wrapping.
    const int64_t width = int64_t{Le16(data + 8)} - Le16(data + 4) + 1;
    const int64_t height = int64_t{Le16(data + 10)} - Le16(data + 6) + 1;
    const bool planar1 = bits == 1 && planes >= 1 && planes <= 4;
    const bool packed4 = bits == 4 && planes == 1;
    const bool indexed8 = bits == 8 && planes == 1;
    const bool rgb = bits == 8 && (planes == 3 || planes == 4);
    if (!planar1 && !packed4 && !indexed8 && !rgb) return Image{};
    if (!DimensionsAcceptable(width, height, maxPixels)) return Image{};
    // Ten 1-bit pixels need two bytes. A shorter line would let the loops below read into the next
    // plane or past the buffer.
    if (bytesPerLine < static_cast<uint64_t>((width * bits + 7) / 8)) return Image{};

    uint32_t palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = Opaque(i, i, i);  // grey when none is given
    if (planar1 && planes == 1) {
        palette[0] = 0xFF000000u;
        palette[1] = 0xFFFFFFFFu;
    } else if (planar1 || packed4) {
        for (int i = 0; i < 16; ++i)
            palette[i] = Opaque(data[16 + 3 * i], data[17 + 3 * i], data[18 + 3 * i]);
    }
    size_t dataEnd = size;
    if (indexed8 && size >= kHeader + 769 && data[size - 769] == 0x0C) {
        const uint8_t* p = data + size - 768;
        for (int i = 0; i < 256; ++i) palette[i] = Opaque(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
        // The marker and palette must not be read as pixels. Without the marker the grey ramp
        // stays and pixel data may run to the end.
        dataEnd = size - 769;
    }

    // Every row is there before anything is allocated: a run of two bytes gives at most 63.
    const uint64_t needed =
        static_cast<uint64_t>(bytesPerLine) * planes * static_cast<uint64_t>(height);
    const uint64_t available = dataEnd - kHeader;
    if (needed > (data[2] == 1 ? available / 2 * 63 + (available % 2) : available)) return Image{};

    Image image = AllocateImage(width, height, maxPixels);
    if (image.empty()) return Image{};
    std::vector<uint8_t> line;
    try {
        line.resize(bytesPerLine * static_cast<size_t>(planes));
    } catch (const std::bad_alloc&) {
        return Image{};
    }
    RunReader reader(data + kHeader, dataEnd - kHeader, data[2] == 1);
    for (int y = 0; y < image.height; ++y) {
        if (!reader.Fill(line.data(), line.size())) return Image{};
        uint32_t* dst = &image.at(0, y);
        const uint8_t* l = line.data();
        if (rgb) {
            for (int x = 0; x < image.width; ++x)
                dst[x] = Opaque(l[x], l[bytesPerLine + x], l[2 * bytesPerLine + x]);
        } else if (indexed8) {
            for (int x = 0; x < image.width; ++x) dst[x] = palette[l[x]];
        } else if (packed4) {
            for (int x = 0; x < image.width; ++x)
                dst[x] = palette[(l[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
        } else {
            for (int x = 0; x < image.width; ++x) {
                unsigned index = 0;
                // Plane p supplies bit p of the index, leftmost pixel in the top bit: for x = 10
                // that is bit 5 of byte 1, and planes 0 and 2 set give index 5.
                for (int p = 0; p < planes; ++p)
                    index |= ((l[p * bytesPerLine + (x >> 3)] >> (7 - (x & 7))) & 1u) << p;
                dst[x] = palette[index];
            }
        }
    }
    return image;
}

}  // namespace imaging::detail
