// The JPG quality search: the highest quality from 100 downward whose file fits a target
// size, and the message shown when not even the lowest quality fits.
//
// The answer is always that of the plain search (try 100, 99, ... down to the lowest
// quality, stop at the first file of n bytes with n - target <= 1e-7), but a quality whose
// size is known to pass the target is not encoded, and an encode gives up as soon as its
// file passes the target. For a picture the colour conversion and the DCT are done once
// for all qualities, and each quality's size is first bounded from below cheaply, then
// known from its Huffman counts bar the stuffed bytes, before anything is coded.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

#include "platform/imaging/image.h"

namespace codec {

// One encoding at `quality`. It may give up once the file would pass `maxBytes`, returning
// empty bytes with *tooLarge set, and may give up with empty bytes when *cancel (when
// given) becomes true; otherwise it returns the whole file, empty bytes meaning the encoder
// failed. It must give the same bytes for the same quality.
using JpegQualityEncoder = std::function<imaging::Bytes(
    int quality, size_t maxBytes, bool* tooLarge, const std::atomic<bool>* cancel)>;

struct JpegFit {
    enum class Outcome {
        Fits,           // `bytes` is the encoding at `quality`, the highest that fits
        TooLarge,       // nothing fits; `smallestBytes` is the size at the lowest quality
        EncoderFailed,  // the encoder gave no file at `quality` before anything fitted
    };
    Outcome outcome = Outcome::TooLarge;
    int quality = -1;
    imaging::Bytes bytes;
    size_t smallestBytes = 0;
};

// True when a file of n bytes is within the target: n - target <= 1e-7.
bool JpegFitsTarget(size_t n, double targetBytes);

// A size that the file at a quality is sure to reach (0 when not known): a quality whose
// floor is already past the target is taken as too large without being encoded.
using JpegSizeFloorFn = std::function<size_t(int quality)>;

// The search over qualities 100 down to lowestQuality (0 for a save, 1 for a batch shot),
// one quality at a time from the top. The lowest quality is always encoded whole: its size
// is the one the message reports.
JpegFit FitJpegQuality(const JpegQualityEncoder& encode, double targetBytes, int lowestQuality,
                       const JpegSizeFloorFn& floor = JpegSizeFloorFn());

// The same search over an image with our JPEG encoder (imaging::EncodeJpeg's files, made
// through imaging::PreparedJpeg). `threads` 0 means up to one per processor; a small
// picture is searched on the calling thread alone.
JpegFit FitJpegQuality(const imaging::Image& image, double targetBytes, int lowestQuality,
                       unsigned threads = 0);

// The plain search, one whole encoding after another; the reference the fast one must equal.
JpegFit FitJpegQualitySequential(const JpegQualityEncoder& encode, double targetBytes,
                                 int lowestQuality);

// Wraps an encoder that knows only whole files (quality -> bytes) for the searches.
JpegQualityEncoder WholeFileEncoder(std::function<imaging::Bytes(int quality)> encode);

// "当前采集区域输出图片所能达到的最小体积为" + the size in KB to one decimal + "KB大小，\r\n请重新设置JPG输出体积。"
std::string JpegMinimumSizeMessage(size_t smallestBytes);

}  // namespace codec
