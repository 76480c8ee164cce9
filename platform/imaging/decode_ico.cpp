// Icons and cursors: the directory names several images; the largest (then the deepest)
// is decoded, falling back to the others in the same order when it is damaged. Each image
// is a PNG file or a device-independent bitmap followed by its AND mask.
#include <algorithm>
#include <vector>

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
    if (size < 6 || data[0] != 0 || data[1] != 0 || (data[2] != 1 && data[2] != 2) || data[3] != 0)
        return Image{};
    const bool cursor = data[2] == 2;
    const size_t count = Le16(data + 4);
    std::vector<Entry> entries;
    for (size_t i = 0; i < count && 6 + 16 * (i + 1) <= size; ++i) {
        const uint8_t* e = data + 6 + 16 * i;
        const uint32_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        const size_t bytes = Le32(e + 8), offset = Le32(e + 12);
        if (offset >= size || bytes == 0) continue;
        // A cursor's entry holds the hot spot where an icon's holds planes and depth.
        const uint32_t depth = cursor ? 0 : Le16(e + 6);
        entries.push_back({i, w * h, depth, offset, std::min(bytes, size - offset)});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.area != b.area) return a.area > b.area;
        return a.depth > b.depth;
    });
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (size_t t = 0; t < entries.size() && t < kMaxTries; ++t) {
        const uint8_t* payload = data + entries[t].offset;
        const size_t bytes = entries[t].bytes;
        Image image = (bytes >= 8 && std::equal(kPng, kPng + 8, payload))
                          ? DecodePng(payload, bytes, maxPixels)
                          : DecodeDib(payload, bytes, maxPixels, true);
        if (!image.empty()) return image;
    }
    return Image{};
}

}  // namespace imaging::detail
