// The codec layer: the imaging session and its held bitmap, encodings, rotation and the
// clipboard's bitmaps.
#pragma once

#include "codec/clipboard.h"
#include "codec/gdiplus_session.h"
#include "codec/records.h"
#include "codec/rotate.h"
