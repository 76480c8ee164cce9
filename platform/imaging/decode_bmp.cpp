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

// Reads the info header (and the masks that follow it) from the start of `dib`.
bool ReadHeader(const bytes::ByteReader& dib, bool iconMask, DibHeader& h) {
    h.headerSize = dib.At(0, 4).Le32();
    const bool core = h.headerSize == 12;
    if (!core && h.headerSize < 40) return false;
    bytes::ByteReader head = dib.At(0, h.headerSize);
    head.Skip(4);
    uint32_t colorsUsed = 0;
    if (core) {
        h.width = head.Le16();
        h.height = head.Le16();
        head.Skip(2);  // planes
        h.bpp = head.Le16();
        h.entrySize = 3;
    } else {
        h.width = head.LeS32();
        const int64_t height = head.LeS32();
        h.topDown = height < 0;
        h.height = height < 0 ? -height : height;
        head.Skip(2);  // planes
        h.bpp = head.Le16();
        h.compression = head.Le32();
        head.Skip(12);  // image size, resolution
        colorsUsed = head.Le32();
    }
    if (!head.ok()) return false;
    if (iconMask) h.height /= 2;
    if (h.width <= 0 || h.height <= 0) return false;
    if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 16 && h.bpp != 24 && h.bpp != 32)
        return false;

    size_t afterHeader = h.headerSize;
    if (h.compression == kBiBitfields || h.compression == kBiAlphaBitfields) {
        if (h.bpp != 16 && h.bpp != 32) return false;
        const bool withAlpha = h.compression == kBiAlphaBitfields || h.headerSize >= 56;
        const size_t n = withAlpha ? 16 : 12;
        // A header of 52 bytes or more holds the masks; a shorter one is followed by them.
        // A 52-byte header names no alpha mask, so alpha bit fields cannot be read from it.
        bytes::ByteReader m =
            h.headerSize >= 52 ? dib.At(0, h.headerSize).From(40).Sub(n) : dib.At(afterHeader, n);
        if (h.headerSize < 52) afterHeader += n;
        h.masks[0] = m.Le32();
        h.masks[1] = m.Le32();
        h.masks[2] = m.Le32();
        h.masks[3] = withAlpha ? m.Le32() : 0;
        if (!m.ok()) return false;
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

uint64_t Stride(const DibHeader& h) {
    return ((static_cast<uint64_t>(h.width) * h.bpp + 31) / 32) * 4;
}

// The bytes one row of colour pixels takes without its padding.
uint64_t RowBytes(const DibHeader& h) { return (static_cast<uint64_t>(h.width) * h.bpp + 7) / 8; }

// The bytes the colour rows take, the last row without its padding.
uint64_t RowBytesNeeded(const DibHeader& h) {
    return Stride(h) * static_cast<uint64_t>(h.height - 1) + RowBytes(h);
}

// Decodes the colour rows that `pixels` starts with into `image`; false when the rows are
// not all present. Alpha, when the header describes it, is kept in the image for the caller
// to resolve.
bool DecodeRows(const DibHeader& h, const bytes::ByteReader& dib, bytes::ByteReader pixels,
                Image& image, bool& anyAlpha) {
    if (RowBytesNeeded(h) > pixels.remaining()) return false;

    uint32_t palette[256];
    for (uint32_t& c : palette) c = 0xFF000000u;
    if (h.bpp <= 8) {
        // A table cut short by the end of the bytes leaves the rest of the entries black.
        bytes::ByteReader table = dib.From(h.tableOffset);
        for (size_t i = 0; i < h.tableEntries && i < 256 && table.Has(h.entrySize); ++i) {
            bytes::ByteReader entry = table.Sub(h.entrySize);
            const uint8_t b = entry.U8(), g = entry.U8(), r = entry.U8();
            palette[i] = Opaque(r, g, b);
        }
    }
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);
    const bool plain32 = h.bpp == 32 && h.masks[0] == 0xFF0000 && h.masks[1] == 0xFF00 &&
                         h.masks[2] == 0xFF && h.masks[3] == 0;
    uint32_t alphaSeen = 0;

    const int width = image.width;
    const size_t stride = static_cast<size_t>(Stride(h));
    const size_t rowBytes = static_cast<size_t>(RowBytes(h));
    for (int64_t r = 0; r < h.height; ++r) {
        // Each row is handed out by the reader at its own length: what follows indexes
        // within it (x < width keeps every index inside rowBytes).
        const std::span<const uint8_t> src =
            pixels.At(stride * static_cast<size_t>(r), rowBytes).Span();
        if (src.size() != rowBytes) return false;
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
                for (; x + 1 < width; ++x) {
                    uint32_t v;
                    std::memcpy(&v, src.subspan(3 * static_cast<size_t>(x), 4).data(), 4);
                    dst[x] = v | 0xFF000000u;
                }
            }
            for (; x < width; ++x) {
                const size_t at = 3 * static_cast<size_t>(x);
                dst[x] = Opaque(src[at + 2], src[at + 1], src[at]);
            }
            break;
        }
        case 16:
        case 32:
            if (plain32) {
                for (int x = 0; x < width; ++x) {
                    const size_t at = 4 * static_cast<size_t>(x);
                    dst[x] = Opaque(src[at + 2], src[at + 1], src[at]);
                }
                break;
            }
            for (int x = 0; x < width; ++x) {
                const size_t at = static_cast<size_t>(x) * (h.bpp / 8);
                uint32_t v = src[at] | static_cast<uint32_t>(src[at + 1]) << 8;
                if (h.bpp == 32)
                    v |= static_cast<uint32_t>(src[at + 2]) << 16 |
                         static_cast<uint32_t>(src[at + 3]) << 24;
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

// Clears the pixels an icon's AND mask marks as transparent. The mask follows the colour
// rows at `maskAt`; where it is missing the icon is opaque.
void ApplyIconMask(const DibHeader& h, const bytes::ByteReader& dib, size_t maskAt, Image& image) {
    const size_t maskStride = ((static_cast<size_t>(h.width) + 31) / 32) * 4;
    bytes::ByteReader mask = dib.At(maskAt, maskStride * static_cast<size_t>(h.height));
    if (!mask.ok()) return;
    for (int64_t r = 0; r < h.height; ++r) {
        const std::span<const uint8_t> m = mask.Bytes(maskStride);
        const int y = static_cast<int>(h.topDown ? r : h.height - 1 - r);
        uint32_t* dst = &image.at(0, y);
        for (int x = 0; x < image.width; ++x)
            if ((m[static_cast<size_t>(x) >> 3] >> (7 - (x & 7))) & 1) dst[x] = 0x00FFFFFFu;
    }
}

// The bitmap in `dib` (info header first) with its rows at `pixelOffset` from the start of
// the header, or right after the colour table when pixelOffset is negative.
Image DecodeDibAt(const bytes::ByteReader& dib, int64_t pixelOffset, uint64_t maxPixels,
                  bool iconMask) {
    DibHeader h;
    if (!ReadHeader(dib, iconMask, h)) return Image{};
    if (!DimensionsAcceptable(h.width, h.height, maxPixels)) return Image{};
    const uint64_t tableEnd = h.tableOffset + static_cast<uint64_t>(h.tableEntries) * h.entrySize;
    const uint64_t offset = pixelOffset >= 0 ? static_cast<uint64_t>(pixelOffset) : tableEnd;
    if (offset >= dib.size()) return Image{};
    const bytes::ByteReader pixels = dib.From(static_cast<size_t>(offset));
    if (RowBytesNeeded(h) > pixels.remaining()) return Image{};  // checked before allocating

    Image image = AllocateImage(h.width, h.height, maxPixels);
    if (image.empty()) return Image{};
    bool anyAlpha = false;
    if (!DecodeRows(h, dib, pixels, image, anyAlpha)) return Image{};

    if (!anyAlpha) {
        if (h.masks[3] != 0)
            for (uint32_t& p : image.pixels) p |= 0xFF000000u;
        if (iconMask) {
            const uint64_t maskAt = offset + Stride(h) * static_cast<uint64_t>(h.height);
            if (maskAt <= dib.size()) ApplyIconMask(h, dib, static_cast<size_t>(maskAt), image);
        }
    }
    return image;
}

}  // namespace

Image DecodeDib(const uint8_t* data, size_t size, uint64_t maxPixels, bool iconMask) {
    return DecodeDibAt(bytes::ByteReader(data, size), -1, maxPixels, iconMask);
}

Image DecodeBmp(const uint8_t* data, size_t size, uint64_t maxPixels) {
    constexpr size_t kFileHeader = 14;
    bytes::ByteReader file(data, size);
    if (!file.StartsWith("BM") || !file.Has(kFileHeader + 12)) return Image{};
    file.Skip(10);  // magic, file size, reserved
    const uint32_t offBits = file.Le32();
    const bytes::ByteReader dib = file.From(kFileHeader);
    // The pixels are where bfOffBits says; a zero or impossible offset (inside the header)
    // falls back to the end of the colour table.
    const uint32_t headerSize = dib.At(0, 4).Le32();
    int64_t pixelOffset = -1;
    if (offBits >= kFileHeader + static_cast<uint64_t>(headerSize))
        pixelOffset = offBits - kFileHeader;
    return DecodeDibAt(dib, pixelOffset, maxPixels, false);
}

}  // namespace imaging::detail
