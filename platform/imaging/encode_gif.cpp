// GIF: one frame of at most 256 colours. A picture with 256 colours or fewer keeps them
// exactly; any other gets a palette from libimagequant and is remapped with dithering. giflib
// writes the LZW data into memory.
#include <gif_lib.h>
#include <libimagequant.h>
#include <algorithm>
#include <memory>
#include <new>
#include <unordered_map>

#include "platform/imaging/encode.h"

namespace imaging {

namespace {

// One frame's picture as palette numbers. ExactPalette or QuantizedPalette fills it, with each
// index a position in the palette, and WriteGif turns it into file bytes.
struct Indexed {
    std::vector<GifColorType> palette;  // 1 to 256 entries
    std::vector<GifPixelType> indexes;  // width * height, top row first
};

// The picture's own colours when there are no more than 256 of them.
bool ExactPalette(const Image& image, Indexed& out) {
    // Maps a colour without its alpha byte to its place in the palette, so 0xFF112233 and
    // 0x00112233 share an entry.
    std::unordered_map<uint32_t, uint8_t> index;
    index.reserve(512);
    out.indexes.resize(image.pixels.size());
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint32_t rgb = image.pixels[i] & 0xFFFFFFu;
        auto it = index.find(rgb);
        if (it == index.end()) {
            // Meeting a 257th colour gives up here and leaves `out` partly filled, so the caller
            // must reset it before using it again.
            if (index.size() == 256) return false;
            // The new number is the map's size before insertion, 0 to 255, which fits a byte and
            // equals the position push_back gives the colour below.
            it = index.emplace(rgb, static_cast<uint8_t>(index.size())).first;
            out.palette.push_back(GifColorType{static_cast<GifByteType>(rgb >> 16),
                                               static_cast<GifByteType>(rgb >> 8),
                                               static_cast<GifByteType>(rgb)});
        }
        out.indexes[i] = it->second;
    }
    return true;
}

// One deleter for the three library handles, the overload chosen by pointer type, so every early
// return in QuantizedPalette frees what was made so far.
struct LiqFree {
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
    void operator()(liq_image* p) const { liq_image_destroy(p); }
    void operator()(liq_result* p) const { liq_result_destroy(p); }
};

bool QuantizedPalette(const Image& image, Indexed& out) {
    // The library reads this buffer in place instead of copying it, so it is declared before
    // `input` and thus outlives it.
    std::vector<uint8_t> rgba(image.pixels.size() * 4);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint32_t p = image.pixels[i];
        rgba[i * 4 + 0] = static_cast<uint8_t>(p >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(p);
        rgba[i * 4 + 3] = 0xFF;  // a GIF frame here is always opaque
    }
    std::unique_ptr<liq_attr, LiqFree> attr(liq_attr_create());
    if (!attr || liq_set_max_colors(attr.get(), 256) != LIQ_OK) return false;
    std::unique_ptr<liq_image, LiqFree> input(
        liq_image_create_rgba(attr.get(), rgba.data(), image.width, image.height, 0));
    if (!input) return false;
    liq_result* raw = nullptr;
    if (liq_image_quantize(input.get(), attr.get(), &raw) != LIQ_OK || !raw) return false;
    std::unique_ptr<liq_result, LiqFree> result(raw);
    liq_set_dithering_level(result.get(), 1.0f);
    out.indexes.resize(image.pixels.size());
    if (liq_write_remapped_image(result.get(), input.get(), out.indexes.data(),
                                 out.indexes.size()) != LIQ_OK)
        return false;
    // Read after remapping, since that step may still adjust the palette the indexes refer to.
    const liq_palette* palette = liq_get_palette(result.get());
    if (!palette || palette->count == 0 || palette->count > 256) return false;
    for (unsigned i = 0; i < palette->count; ++i)
        out.palette.push_back(
            GifColorType{palette->entries[i].r, palette->entries[i].g, palette->entries[i].b});
    return true;
}

// giflib's output callback: appends to the Bytes passed to EGifOpen. A return other than `length`
// is a write error to the library, and the exception is caught so that it does not unwind through
// C code.
int WriteToBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return length;
}

bool WriteGif(const Image& image, const Indexed& indexed, Bytes& out) {
    // giflib accepts only power-of-two colour maps, so the size is rounded up: 1 colour gives 2, 5
    // give 8, 256 stay 256. The added black entries are never indexed.
    int colours = 2;
    while (colours < static_cast<int>(indexed.palette.size())) colours *= 2;
    std::vector<GifColorType> entries(static_cast<size_t>(colours), GifColorType{0, 0, 0});
    std::copy(indexed.palette.begin(), indexed.palette.end(), entries.begin());
    ColorMapObject* map = GifMakeMapObject(colours, entries.data());
    if (!map) return false;

    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToBytes, &error);
    if (!gif) {
        GifFreeMapObject(map);
        return false;
    }
    // The screen descriptor carries the global colour map; the image has none of its own (nullptr)
    // and uses that one.
    bool ok =
        EGifPutScreenDesc(gif, image.width, image.height, map->BitsPerPixel, 0, map) == GIF_OK &&
        EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < image.height; ++y) {
        auto* line = const_cast<GifPixelType*>(indexed.indexes.data() +
                                               static_cast<size_t>(y) * image.width);
        ok = EGifPutLine(gif, line, image.width) == GIF_OK;
    }
    // Closing writes the trailer and frees the file record whatever happened before.
    if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    // The library keeps its own copy of the map, so ours is freed separately.
    GifFreeMapObject(map);
    return ok;
}

}  // namespace

Bytes EncodeGif(const Image& image) {
    if (!image.complete()) return {};
    if (image.width > 0xFFFF || image.height > 0xFFFF) return {};  // sizes are 16-bit fields
    try {
        Indexed indexed;
        if (!ExactPalette(image, indexed)) {
            // Drops the 256 colours left by the failed attempt; QuantizedPalette appends to the
            // palette and would otherwise exceed 256.
            indexed = Indexed{};
            if (!QuantizedPalette(image, indexed)) return {};
        }
        Bytes out;
        // A starting guess that spares regrowth, not a bound: 640 x 480 reserves 154,624 bytes.
        out.reserve(image.pixels.size() / 2 + 1024);
        if (!WriteGif(image, indexed, out)) return {};
        return out;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace imaging
