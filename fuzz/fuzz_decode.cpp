// Feeds arbitrary bytes to the picture decoder (every format, chosen by the first bytes).
// The pixel budget is smaller than the program's so that forged sizes stay quick; the
// decoders take the same paths either way.
#include <cstddef>
#include <cstdint>

#include "platform/imaging/decode.h"
#include "platform/imaging/decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr uint64_t kFuzzPixels = 4u << 20;
    const imaging::Image image = imaging::detail::DecodeWithBudget(data, size, kFuzzPixels);
    if (!image.empty() && !image.complete())
        __builtin_trap();
    // Decoded pictures are opaque.
    for (uint32_t p : image.pixels)
        if ((p >> 24) != 0xFF) __builtin_trap();
    return 0;
}
