// Decoding pictures from bytes: BMP, JPEG, PNG, GIF (first frame), TIFF (first page),
// ICO/CUR and PCX, recognised by their first bytes.
#pragma once

#include "platform/imaging/image.h"

namespace imaging {

// Decodes any supported format; an empty Image means "no picture" (not recognised,
// damaged, too large). Never throws, never aborts on hostile input.
Image Decode(const uint8_t* data, size_t size);
inline Image Decode(const Bytes& bytes) { return Decode(bytes.data(), bytes.size()); }

// The same, with the picture's transparency kept: pixels carry straight alpha (0xAARRGGBB),
// for those who draw the picture over a background of their own.
Image DecodeKeepingAlpha(const uint8_t* data, size_t size);
inline Image DecodeKeepingAlpha(const Bytes& bytes) {
    return DecodeKeepingAlpha(bytes.data(), bytes.size());
}

// Reads the whole file and decodes it; an empty Image when it cannot be read.
Image DecodeFile(const std::string& path);

// No picture file we decode is larger: the pixel budget at 8 bytes a pixel (16-bit channels).
inline constexpr uint64_t kMaxPictureFileBytes = kMaxDecodePixels * 8;

// Reads the whole file (ReadFile of platform/files: regular files only, never blocking, at
// most kMaxPictureFileBytes); false when it cannot be read (a folder, a FIFO, missing,
// unreadable, too large).
bool ReadFileBytes(const std::string& path, Bytes& out);

}  // namespace imaging
