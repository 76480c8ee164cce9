// A picture made ready for EncodeJpeg at every quality.
//
// What the encoder does before quantising does not depend on the quality: the colour
// conversion to YCbCr, the 4:2:0 subsampling and the forward DCT. PreparedJpeg does them
// once, exactly as libjpeg does them (its accurate integer DCT, its rounding, its edge
// padding), and keeps the unquantised coefficients: 2 bytes each, 3 bytes a pixel. Each
// quality then only quantises, block row by block row as the library asks for them, and
// codes; no picture-sized buffer is made per encode. The files are byte for byte those of
// EncodeJpeg and EncodeJpegWithin.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/imaging/image.h"
#include "platform/imaging/jpeg_size_floor.h"

namespace imaging {

class PreparedJpeg {
public:
    // Prepares the picture, on up to `threads` threads (0 or 1: this one); false when
    // EncodeJpeg would refuse it or the memory cannot be had.
    bool Prepare(const Image& image, unsigned threads = 1);
    bool ready() const { return width_ > 0; }

    // EncodeJpegWithin(image, quality, maxBytes, tooLarge, cancel) of the prepared picture.
    // Safe to call from several threads at once.
    Bytes Encode(int quality, size_t maxBytes, bool* tooLarge, const std::atomic<bool>* cancel = nullptr) const;

    // The size floor of the whole picture, as LearnJpegSizeFloor learns it.
    bool LearnFloor(JpegSizeFloor* floor) const;

    // One component's blocks of 64 unquantised coefficients (libjpeg's natural order,
    // scaled by 8), row by row.
    struct Plane {
        int blocksWide = 0;
        int blocksHigh = 0;
        std::vector<int16_t> coefficients;
        const int16_t* Block(int row, int column) const {
            return coefficients.data() + (static_cast<size_t>(row) * blocksWide + column) * 64;
        }
    };

private:
    void PrepareBlockRows(const Image& image, int firstMcuRow, int endMcuRow);
    int width_ = 0;
    int height_ = 0;
    Plane planes_[3];  // Y, Cb, Cr
};

}  // namespace imaging
