// The picture view: the zoomed picture in BackBufferPanel, its visible part on DisplayPanel and
// ViewPanel, the scroll bars and the zoom.
#pragma once

#include <cstdint>

#include "platform/imaging/image.h"

// The zoomed picture is held whole in BackBufferPanel: a zoom whose buffer would be wider or
// higher than a control can be (gui::kMaxCoordinate), or hold more pixels than this, is
// refused.
constexpr uint64_t kMaxBackBufferPixels = imaging::kMaxDecodePixels;

// True when the current picture can be shown at this zoom (positive, within the limits).
bool ZoomAcceptable(double zoom);
// Sets PictureView.zoom when acceptable; false (zoom unchanged) otherwise. Every zoom step
// goes through this.
bool TrySetZoom(double zoom);

/// Builds BackBufferPanel from the picture at the zoom and shows the visible part with the
/// frame.
void RebuildView();
/// Takes the scroll fractions from the scroll bars' positions and shows that part.
void ApplyScrollPosition();
/// Copies the visible part onto ViewPanel again and draws the frame over it.
void RefreshViewPanel();
/// Sets the zoom so that a picture larger than the view fits it; 1.0 otherwise.
void FitZoomToView();
/// Scroll bar changes and presses (a press commits pending text).
void OnHScrollChanged();
void OnVScrollChanged();
void OnHScrollMouseDown(int x, int y, int modifiers);
void OnVScrollMouseDown(int x, int y, int modifiers);
void OnHScrollMouseUp(int x, int y, int modifiers);
void OnVScrollMouseUp(int x, int y, int modifiers);
/// One zoom step, the one the wheel, the toolbar and the keys all take: the zoom times the
/// factor (1.02 a step in, 0.98 a step out, 1 - 0.02 n for n wheel notches), refused when the
/// zoomed picture could not be held, then the view redrawn. Ends a drag or stroke in
/// progress.
void ZoomViewBy(double factor);
/// The vertical wheel zooms by 1.02 / 0.98 per notch.
void OnViewPanelWheel(int notches, int modifiers);
