// Saving the framed region at its exact size.
#pragma once

#include "platform/imaging/image.h"

/// The pixels the view shows inside the capture frame, exactly CaptureFrame.width x height,
/// as BMP file bytes: what saving and Ctrl+C hand on.
imaging::Bytes CaptureFramedRegion();

/// Asks for a file name and writes exactly CaptureFrame.width x height pixels from inside the
/// frame in the format of the name's ending; a JPG is fitted to the target size.
void SaveFramedRegion();
/// SaveButton and 文件 → 头像另存为 both save the framed region.
void OnSaveButtonClick();
void OnMenuSaveHeadshotAs();
