// The output size: the size presets and the limit on how large a frame may be.
#pragma once

#include <cstdint>

// One item of the size preset list. "自定义" carries no sizes (null texts).
struct SizePreset {
    const char* item;
    const char* widthText;
    const char* heightText;
};

// The preset of a list index, or nullptr outside the list.
const SizePreset* SizePresetAt(int index);

// Index 0: the size a frame has at start-up.
constexpr int kDefaultPresetIndex = 0;

// Lists the presets in SizePresetCombo and writes the default preset's sizes into the width
// and height boxes; called while MainWindow is built, before its events are bound.
void FillSizePresets();

// The view grows to hold the frame with 30 pixels on each side, and the view's bitmaps and the
// captured image are as large as that: a frame needing more pixels than this, or a side beyond
// what a control can be, is refused.
constexpr uint64_t kMaxFrameViewPixels = 64ull * 1024 * 1024;

// True when a frame of width x height can be had on a view of viewWidth x viewHeight (zero and
// negative sides are always accepted: they frame nothing).
bool FrameSizeAcceptable(int64_t width, int64_t height, int64_t viewWidth, int64_t viewHeight);

/// SizePresetCombo chosen: the preset's width and height go into the boxes.
void OnSizePresetComboChanged();
/// Width and height boxes changed: the frame takes the size, MainWindow grows when the view
/// can no longer hold it, and the camera side follows.
void OnWidthBoxChanged();
void OnHeightBoxChanged();
/// Spin arrows of the size boxes step their number by one.
void OnWidthBoxSpin(int step);
void OnHeightBoxSpin(int step);
/// A typed character in a size box switches the preset to 自定义.
void OnWidthBoxChar(int ch);
void OnHeightBoxChar(int ch);
/// FrameColourPicker chosen: the outline (and the batch frame) take the colour.
void OnFrameColourPickerChanged();
