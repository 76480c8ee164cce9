/*
 * Picks a decoder by the format sniffed from the bytes and hands it the pixel budget,
 * kMaxDecodePixels for both public entry points. Decode then blends formats that may carry alpha
 * over white, while DecodeKeepingAlpha leaves the pixels as decoded. DecodeFile reads the bytes
 * first and follows Decode's path.
 */
#include "platform/imaging/decode.h"
#include "platform/files/files.h"
#include "platform/imaging/decoders.h"

namespace imaging {

namespace detail {

Image DecodeKeepingAlphaWithBudget(const uint8_t* data, size_t size, uint64_t maxPixels) {
    switch (SniffFormat(data, size)) {
    case Format::Bmp:
        return DecodeBmp(data, size, maxPixels);
    case Format::Jpeg:
        return DecodeJpeg(data, size, maxPixels);
    case Format::Png:
        return DecodePng(data, size, maxPixels);
    case Format::Gif:
        return DecodeGif(data, size, maxPixels);
    case Format::Tiff:
        return DecodeTiff(data, size, maxPixels);
    case Format::Ico:
    case Format::Cur:
        return DecodeIco(data, size, maxPixels);
    case Format::Pcx:
        return DecodePcx(data, size, maxPixels);
    case Format::None:
        break;
    }
    return Image{};
}

Image DecodeWithBudget(const uint8_t* data, size_t size, uint64_t maxPixels) {
    Image image = DecodeKeepingAlphaWithBudget(data, size, maxPixels);
    // The decoded image is not asked for its format, so the bytes are sniffed again; when decoding
    // left no pixels, the loop does nothing.
    const Format format = SniffFormat(data, size);
    if (format != Format::Jpeg && format != Format::Pcx) {  // the others may carry alpha
        for (uint32_t& p : image.pixels) p = ArgbOverWhite(p);
    }
    return image;
}

}  // namespace detail

Image DecodeKeepingAlpha(const uint8_t* data, size_t size) {
    Image image = detail::DecodeKeepingAlphaWithBudget(data, size, kMaxDecodePixels);
    // An empty result is swapped for a fresh Image, so each failure looks the same to the caller.
    if (image.empty()) return Image{};
    return image;
}

Image Decode(const uint8_t* data, size_t size) {
    Image image = detail::DecodeWithBudget(data, size, kMaxDecodePixels);
    if (image.empty()) return Image{};
    return image;
}

bool ReadFileBytes(const std::string& path, Bytes& out) {
    return ReadFile(path, out, kMaxPictureFileBytes);
}

Image DecodeFile(const std::string& path) {
    Bytes bytes;
    if (!ReadFileBytes(path, bytes)) return Image{};
    return Decode(bytes);
}

}  // namespace imaging
