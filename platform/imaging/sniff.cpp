/*
 * Tells a picture's format from its opening bytes alone, without decoding anything, so a match
 * says nothing about the rest of the data. Fixed signatures are tried first; the icon and PCX
 * headers, which have no distinctive magic, come last and are judged by whether several fields
 * hold plausible values. Each check tests the size before it reads.
 */
#include <cstring>

#include "platform/imaging/image.h"

namespace imaging {

namespace {

bool Starts(const uint8_t* data, size_t size, const char* magic, size_t n) {
    return size >= n && std::memcmp(data, magic, n) == 0;
}

// An icon directory: reserved 0, type 1 (icon) or 2 (cursor), at least one entry, and the
// first entry's reserved byte 0.
Format SniffIconDirectory(const uint8_t* data, size_t size) {
    // The 6-byte directory header and one 16-byte entry must be there, which covers the read of
    // data[9] below.
    if (size < 6 + 16) return Format::None;
    if (data[0] != 0 || data[1] != 0 || data[3] != 0) return Format::None;
    const unsigned count = data[4] | (data[5] << 8);
    if (count == 0 || data[6 + 3] != 0) return Format::None;
    if (data[2] == 1) return Format::Ico;
    if (data[2] == 2) return Format::Cur;
    return Format::None;
}

// A PCX header: maker 10, a known version, encoding 0 or 1, 1/2/4/8 bits per plane.
bool SniffPcx(const uint8_t* data, size_t size) {
    if (size < 128 || data[0] != 0x0A) return false;
    const uint8_t version = data[1];
    if (version != 0 && version != 2 && version != 3 && version != 4 && version != 5) return false;
    if (data[2] > 1) return false;
    const uint8_t bits = data[3];
    return bits == 1 || bits == 2 || bits == 4 || bits == 8;
}

}  // namespace

Format SniffFormat(const uint8_t* data, size_t size) {
    if (data == nullptr || size < 4) return Format::None;
    // Two letters are weak evidence, so room for the 14-byte file header and the smallest,
    // 12-byte, info header is required too.
    if (Starts(data, size, "BM", 2) && size >= 14 + 12) return Format::Bmp;
    if (Starts(data, size, "\xFF\xD8\xFF", 3)) return Format::Jpeg;
    if (Starts(data, size, "\x89PNG\r\n\x1A\n", 8)) return Format::Png;
    if (Starts(data, size, "GIF87a", 6) || Starts(data, size, "GIF89a", 6)) return Format::Gif;
    // Lengths are passed explicitly because these signatures contain zero bytes.
    if (Starts(data, size, "II*\0", 4) || Starts(data, size, "MM\0*", 4) ||
        Starts(data, size, "II+\0", 4) || Starts(data, size, "MM\0+", 4))
        return Format::Tiff;
    const Format icon = SniffIconDirectory(data, size);
    if (icon != Format::None) return icon;
    if (SniffPcx(data, size)) return Format::Pcx;
    return Format::None;
}

}  // namespace imaging
