// Feeds arbitrary bytes to the picture decoder (every format, chosen by the first bytes).
// The pixel budget (64 K pixels, 256 KB of picture) is far smaller than the program's, so
// that no run spends its time filling a forged picture and the fuzzer reaches millions of
// runs in minutes; the decoders take the same paths either way.
#include <cstddef>
#include <cstdint>

#include "platform/imaging/decode.h"
#include "platform/imaging/decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr uint64_t kFuzzPixels = 1u << 16;
    const imaging::Image image = imaging::detail::DecodeWithBudget(data, size, kFuzzPixels);
    if (!image.empty() && !image.complete()) __builtin_trap();
    // Decoded pictures are opaque.
    for (uint32_t p : image.pixels)
        if ((p >> 24) != 0xFF) __builtin_trap();
    return 0;
}
