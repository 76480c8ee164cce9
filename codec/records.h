// The codec layer's one program-wide record: the imaging session and the one picture held
// for encoding.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/imaging/image.h"

struct GdiPlusStateRecord {
    // The token StartGdiPlus handed out; read only by StopGdiPlus.
    uintptr_t token = 0;
    // A copy of the image bytes the held bitmap was made from; empty = none.
    imaging::Bytes streamMemory;
    // A reader is open over streamMemory.
    bool stream = false;
    // The picture decoded from streamMemory, the one EncodeGdiPlusBitmap encodes; null =
    // none. Non-null only while stream and streamMemory exist, the three going together,
    // bitmap first; except for pixels handed over as they are (HoldGdiPlusBitmap), which
    // have no bytes behind them.
    std::unique_ptr<imaging::Image> bitmap;
};

inline GdiPlusStateRecord GdiPlusState;
