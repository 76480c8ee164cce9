// The individual picture decoders behind imaging::Decode, and the small helpers they share.
// Every decoder takes the whole file's bytes, returns an empty Image for anything it cannot
// read, and checks the picture's size against `maxPixels` before it allocates the pixels.
// Decoders keep transparency as straight alpha (a transparent pixel is 0x00FFFFFF);
// DecodeWithBudget draws it over white.
#pragma once

#include <cstring>

#include "platform/imaging/image.h"

namespace imaging::detail {

// Decode with an explicit pixel budget; Decode() uses kMaxDecodePixels. The fuzz target
// uses a smaller budget so that each run stays quick.
Image DecodeWithBudget(const uint8_t* data, size_t size, uint64_t maxPixels);
// The same, with the picture's transparency kept as straight alpha.
Image DecodeKeepingAlphaWithBudget(const uint8_t* data, size_t size, uint64_t maxPixels);

Image DecodeBmp(const uint8_t* data, size_t size, uint64_t maxPixels);
Image DecodeJpeg(const uint8_t* data, size_t size, uint64_t maxPixels);
Image DecodePng(const uint8_t* data, size_t size, uint64_t maxPixels);
Image DecodeGif(const uint8_t* data, size_t size, uint64_t maxPixels);
Image DecodeTiff(const uint8_t* data, size_t size, uint64_t maxPixels);
Image DecodeIco(const uint8_t* data, size_t size, uint64_t maxPixels);  // ICO and CUR
Image DecodePcx(const uint8_t* data, size_t size, uint64_t maxPixels);

// A device-independent bitmap without its file header, as an icon carries it: `data` starts
// at the info header, the colour table follows it and the pixels follow the colour table.
// With `iconMask` the height field counts the colour rows and the AND mask rows together,
// and mask bits that are set leave the pixel transparent.
Image DecodeDib(const uint8_t* data, size_t size, uint64_t maxPixels, bool iconMask);

// Allocates the picture after checking it against the budget; empty when refused.
inline Image AllocateImage(int64_t width, int64_t height, uint64_t maxPixels) {
    if (!DimensionsAcceptable(width, height, maxPixels)) return Image{};
    return MakeImage(static_cast<int>(width), static_cast<int>(height));
}

}  // namespace imaging::detail
