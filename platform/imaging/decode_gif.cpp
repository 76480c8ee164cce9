// GIF through giflib: the first frame, with its transparent colour (from the graphic
// control extension) drawn as white. The picture is the frame's own rectangle; the logical
// screen around it (which a few bytes can declare 65535 pixels square) is not held.
#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include <gif_lib.h>

#include "platform/bytes/byte_reader.h"
#include "platform/imaging/decoders.h"

namespace imaging::detail {

namespace {

// giflib reads the file through this: as much of what it asks for as is left.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int want) {
    bytes::ByteReader* src = static_cast<bytes::ByteReader*>(gif->UserData);
    if (want <= 0) return 0;
    const size_t n = std::min(static_cast<size_t>(want), src->remaining());
    src->CopyTo(out, n);
    return static_cast<int>(n);
}

// The transparent colour a graphic control extension names (-1 for none); nothing when the
// extension is too short to say. `block` is giflib's copy of the extension's first
// sub-block: its length, then that many bytes.
std::optional<int> TransparentColour(const GifByteType* block) {
    if (!block) return std::nullopt;
    bytes::ByteReader control(block + 1, block[0]);
    const uint8_t flags = control.U8();
    control.Skip(2);  // delay
    const uint8_t index = control.U8();
    if (!control.ok()) return std::nullopt;
    return (flags & 0x01) ? index : -1;
}

struct GifCloser {
    GifFileType* gif;
    ~GifCloser() {
        int error = 0;
        if (gif) DGifCloseFile(gif, &error);
    }
};

// Each LZW code takes at least 2 bits and stands for at most 4096 pixels.
constexpr uint64_t kMaxPixelsPerByte = 4 * 4096;

// Reads the first frame's rows into `image`; false on any library error, or when the bytes
// left (`remaining`) cannot hold the frame's pixels.
bool DrawFirstFrame(GifFileType* gif, int transparent, uint64_t maxPixels, size_t remaining,
                    Image& image) {
    const GifImageDesc& desc = gif->Image;
    if (desc.Width <= 0 || desc.Height <= 0) return false;
    const uint64_t pixels = static_cast<uint64_t>(desc.Width) * static_cast<uint64_t>(desc.Height);
    if (pixels / kMaxPixelsPerByte >= remaining) return false;
    image = AllocateImage(desc.Width, desc.Height, maxPixels);
    if (image.empty()) return false;

    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i) {
        palette[i] = 0xFF000000u;
        if (map && map->Colors && i < map->ColorCount) {
            const GifColorType& c = map->Colors[i];
            palette[i] = Opaque(c.Red, c.Green, c.Blue);
        }
    }
    if (transparent >= 0 && transparent < 256) palette[transparent] = 0x00FFFFFFu;

    std::vector<GifPixelType> line;
    try {
        line.resize(static_cast<size_t>(desc.Width));
    } catch (const std::bad_alloc&) {
        return false;
    }
    auto readRow = [&](int row) {
        if (DGifGetLine(gif, line.data(), desc.Width) != GIF_OK) return false;
        uint32_t* dst = &image.at(0, row);
        for (int x = 0; x < desc.Width; ++x) dst[x] = palette[line[x]];
        return true;
    };
    if (desc.Interlace) {
        static const int kStart[4] = {0, 4, 2, 1};
        static const int kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int row = kStart[pass]; row < desc.Height; row += kStep[pass])
                if (!readRow(row)) return false;
    } else {
        for (int row = 0; row < desc.Height; ++row)
            if (!readRow(row)) return false;
    }
    return true;
}

}  // namespace

Image DecodeGif(const uint8_t* data, size_t size, uint64_t maxPixels) {
    bytes::ByteReader src(data, size);
    int error = 0;
    GifCloser closer{DGifOpen(&src, ReadFromMemory, &error)};
    GifFileType* gif = closer.gif;
    if (!gif) return Image{};

    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) != GIF_OK) return Image{};
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) != GIF_OK) return Image{};
            Image image;
            if (!DrawFirstFrame(gif, transparent, maxPixels, src.remaining(), image))
                return Image{};
            return image;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK) return Image{};
            if (code == GRAPHICS_EXT_FUNC_CODE)
                transparent = TransparentColour(block).value_or(transparent);
            while (block) {
                if (DGifGetExtensionNext(gif, &block) != GIF_OK) return Image{};
            }
            continue;
        }
        return Image{};  // the end came before any frame
    }
}

}  // namespace imaging::detail
