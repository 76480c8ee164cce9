// A size that EncodeJpeg's file of a picture cannot be smaller than, at every quality,
// learnt from the picture's coefficients at quality 100 (PreparedJpeg::LearnFloor).
//
// At quality 100 every quantiser is 1, so the coefficients of that encode pin each
// unquantised DCT value down to a span of 8. At a coarser quality each coefficient is then
// known to be at least a certain size; every coefficient known to be non-zero costs at
// least one Huffman bit plus its magnitude bits, every block at least one bit for its DC
// code, every block whose last coefficient is sure to be 0 one bit for its end-of-block
// code, and the markers a fixed number of bytes. The sum is a true lower bound, cheap
// enough to evaluate for every quality, so a search can rule out qualities whose files are
// sure to be too large without encoding them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/imaging/image.h"

namespace imaging {

class JpegSizeFloor {
public:
    // Bytes that EncodeJpeg(image, quality) is sure to reach, for the floors learnt from the
    // bands that make up the picture; 0 unless every band is learnt.
    // With dcBits (PreparedJpeg::DcBits at the same quality) the DC codes are counted as
    // that many bits rather than one a block.
    static size_t AtQuality(const JpegSizeFloor* bands, size_t count, int quality,
                            uint64_t dcBits = 0);

    // Filled by PreparedJpeg::LearnFloor, on the thread that learns.
    // Larger magnitudes count as this: their bits beyond it are left out of the floor, which
    // costs it little (they are rare) and keeps the counts small for small pictures.
    static constexpr int kCap = 256;
    void Begin();
    // One 8x8 block of quantised coefficients in zigzag order; bit k of nonZero is set where
    // coefficient k is not 0.
    void Count(int table, const int16_t* block, uint64_t nonZero);
    void Finish();

private:
    uint64_t CodedAcBits(const uint16_t tables[2][64]) const;  // AC codes and end-of-block codes
    // counts_[table][a][k]: coefficients k (1..63, zigzag) of magnitude >= a, after Finish; laid
    // out by magnitude first, since nearly all magnitudes are small.
    std::vector<uint32_t> counts_;
    uint64_t blocks_ = 0;
    uint64_t tableBlocks_[2] = {0, 0};
    bool learnt_ = false;
    uint32_t& At(int table, int k, int a) {
        return counts_[(static_cast<size_t>(table) * (kCap + 1) + a) * 64 + k];
    }
    uint32_t At(int table, int k, int a) const {
        return counts_[(static_cast<size_t>(table) * (kCap + 1) + a) * 64 + k];
    }
};

}  // namespace imaging
