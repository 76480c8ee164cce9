// Decoding pictures from bytes: BMP, JPEG, PNG, GIF (first frame), TIFF (first page),
// ICO/CUR and PCX, recognised by their first bytes.
#pragma once

#include "platform/imaging/image.h"

namespace imaging {

// Decodes any supported format; an empty Image means "no picture" (not recognised,
// damaged, too large). Never throws, never aborts on hostile input.
Image Decode(const uint8_t* data, size_t size);
inline Image Decode(const Bytes& bytes) { return Decode(bytes.data(), bytes.size()); }

// Reads the whole file and decodes it; an empty Image when it cannot be read.
Image DecodeFile(const std::string& path);

// Reads the whole file; false when it cannot be read (a folder, missing, unreadable).
bool ReadFileBytes(const std::string& path, Bytes& out);

}  // namespace imaging
