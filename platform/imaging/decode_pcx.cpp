// PCX (ZSoft): 1-bit monochrome, 1 bit in 2 to 4 planes and 4-bit (16 colours from the
// header's palette), 8-bit with the 256-colour palette at the end of the file, and 24-bit
// as three 8-bit planes (a fourth plane is ignored). Run-length encoded or plain.
#include <algorithm>
#include <new>
#include <span>
#include <vector>

#include "platform/bytes/byte_reader.h"
#include "platform/imaging/decoders.h"

namespace imaging::detail {

namespace {

// Turns a PCX file in memory into an Image, or an empty one when a check or a read fails. The
// 128-byte header gives layout, size and row length; the palette comes from the header or the
// file's tail, and taking it from the tail shortens the pixel stream. The stream's length is then
// weighed against the rows before the picture is allocated. One reader unpacks a row of planes at
// a time, and each row is turned into pixels before the next overwrites it.
constexpr size_t kHeader = 128;

// Unpacks the run-length stream, carrying runs across row ends as some writers do.
class RunReader {
public:
    RunReader(bytes::ByteReader stream, bool encoded) : stream_(stream), encoded_(encoded) {}

    // Fills the whole span or returns false, in which case part of it may already be written. What
    // is left of a run stays in run_ for the next call: a run of 10 with 4 bytes of room writes 4
    // and keeps 6.
    bool Fill(std::span<uint8_t> out) {
        size_t done = 0;
        while (done < out.size()) {
            if (run_ == 0) {
                const uint8_t c = stream_.U8();
                // Two set top bits mark a run: 0xC5 0x20 gives five bytes of 0x20, while 0x41
                // stands for itself.
                if (encoded_ && (c & 0xC0) == 0xC0) {
                    run_ = c & 0x3F;
                    value_ = stream_.U8();
                } else {
                    run_ = 1;
                    value_ = c;
                }
                if (!stream_.ok()) return false;
                // Going round again lets a run of length 0 (0xC0 and its value) write nothing and
                // the next code be read.
                continue;
            }
            const size_t take = std::min(run_, out.size() - done);
            std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(done), take, value_);
            done += take;
            run_ -= take;
        }
        return true;
    }

private:
    bytes::ByteReader stream_;
    bool encoded_;
    size_t run_ = 0;
    uint8_t value_ = 0;
};

}  // namespace

Image DecodePcx(const uint8_t* data, size_t size, uint64_t maxPixels) {
    const bytes::ByteReader file(data, size);
    // Also keeps size - kHeader below from wrapping, and leaves at least one byte of pixel data.
    if (size <= kHeader) return Image{};
    bytes::ByteReader header = file.At(0, kHeader);
    const uint8_t maker = header.U8();
    header.Skip(1);  // version
    const uint8_t encoding = header.U8();
    const int bits = header.U8();
    const int64_t xMin = header.Le16(), yMin = header.Le16();
    const int64_t xMax = header.Le16(), yMax = header.Le16();
    header.Skip(4);  // resolution
    bytes::ByteReader colours = header.Sub(48);
    header.Skip(1);  // reserved
    const int planes = header.U8();
    const size_t bytesPerLine = header.Le16();
    if (!header.ok() || maker != 0x0A || encoding > 1) return Image{};
    // Both corners belong to the picture: 0 to 639 is 640 pixels.
    const int64_t width = xMax - xMin + 1;
    const int64_t height = yMax - yMin + 1;
    const bool planar1 = bits == 1 && planes >= 1 && planes <= 4;
    const bool packed4 = bits == 4 && planes == 1;
    const bool indexed8 = bits == 8 && planes == 1;
    const bool rgb = bits == 8 && (planes == 3 || planes == 4);
    if (!planar1 && !packed4 && !indexed8 && !rgb) return Image{};
    if (!DimensionsAcceptable(width, height, maxPixels)) return Image{};
    // Keeps the pixel loops inside their plane: 10 pixels of 1 bit need 2 bytes. Longer rows are
    // accepted and their padding ignored.
    if (bytesPerLine < static_cast<uint64_t>((width * bits + 7) / 8)) return Image{};

    uint32_t palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = Opaque(i, i, i);  // grey when none is given
    if (planar1 && planes == 1) {
        palette[0] = 0xFF000000u;
        palette[1] = 0xFFFFFFFFu;
    } else if (planar1 || packed4) {
        for (int i = 0; i < 16; ++i) {
            const uint8_t r = colours.U8(), g = colours.U8(), b = colours.U8();
            palette[i] = Opaque(r, g, b);
        }
    }
    bytes::ByteReader stream = file.At(kHeader, size - kHeader);
    constexpr size_t kTailPalette = 769;  // a marker byte and 256 colours
    // The size test keeps the tail from reaching back into the header.
    if (indexed8 && stream.size() >= kTailPalette) {
        bytes::ByteReader tail = file.From(size - kTailPalette);
        if (tail.U8() == 0x0C) {
            for (int i = 0; i < 256; ++i) {
                const uint8_t r = tail.U8(), g = tail.U8(), b = tail.U8();
                palette[i] = Opaque(r, g, b);
            }
            // The palette must not be unpacked as pixels or counted as available below.
            stream = file.At(kHeader, stream.size() - kTailPalette);
        }
    }

    // Every row is there before anything is allocated: a run of two bytes gives at most 63.
    const uint64_t needed =
        static_cast<uint64_t>(bytesPerLine) * planes * static_cast<uint64_t>(height);
    const uint64_t available = stream.size();
    // Five encoded bytes can give at most 2 * 63 + 1 = 127.
    if (needed > (encoding == 1 ? available / 2 * 63 + (available % 2) : available)) return Image{};

    Image image = AllocateImage(width, height, maxPixels);
    if (image.empty()) return Image{};
    std::vector<uint8_t> line;
    try {
        // Holds all planes of one row, plane p starting at p * bytesPerLine; a fourth 8-bit plane
        // is unpacked too, to keep the stream in step.
        line.resize(bytesPerLine * static_cast<size_t>(planes));
    } catch (const std::bad_alloc&) {
        return Image{};
    }
    // Shared by all rows, since a run may cross from one into the next.
    RunReader reader(stream, encoding == 1);
    for (int y = 0; y < image.height; ++y) {
        if (!reader.Fill(line)) return Image{};
        uint32_t* dst = &image.at(0, y);
        const uint8_t* l = line.data();
        if (rgb) {
            for (int x = 0; x < image.width; ++x)
                dst[x] = Opaque(l[x], l[bytesPerLine + x], l[2 * bytesPerLine + x]);
        } else if (indexed8) {
            for (int x = 0; x < image.width; ++x) dst[x] = palette[l[x]];
        } else if (packed4) {
            // The even pixel is the high half of its byte: x = 5 takes the low half of byte 2.
            for (int x = 0; x < image.width; ++x)
                dst[x] = palette[(l[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
        } else {
            // Plane p supplies bit p of the index, leftmost pixel in the top bit: x = 10 reads bit
            // 5 of byte 1, and ones in planes 0 and 2 give index 5.
            for (int x = 0; x < image.width; ++x) {
                unsigned index = 0;
                for (int p = 0; p < planes; ++p)
                    index |= ((l[p * bytesPerLine + (x >> 3)] >> (7 - (x & 7))) & 1u) << p;
                dst[x] = palette[index];
            }
        }
    }
    return image;
}

}  // namespace imaging::detail
