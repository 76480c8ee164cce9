// BMP files and the device-independent bitmaps inside icons: 1, 4, 8, 16, 24 and 32 bits
// per pixel, uncompressed or with bit-field masks, top-down or bottom-up, with an OS/2 core
// header (12 bytes) or any Windows info header of 40 bytes or more. RLE is refused.
#include <bit>
#include <cstring>

#include "platform/bytes/byte_reader.h"
#include "platform/imaging/decoders.h"

namespace imaging::detail {

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;

// One colour channel described by a bit mask, scaled to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Channel(uint32_t m = 0) : mask(m) {
        if (m == 0) return;
        shift = std::countr_zero(m);
        bits = std::bit_width(m >> shift);
    }
    uint32_t Get(uint32_t v) const {
        if (bits == 0) return 0;
        const uint32_t raw = (v & mask) >> shift;
        if (bits >= 8) return raw >> (bits - 8);
        return raw * 255u / ((1u << bits) - 1u);
    }
};

struct DibHeader {
    uint32_t headerSize = 0;
    int64_t width = 0;
    int64_t height = 0;  // rows of colour pixels, positive
    bool topDown = false;
    int bpp = 0;
    uint32_t compression = kBiRgb;
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    size_t tableOffset = 0;            // where the colour table starts, from the header
    size_t tableEntries = 0;           // entries the file carries (before any clamping)
    size_t entrySize = 4;
};

bool ReadHeader(const uint8_t* dib, size_t size, bool iconMask, DibHeader& h) {
    if (size < 12) return false;
    h.headerSize = Le32(dib);
    uint32_t colorsUsed = 0;
    if (h.headerSize == 12) {
        h.width = Le16(dib + 4);
        h.height = Le16(dib + 6);
        h.bpp = Le16(dib + 10);
        h.entrySize = 3;
    } else {
        if (h.headerSize < 40 || h.headerSize > size) return false;
        h.width = static_cast<int32_t>(Le32(dib + 4));
        const int64_t height = static_cast<int32_t>(Le32(dib + 8));
        h.topDown = height < 0;
        h.height = height < 0 ? -height : height;
        h.bpp = Le16(dib + 14);
        h.compression = Le32(dib + 16);
        colorsUsed = Le32(dib + 32);
    }
    if (iconMask) h.height /= 2;
    if (h.width <= 0 || h.height <= 0) return false;
    if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 16 && h.bpp != 24 && h.bpp != 32)
        return false;

    size_t afterHeader = h.headerSize;
    if (h.compression == kBiBitfields || h.compression == kBiAlphaBitfields) {
        if (h.bpp != 16 && h.bpp != 32) return false;
        const bool withAlpha = h.compression == kBiAlphaBitfields || h.headerSize >= 56;
        const size_t n = withAlpha ? 16 : 12;
        // A header of 52 bytes or more holds the masks from byte 40; a shorter one is
        // followed by them. A header too short for the alpha mask its compression names
        // (52 to 55 bytes with alpha bit fields) is refused.
        bytes::ByteReader m = h.headerSize < 52 ? bytes::ByteReader(dib, size).At(h.headerSize, n)
                                                : bytes::ByteReader(dib, h.headerSize).At(40, n);
        if (!m.ok()) return false;
        if (h.headerSize < 52) afterHeader += n;
        h.masks[0] = m.Le32();
        h.masks[1] = m.Le32();
        h.masks[2] = m.Le32();
        h.masks[3] = withAlpha ? m.Le32() : 0;
    } else if (h.compression == kBiRgb) {
        if (h.bpp == 16) {
            h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
        } else if (h.bpp == 32) {
            h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF;
            if (iconMask) h.masks[3] = 0xFF000000u;  // icons carry alpha in the fourth byte
        }
    } else {
        return false;  // RLE, embedded JPEG/PNG and unknown compressions
    }

    h.tableOffset = afterHeader;
    if (h.bpp <= 8) {
        const size_t full = size_t{1} << h.bpp;
        h.tableEntries = (colorsUsed == 0 || colorsUsed > full) ? full : colorsUsed;
    } else {
        h.tableEntries = colorsUsed;  // an optional table that pixels do not index
    }
    return true;
}

// The bytes the colour rows take, the last row without its padding.
uint64_t RowBytesNeeded(const DibHeader& h) {
    const uint64_t stride = ((static_cast<uint64_t>(h.width) * h.bpp + 31) / 32) * 4;
    const uint64_t rowBytes = (static_cast<uint64_t>(h.width) * h.bpp + 7) / 8;
    return stride * static_cast<uint64_t>(h.height - 1) + rowBytes;
}

// Decodes the colour rows at `pixels` (`available` bytes there) into `image`; false when
// the rows are not all present. Alpha, when the header describes it, is kept in the image
// for the caller to resolve.
bool DecodeRows(const DibHeader& h, const uint8_t* dib, size_t size, const uint8_t* pixels,
                size_t available, Image& image, bool& anyAlpha) {
    const uint64_t stride = ((static_cast<uint64_t>(h.width) * h.bpp + 31) / 32) * 4;
    if (RowBytesNeeded(h) > available) return false;

    uint32_t palette[256];
    for (uint32_t& c : palette) c = 0xFF000000u;
    if (h.bpp <= 8) {
        for (size_t i = 0; i < h.tableEntries && i < 256; ++i) {
            const size_t at = h.tableOffset + i * h.entrySize;
            if (at + h.entrySize > size) break;
            palette[i] = Opaque(dib[at + 2], dib[at + 1], dib[at]);
        }
    }
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);
    const bool plain32 = h.bpp == 32 && h.masks[0] == 0xFF0000 && h.masks[1] == 0xFF00 &&
                         h.masks[2] == 0xFF && h.masks[3] == 0;
    uint32_t alphaSeen = 0;

    const int width = image.width;
    for (int64_t r = 0; r < h.height; ++r) {
        const uint8_t* src = pixels + stride * static_cast<uint64_t>(r);
        const int y = static_cast<int>(h.topDown ? r : h.height - 1 - r);
        uint32_t* dst = &image.at(0, y);
        switch (h.bpp) {
        case 1:
            for (int x = 0; x < width; ++x) dst[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
            break;
        case 4:
            for (int x = 0; x < width; ++x)
                dst[x] = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
            break;
        case 8:
            for (int x = 0; x < width; ++x) dst[x] = palette[src[x]];
            break;
        case 24: {
            int x = 0;
            if constexpr (std::endian::native == std::endian::little) {
                // Blue, green, red and the next pixel's blue, which the alpha byte replaces;
                // the last pixel of the row goes byte by byte, so no read passes the row.
                for (; x + 1 < width; ++x, src += 3) {
                    uint32_t v;
                    std::memcpy(&v, src, 4);
                    dst[x] = v | 0xFF000000u;
                }
            }
            for (; x < width; ++x, src += 3) dst[x] = Opaque(src[2], src[1], src[0]);
            break;
        }
        case 16:
        case 32:
            if (plain32) {
                for (int x = 0; x < width; ++x, src += 4) dst[x] = Opaque(src[2], src[1], src[0]);
                break;
            }
            for (int x = 0; x < width; ++x) {
                uint32_t v;
                if (h.bpp == 16) {
                    v = Le16(src), src += 2;
                } else {
                    v = Le32(src), src += 4;
                }
                const uint32_t a = h.masks[3] ? alpha.Get(v) : 0xFF;
                alphaSeen |= a;
                dst[x] = (a << 24) | (red.Get(v) << 16) | (green.Get(v) << 8) | blue.Get(v);
            }
            break;
        }
    }
    anyAlpha = h.masks[3] != 0 && alphaSeen != 0;
    return true;
}

Image DecodeDibAt(const uint8_t* dib, size_t size, int64_t pixelOffset, uint64_t maxPixels,
                  bool iconMask) {
    DibHeader h;
    if (!ReadHeader(dib, size, iconMask, h)) return Image{};
    if (!DimensionsAcceptable(h.width, h.height, maxPixels)) return Image{};
    const uint64_t tableEnd = h.tableOffset + static_cast<uint64_t>(h.tableEntries) * h.entrySize;
    const uint64_t offset = pixelOffset >= 0 ? static_cast<uint64_t>(pixelOffset) : tableEnd;
    if (offset >= size) return Image{};
    if (RowBytesNeeded(h) > size - offset) return Image{};  // checked before allocating

    Image image = AllocateImage(h.width, h.height, maxPixels);
    if (image.empty()) return Image{};
    bool anyAlpha = false;
    if (!DecodeRows(h, dib, size, dib + offset, size - offset, image, anyAlpha)) return Image{};

    if (!anyAlpha) {
        if (h.masks[3] != 0)
            for (uint32_t& p : image.pixels) p |= 0xFF000000u;
        if (iconMask) {
            // The AND mask follows the colour rows; where it is missing the icon is opaque.
            const uint64_t stride = ((static_cast<uint64_t>(h.width) * h.bpp + 31) / 32) * 4;
            const uint64_t maskStride = ((static_cast<uint64_t>(h.width) + 31) / 32) * 4;
            const uint64_t maskAt = offset + stride * static_cast<uint64_t>(h.height);
            if (maskAt + maskStride * static_cast<uint64_t>(h.height) <= size) {
                for (int64_t r = 0; r < h.height; ++r) {
                    const uint8_t* m = dib + maskAt + maskStride * static_cast<uint64_t>(r);
                    const int y = static_cast<int>(h.topDown ? r : h.height - 1 - r);
                    uint32_t* dst = &image.at(0, y);
                    for (int x = 0; x < image.width; ++x)
                        if ((m[x >> 3] >> (7 - (x & 7))) & 1) dst[x] = 0x00FFFFFFu;
                }
            }
        }
    }
    return image;
}

}  // namespace

Image DecodeDib(const uint8_t* data, size_t size, uint64_t maxPixels, bool iconMask) {
    return DecodeDibAt(data, size, -1, maxPixels, iconMask);
}

Image DecodeBmp(const uint8_t* data, size_t size, uint64_t maxPixels) {
    constexpr size_t kFileHeader = 14;
    if (size < kFileHeader + 12 || data[0] != 'B' || data[1] != 'M') return Image{};
    const uint8_t* dib = data + kFileHeader;
    const size_t dibSize = size - kFileHeader;
    // The pixels are where bfOffBits says; a zero or impossible offset (inside the header)
    // falls back to the end of the colour table.
    const uint32_t offBits = Le32(data + 10);
    const uint32_t headerSize = Le32(dib);
    int64_t pixelOffset = -1;
    if (offBits >= kFileHeader + static_cast<uint64_t>(headerSize))
        pixelOffset = offBits - kFileHeader;
    return DecodeDibAt(dib, dibSize, pixelOffset, maxPixels, false);
}

}  // namespace imaging::detail
