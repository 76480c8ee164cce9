// Limits of the picture view's zoom. RebuildView, FitZoomToView and the scroll and wheel
// handlers are declared in workspace/handlers.h.
#pragma once

#include <cstdint>

#include "platform/imaging/image.h"

// The zoomed picture is held whole in BackBufferPanel: a zoom whose buffer would be wider or
// higher than a control can be, or hold more pixels than this, is refused.
constexpr int kMaxBackBufferSide = 32627;
constexpr uint64_t kMaxBackBufferPixels = imaging::kMaxDecodePixels;

// True when the current picture can be shown at this zoom (positive, within the limits).
bool ZoomAcceptable(double zoom);
// Sets PictureView.zoom when acceptable; false (zoom unchanged) otherwise. Every zoom step
// goes through this.
bool TrySetZoom(double zoom);
