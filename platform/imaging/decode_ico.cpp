// Icons and cursors: the directory names several images; the largest (then the deepest)
// is decoded, falling back to the others in the same order when it is damaged. Each image
// is a PNG file or a device-independent bitmap followed by its AND mask.
#include <algorithm>
#include <vector>

#include "platform/bytes/byte_reader.h"
#include "platform/imaging/decoders.h"

namespace imaging::detail {

namespace {

// Damaged directories can list thousands of entries; only this many are tried.
constexpr size_t kMaxTries = 16;

struct Entry {
    size_t index;
    uint32_t area;
    uint32_t depth;
    size_t offset;
    size_t bytes;
};

}  // namespace

Image DecodeIco(const uint8_t* data, size_t size, uint64_t maxPixels) {
    bytes::ByteReader file(data, size);
    const uint16_t reserved = file.Le16(), type = file.Le16();
    const size_t count = file.Le16();
    if (!file.ok() || reserved != 0 || (type != 1 && type != 2)) return Image{};
    const bool cursor = type == 2;
    std::vector<Entry> entries;
    for (size_t i = 0; i < count && file.Has(16); ++i) {
        bytes::ByteReader e = file.Sub(16);
        const uint8_t width = e.U8(), height = e.U8();
        e.Skip(4);  // colours, reserved, planes
        // A cursor's entry holds the hot spot where an icon's holds planes and depth.
        const uint32_t bitCount = e.Le16();
        const uint32_t depth = cursor ? 0 : bitCount;
        const size_t bytes = e.Le32(), offset = e.Le32();
        if (offset >= size || bytes == 0) continue;
        const uint32_t w = width ? width : 256, h = height ? height : 256;
        entries.push_back({i, w * h, depth, offset, std::min(bytes, size - offset)});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.area != b.area) return a.area > b.area;
        return a.depth > b.depth;
    });
    const bytes::ByteReader whole(data, size);
    for (size_t t = 0; t < entries.size() && t < kMaxTries; ++t) {
        const bytes::ByteReader payload = whole.At(entries[t].offset, entries[t].bytes);
        const std::span<const uint8_t> b = payload.Span();
        Image image = payload.StartsWith("\x89PNG\r\n\x1A\n")
                          ? DecodePng(b.data(), b.size(), maxPixels)
                          : DecodeDib(b.data(), b.size(), maxPixels, true);
        if (!image.empty()) return image;
    }
    return Image{};
}

}  // namespace imaging::detail
