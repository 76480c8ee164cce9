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
#include <cstddef>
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

    // What the file at a quality will be, found without coding it: the Huffman tables the
    // library's optimising pass would make (from the same symbol counts) and the file's
    // size less the zero bytes stuffed after each 0xFF of the coded data, so never more
    // than the file's size and nearly always within a percent of it.
    struct Coding {
        int quality = -1;
        bool complete = false;  // false: stopped early, unstuffedBytes is only a floor
        size_t unstuffedBytes = 0;
        uint8_t bits[4][17] = {};  // DC luma, DC chroma, AC luma, AC chroma
        uint8_t values[4][256] = {};
    };
    // Counts on up to `threads` threads; false when not prepared or memory runs out. Once
    // the counts prove the file larger than maxBytes the counting stops: the coding is then
    // not complete and unstuffedBytes is a size the file is sure to pass.
    bool Plan(int quality, Coding* coding, unsigned threads = 1, size_t maxBytes = SIZE_MAX) const;

    // EncodeJpegWithin(image, quality, maxBytes, tooLarge, cancel) of the prepared picture;
    // with the Coding that Plan gave for this quality the counting is not done again.
    // Safe to call from several threads at once.
    Bytes Encode(int quality, size_t maxBytes, bool* tooLarge,
                 const std::atomic<bool>* cancel = nullptr, const Coding* coding = nullptr) const;

    // The size floor of the whole picture, learnt in as many bands as `threads` (at least
    // one), side by side; JpegSizeFloor::AtQuality of all the bands together gives it.
    bool LearnFloor(std::vector<JpegSizeFloor>* bands, unsigned threads = 1) const;

    // Bits that the DC codes and magnitudes of the file at a quality are sure to take (the
    // DC values quantised, their differences counted, the best code for those counts): for
    // JpegSizeFloor::AtQuality. One pass over the blocks' first coefficients; 0 when not
    // prepared.
    uint64_t DcBits(int quality) const;

    // One component's blocks of 64 unquantised coefficients (in zigzag order, the order
    // they are coded in; scaled by 8), row by row.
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
    struct Counts;
    // False when it stopped because the file passes maxBytes (or `stop` was set by another band).
    bool CountMcuRows(const uint16_t tables[2][64], int firstMcuRow, int endMcuRow, Counts* counts,
                      size_t maxBytes, std::atomic<bool>* stop) const;
    int width_ = 0;
    int height_ = 0;
    Plane planes_[3];  // Y, Cb, Cr
};

}  // namespace imaging
