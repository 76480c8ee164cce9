// The clipboard's BMP layout (44-byte info block, pixels at offset 58): the decoder on any
// bytes, and pictures built into the layout read back by the decoder unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/imaging/clipboard_bmp.h"
#include "platform/imaging/decoders.h"

namespace {

constexpr uint64_t kBudget = 1u << 20;  // pixels: keeps each run quick

// Channels within the precision of the bit count (5 bits each at 16 bits per pixel).
bool Close(uint32_t a, uint32_t b, int bits) {
    if (bits != 16) return (a | 0xFF000000u) == (b | 0xFF000000u);
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d < -8 || d > 8) return false;
    }
    return true;
}

void RoundTrip(const imaging::Image& picture, int bits) {
    const imaging::Bytes bytes = imaging::BuildClipboardBmp(picture, bits);
    if (bytes.empty()) return;  // no memory
    if (bytes.size() < imaging::kClipboardPixelsOffset) abort();
    const imaging::Image back =
        imaging::detail::DecodeWithBudget(bytes.data(), bytes.size(), kBudget);
    if (back.width != picture.width || back.height != picture.height) abort();
    for (size_t i = 0; i < back.pixels.size(); ++i)
        if (!Close(back.pixels[i], picture.pixels[i], bits)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Any bytes through the decoder; what it reads comes back from the layout unchanged.
    const imaging::Image decoded = imaging::detail::DecodeWithBudget(data, size, kBudget);
    if (!decoded.empty() && decoded.pixels.size() <= 4096) {
        RoundTrip(decoded, 24);
        RoundTrip(decoded, 32);
    }

    // The same bytes as a picture: width, height and bit count from the first three bytes,
    // the pixels from the rest.
    if (size >= 3) {
        const int width = 1 + data[0] % 48, height = 1 + data[1] % 48;
        const int bits = data[2] % 3 == 0 ? 16 : data[2] % 3 == 1 ? 24 : 32;
        imaging::Image picture = imaging::MakeImage(width, height, 0xFF000000u);
        const uint8_t* rest = data + 3;
        const size_t left = size - 3;
        for (size_t i = 0; i < picture.pixels.size() && left > 0; ++i) {
            uint32_t p = 0;
            for (size_t k = 0; k < 3; ++k) p = (p << 8) | rest[(i * 3 + k) % left];
            picture.pixels[i] = 0xFF000000u | p;
        }
        RoundTrip(picture, bits);
    }
    return 0;
}
